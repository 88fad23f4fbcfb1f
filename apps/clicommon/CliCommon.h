// What the programs' command lines share: the message port on stderr, the usage error, name
// matching and the report of a run that ended on an error.
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "UserPort.h"

// A wrong command line; `message` is said with a pointer to --help.
struct TUsageError {
  std::string message;
};

// Messages, prefixed with the program's name, and status texts on stderr.
class TCliPort : public TUserPort {
 public:
  TCliPort(std::ostream& err, std::string program) : err_(err), program_(std::move(program)) {}
  void ShowMessage(const std::string& text) override { Line(program_ + ": " + text); }
  void ShowStatus(const std::string& text) override { Line(text); }

 protected:
  void Line(const std::string& text) { err_ << text << '\n' << std::flush; }
  std::ostream& Err() { return err_; }

 private:
  std::ostream& err_;
  std::string program_;
};

// The value of --threads: a whole number from 0 up (0 = every core); a usage error otherwise.
int ParseThreads(const std::string& text);

// Names and words of the command line match without regard to letter case.
bool SameText(const std::string& a, const std::string& b);

// Called inside a `catch (...)` block of a run: says on `err` what ended it and returns the exit
// code, `usage_code` for a usage error and `file_code` for a file or any other fatal error.
int ReportRunError(std::ostream& err, const std::string& program, int usage_code, int file_code);

// What a run's plots are drawn from.
enum class TRunPlots { kEffscope, kProdshift, kEffcompare };

// `--plots DIR` in a build without the plot library: raises TUsageError saying so.
void RequirePlots();

// `--plots DIR` after a run: draws its figures off-screen into DIR as PNG, SVG and PDF from
// `files` (the files the run wrote, in the current folder; for effcompare the score file) and
// lists the pictures on `out`. Raises EInOutError when a file cannot be read or written.
void DrawPlots(TRunPlots kind, const std::vector<std::string>& files, const std::string& dir,
               std::ostream& out);

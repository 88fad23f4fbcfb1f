// What the programs' command lines share: the message port on stderr, the usage error, name
// matching, the bootstrap options with Ctrl-C as their cancel, and the report of a run that ended
// on an error.
#pragma once

#include <csignal>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "BootForm.h"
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

// The bootstrap options that `effscope run`, `effscope test` and `prodshift run` share, with
// their window captions:
//   --procedure smoothed|subsample ("Procedure"), --iterations N ("Iterations", 20 to 10000),
//   --sample-share PCT ("Sample share in %", 1 to 1000), --smoothing PCT ("Smoothing in %",
//   1 to 1000), --full-report ("Full Iteration Results"), --seed N ("Seed", 0 to 4294967295).
// When `arg` is one of them, takes its value from `value` (which raises a usage error when there
// is none), puts it into `boot` and returns true; a value out of range or of the wrong kind is a
// usage error. Returns false for any other argument.
bool ParseBootstrapOption(const std::string& arg, const std::function<const std::string&()>& value,
                          TBootstrapSettings& boot);

// Catches Ctrl-C for the life of a run and restores the previous handler afterwards. The first
// Ctrl-C asks the run to cancel (TProgressPort::CancelRequested); a second one ends the program
// at once.
class TInterruptScope {
 public:
  TInterruptScope();
  ~TInterruptScope();
  TInterruptScope(const TInterruptScope&) = delete;
  TInterruptScope& operator=(const TInterruptScope&) = delete;

 private:
  struct sigaction previous_ {};
};

// Messages and status texts on stderr; progress as one rewritten line when stderr is a terminal;
// Ctrl-C (within a TInterruptScope) cancels.
class TProgressPort : public TCliPort {
 public:
  TProgressPort(std::ostream& err, std::string program);
  void SetProgressIterationLine(const std::string& text) override;
  void ShowProgress(bool visible) override;
  bool CancelRequested() override;

 private:
  bool terminal_;
};

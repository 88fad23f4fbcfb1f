// What the three programs' command lines share: the message port on stderr, the usage error,
// Ctrl-C as a run's cancel, --threads and --plots, and the report of a run that ended on an
// error. The bootstrapping programs' own part is in BootCli.h.
#pragma once

#include <csignal>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dmatrix/OutputFiles.h"
#include "dmatrix/TextForm.h"
#include "dmatrix/UserPort.h"
#include "shared/cli/ExitCodes.h"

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

// Called inside a `catch (...)` block of a run: says on `err` what ended it and returns the exit
// code: `usage_code` for a usage error and for an output that would replace an input or another
// output (EOutputClash), kExitCancelled when Ctrl-C stopped the wait for another run's files,
// kFatalExitCode for a programming error, and `file_code` for a file or any other error (another
// run holding an output included).
int ReportRunError(std::ostream& err, const std::string& program, int usage_code, int file_code);

// The option of every command line's run that says what to do when another run is writing one
// of its files: without it the run waits for the other, with it the run stops (exit 3).
inline constexpr const char* kNoWaitOption = "--no-wait";

// What a run's plots are drawn from.
enum class TRunPlots { kEffscope, kProdshift, kEffcompare };

// `--plots DIR` in a build without the plot library: raises TUsageError saying so.
void RequirePlots();

// `--plots DIR` after a run: draws its figures off-screen into DIR as PNG, SVG and PDF from
// `files` (the files the run wrote, in the current folder; for effcompare the score file) and
// lists the pictures on `out`. Raises EInOutError when a file cannot be read or written.
void DrawPlots(TRunPlots kind, const std::vector<std::string>& files, const std::string& dir,
               std::ostream& out);

// Catches Ctrl-C for the life of a run and restores the previous handler afterwards. The first
// Ctrl-C asks the run to cancel (Interrupted, TProgressPort::CancelRequested); a second one ends
// the program at once. A rank of an MPI job also takes SIGUSR1 as a cancel: Open MPI's mpirun
// forwards SIGUSR1 to every rank, while on Ctrl-C it terminates the job.
class TInterruptScope {
 public:
  explicit TInterruptScope(bool rank_of_job = false);
  ~TInterruptScope();
  TInterruptScope(const TInterruptScope&) = delete;
  TInterruptScope& operator=(const TInterruptScope&) = delete;

 private:
  bool rank_of_job_;
  struct sigaction previous_ {};
  struct sigaction previous_usr1_ {};
};

// True once Ctrl-C (or, for a rank of a job, SIGUSR1) came within the current TInterruptScope.
bool Interrupted();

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

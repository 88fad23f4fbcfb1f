// What the programs' command lines share: the message port on stderr, the usage error, name
// matching, the bootstrap options with Ctrl-C as their cancel, and the report of a run that ended
// on an error.
#pragma once

#include <csignal>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "BootCluster.h"
#include "BootForm.h"
#include "OutputFiles.h"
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

// The exit code of a run stopped by Ctrl-C.
inline constexpr int kCancelledExitCode = 130;

// Called inside a `catch (...)` block of a run: says on `err` what ended it and returns the exit
// code: `usage_code` for a usage error and for an output that would replace an input or another
// output (EOutputClash), kCancelledExitCode when Ctrl-C stopped the wait for another run's files,
// and `file_code` for a file or any other fatal error (another run holding an output included).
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

// The bootstrap options that `effscope run`, `effscope test` and `prodshift run` share, with
// their window captions:
//   --procedure smoothed|subsample ("Procedure"), --iterations N ("Iterations", 20 to 10000),
//   --sample-share PCT ("Sample share in %", 1 to 1000), --smoothing PCT ("Smoothing in %",
//   1 to 1000), --full-report ("Full Iteration Results"), --draw-files ("Draw Files"), --seed N
//   ("Seed", 0 to 4294967295).
// When `arg` is one of them, takes its value from `value` (which raises a usage error when there
// is none), puts it into `boot` and returns true; a value out of range or of the wrong kind is a
// usage error. Returns false for any other argument.
bool ParseBootstrapOption(const std::string& arg, const std::function<const std::string&()>& value,
                          TBootstrapSettings& boot);

// Catches Ctrl-C for the life of a run and restores the previous handler afterwards. The first
// Ctrl-C asks the run to cancel (TProgressPort::CancelRequested); a second one ends the program
// at once. A rank of an MPI job also takes SIGUSR1 as a cancel: Open MPI's mpirun forwards
// SIGUSR1 to every rank, while on Ctrl-C it terminates the job.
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

// The port of a rank other than 0 of a job: no status and no progress (rank 0 shows them); its
// messages are kept, since rank 0 has the same ones, and said only when this rank alone has them.
// Ctrl-C (or SIGUSR1) within a TInterruptScope cancels.
class TRankPort : public TUserPort {
 public:
  TRankPort(std::ostream& err, const std::string& program, int32_t rank);
  void ShowMessage(const std::string& text) override { kept_.push_back(text); }
  void ShowFatal(const std::string& text) override;
  bool CancelRequested() override;
  // Says the kept messages, each prefixed with the program's name and the rank.
  void SayKept();
  // "effscope (rank 2)".
  const std::string& Name() const { return name_; }

 private:
  std::ostream& err_;
  std::string name_;
  std::vector<std::string> kept_;
};

// A command line that may run as one rank of a job whose ranks share a bootstrap's iterations
// (a cluster of one rank is a run alone, which this leaves as it was). Rank 0 speaks for the job:
// the other ranks write nothing to standard output and keep their messages, and every rank ends
// with the same exit code.
class TJobCli {
 public:
  TJobCli(TBootCluster& cluster, std::ostream& out, std::ostream& err, std::string program);
  bool Job() const { return cluster_.Ranks() > 1; }
  // Standard output and error of rank 0; the other ranks' go nowhere.
  std::ostream& Out() { return cluster_.Root() ? out_ : unused_; }
  std::ostream& Err() { return cluster_.Root() ? err_ : unused_; }
  // The port to install: progress on rank 0, the rank port on the others.
  TUserPort& Port();
  // Rank 0's exit code, on every rank (collective in a job).
  int Agreed(int code);
  // After a run whose checks failed on some rank (collective in a job): a rank whose checks
  // alone failed says its messages, and rank 0 says that they failed elsewhere.
  void ChecksFailed(bool failed_here);
  // Called inside a `catch (...)` block of a run, as ReportRunError. Every rank stopped together
  // after a failed rank (EClusterFailure): rank 0 says why. Any other failure in a job may leave
  // the other ranks waiting for this one: it is said and the whole job ends at once.
  int RunError(int usage_code, int file_code);

 private:
  TBootCluster& cluster_;
  std::ostream& out_;
  std::ostream& err_;
  std::string program_;
  std::ostringstream unused_;
  TProgressPort progress_port_;
  TRankPort rank_port_;
};

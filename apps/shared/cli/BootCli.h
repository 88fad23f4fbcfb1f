// What the command lines of the bootstrapping programs (effscope, prodshift) share beyond the
// shared command-line part: the bootstrap options, the ranks of an MPI job, and the skeleton of
// the command line itself (help, version, the port, the usage and run errors).
#pragma once

#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "bootstrap/BootCluster.h"
#include "bootstrap/BootForm.h"
#include "bootstrap/RunContext.h"
#include "models/Variables.h"
#include "shared/cli/CliCommon.h"
#include "shared/cli/ExitCodes.h"

// The bootstrap options that `effscope run`, `effscope test` and `prodshift run` share, with
// their window captions:
//   --procedure smoothed|subsample ("Procedure"), --iterations N ("Iterations", 20 to 10000),
//   --sample-share PCT ("Sample share in %", 1 to 1000), --smoothing PCT ("Smoothing in %",
//   1 to 1000), --smoother table|simar-wilson ("Smoother"), --bandwidth rule|cv|H ("Bandwidth",
//   H from 0.000001 to 10), --interval-scale score|reciprocal ("Interval scale"), --full-report
//   ("Full Iteration Results"), --draw-files ("Draw Files"), --seed N
//   ("Seed", 0 to 4294967295).
// When `arg` is one of them, takes its value from `value` (which raises a usage error when there
// is none), puts it into `boot` and returns true; a value out of range or of the wrong kind is a
// usage error. Returns false for any other argument.
bool ParseBootstrapOption(const std::string& arg, const std::function<const std::string&()>& value,
                          TBootstrapSettings& boot);

// A usage error for bootstrap options that have no effect together: --bandwidth belongs to the
// Simar-Wilson smoother (the window disables it for the table smoother).
void CheckBootstrapOptions(const TBootstrapSettings& boot);

// The port of a rank other than 0 of a job: no status and no progress (rank 0 shows them); its
// messages are kept, since rank 0 has the same ones, and said only when this rank alone has them.
// Ctrl-C (or SIGUSR1) within a TInterruptScope cancels.
class TRankPort : public TUserPort {
 public:
  TRankPort(std::ostream& err, const std::string& program, int32_t rank);
  void ShowMessage(const std::string& text) override { kept_.push_back(text); }
  void ShowFatal(const std::string& text) override;
  bool CancelRequested() override { return Interrupted(); }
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
  TBootCluster& Cluster() const { return cluster_; }
  // Standard output and error of rank 0; the other ranks' go nowhere.
  std::ostream& Out() { return cluster_.Root() ? out_ : unused_; }
  std::ostream& Err() { return cluster_.Root() ? err_ : unused_; }
  // The port of the run: progress on rank 0, the rank port on the others.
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

// A variable option of a command line (--input NAME, --output, --exclude, --fixed, --not-fixed,
// --group-by, and the test's --alt- forms of the roles and marks) with the name it gives.
struct TVariableChoice {
  std::string option;
  std::string name;
};

// Gives each choice's variable (its row by name, letter case aside) the role or mark the option
// says. A name no row has is a usage error naming the option and `source` ("the data file").
void ApplyChoices(std::vector<TVariables>& rows, const std::vector<TVariableChoice>& choices,
                  const std::string& source);

// The run's record from a command line: its threads (--threads), its seed (--seed) and the port of
// this rank of the job; the other bootstrap settings go to BootParams.
void SetUpRun(TRunContext& run, int32_t threads, const TBootstrapSettings& boot, TJobCli& cli);

// What the skeleton below needs to know of a bootstrapping program's command line.
struct TCliProgram {
  // The program's name: the prefix of its messages and the first word of --version.
  std::string name;
  // Its commands ("run", "test").
  std::vector<std::string> commands;
  // Its help: of the program for "", of a command otherwise.
  std::function<std::string(const std::string& command)> help;
};

// The answers of a command line that runs nothing: no arguments say the help on `err` (exit
// kExitUsage); "--help" or "-h" first, or anywhere among a command's arguments, say the help (of
// the command) on `out`; "--version" says the name and version. Returns true and sets `code`
// when one of them answered.
bool AnswerWithoutRunning(const TCliProgram& program, const std::vector<std::string>& args,
                          std::ostream& out, std::ostream& err, int& code);

// The command line of a bootstrapping program: rank 0 speaks for a job of several ranks;
// AnswerWithoutRunning answers what runs nothing; an unknown command, or a command line that
// `parse` refuses (TUsageError), is a usage error; otherwise `execute` runs the command and its
// exit code is returned, and whatever ends it early is reported as TJobCli::RunError reports it.
template <class TCommand>
int RunProgramCommandLine(
    const TCliProgram& program, const std::vector<std::string>& args, std::ostream& out,
    std::ostream& err, TBootCluster& cluster,
    const std::function<TCommand(const std::vector<std::string>& args)>& parse,
    const std::function<int(const TCommand& command, TJobCli& cli)>& execute) {
  TJobCli cli(cluster, out, err, program.name);
  // What the command line says before and around the run goes through the run's port too.
  const TScopedUserPort port(&cli.Port());
  int code = kExitFinished;
  if (AnswerWithoutRunning(program, args, cli.Out(), cli.Err(), code)) return code;
  TCommand command;
  try {
    bool known = false;
    for (const std::string& name : program.commands) known = known || args[0] == name;
    if (!known) throw TUsageError{"unknown command '" + args[0] + "'"};
    command = parse(args);
  } catch (const TUsageError&) {
    return ReportRunError(cli.Err(), program.name, kExitUsage, kExitFileError);
  }
  try {
    return execute(command, cli);
  } catch (...) {
    return cli.RunError(kExitUsage, kExitFileError);
  }
}

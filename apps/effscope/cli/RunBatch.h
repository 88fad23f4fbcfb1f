// The batch command line of the DEA program: the main window's actions without a window.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "shared/cli/ExitCodes.h"

class TBootCluster;
class TDeaProgram;

// The command lines of the three programs live in one shared library beside each other: each
// program's entry points sit in a namespace of their own, and the program's main and tests see
// them through the using-declarations at the end (left out where several programs' command lines
// are included together).
namespace effscope_cli {

// What a caller that runs a command line in process (a language binding) adds to the run: called
// with the program after its settings are made and before the run, and after the run (finished,
// cancelled or failed checks) with its results still in place.
struct TRunHooks {
  std::function<void(TDeaProgram& program)> before;
  std::function<void(const TDeaProgram& program)> after;
  // Whether the run catches Ctrl-C itself (a first one cancels, a second ends the process). A
  // caller inside an interpreter that has its own Ctrl-C handling turns it off and cancels the
  // run through the program's port.
  bool catch_interrupts = true;
};

// Runs `effscope` with the arguments after the program name. The list of files written goes to
// `out`; status texts, warnings and errors go to `err`.
int RunBatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// The same as one rank of a job whose ranks share a bootstrap's iterations: every rank returns
// the same exit code; rank 0 writes the files and says what happened, the other ranks speak only
// of a failure of their own.
int RunBatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
             TBootCluster& cluster);
// The same with `hooks` called before and after the run.
int RunBatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
             TBootCluster& cluster, const TRunHooks& hooks);

// Reads a command line of `run` or `test` (the arguments after the program name) as RunBatch
// does, without opening a file: raises TUsageError (CliCommon.h) when it is wrong.
void CheckCommandLine(const std::vector<std::string>& args);

}  // namespace effscope_cli

#ifndef EFF_CLI_QUALIFIED
using effscope_cli::CheckCommandLine;
using effscope_cli::RunBatch;
#endif

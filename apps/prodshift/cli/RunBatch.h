// The batch command line of the Malmquist program: the main window's actions without a window.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "shared/cli/ExitCodes.h"

class TBootCluster;
class TMalmquistProgram;

// The programs' command lines share one library: this one's entry points sit in a namespace of
// its own (see effscope/cli/RunBatch.h).
namespace prodshift_cli {

// What a caller that runs a command line in process adds to the run: called with the program
// after its settings are made and before the run, and after the run with its results in place.
struct TRunHooks {
  std::function<void(TMalmquistProgram& program)> before;
  std::function<void(const TMalmquistProgram& program)> after;
  // Whether the run catches Ctrl-C itself (a first one cancels, a second ends the process). A
  // caller inside an interpreter that has its own Ctrl-C handling turns it off and cancels the
  // run through the program's port.
  bool catch_interrupts = true;
};

// Runs `prodshift` with the arguments after the program name. The list of files written goes to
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

}  // namespace prodshift_cli

#ifndef EFF_CLI_QUALIFIED
using prodshift_cli::RunBatch;
#endif

// The batch command line of the comparison tool: `effcompare run FILE` reads the data file, runs
// "Go" and writes the same table file as the window program; messages go to the error stream, one
// line each, and nothing waits for the user.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "shared/cli/CliCommon.h"
#include "shared/cli/ExitCodes.h"

// The programs' command lines share one library: this one's entry points sit in a namespace of
// its own (see effscope/cli/RunBatch.h).
namespace effcompare_cli {

// The exit codes of ExitCodes.h: kExitChecksFailed when the scores failed a check (each problem
// printed), kExitFileError also when the computation met a floating-point fault, kExitNoValue
// when the table was written but the scores leave some statistics undefined (empty cells,
// named).

// A message port that writes every message as one line to a stream, starting "effcompare: ": the
// lines of a message (the routine and the problem) are joined by ": ", and a numerical routine's
// note ("pause in routine BETAI") is worded as a warning after which the computation went on.
class TStreamPort : public TCliPort {
 public:
  explicit TStreamPort(std::ostream& out) : TCliPort(out, "effcompare") {}
  void ShowMessage(const std::string& text) override;
  // The tool's steps are quick: no status lines.
  void ShowStatus(const std::string&) override {}
};

// Runs the command line `args` (the arguments after the program name) with normal output to
// `out` and messages to `err`; returns the exit code.
int RunBatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The program's entry: takes the decimal mark from the user's locale and runs the arguments
// with the standard streams.
int RunBatch(int argc, char** argv);

}  // namespace effcompare_cli

#ifndef EFF_CLI_QUALIFIED
using effcompare_cli::RunBatch;
using effcompare_cli::TStreamPort;
#endif

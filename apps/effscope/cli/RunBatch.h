// The batch command line of the DEA program: the main window's actions without a window.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "shared/cli/ExitCodes.h"

class TBootCluster;

// Runs `effscope` with the arguments after the program name. The list of files written goes to
// `out`; status texts, warnings and errors go to `err`.
int RunBatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// The same as one rank of a job whose ranks share a bootstrap's iterations: every rank returns
// the same exit code; rank 0 writes the files and says what happened, the other ranks speak only
// of a failure of their own.
int RunBatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
             TBootCluster& cluster);

// Reads a command line of `run` or `test` (the arguments after the program name) as RunBatch
// does, without opening a file: raises TUsageError (CliCommon.h) when it is wrong.
void CheckCommandLine(const std::vector<std::string>& args);

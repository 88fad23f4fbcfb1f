// The batch command line of the DEA program: the main window's actions without a window.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// Exit codes of a batch run.
inline constexpr int kExitFinished = 0;      // the summary was written
inline constexpr int kExitChecksFailed = 1;  // a check of the data failed
inline constexpr int kExitUsage = 2;         // the command line is wrong
inline constexpr int kExitFileError = 3;     // a file could not be read or written; fatal error
inline constexpr int kExitUnitsWithoutValue = 4;  // files written, some unit has no value
inline constexpr int kExitCancelled = 130;   // the bootstrap was cancelled (Ctrl-C)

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

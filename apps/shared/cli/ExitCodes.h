// The exit codes of the programs' command lines.
#pragma once

#include "dmatrix/UserPort.h"

inline constexpr int kExitFinished = 0;      // every file was written
inline constexpr int kExitChecksFailed = 1;  // a check of the data failed (each problem said)
inline constexpr int kExitUsage = 2;         // the command line is wrong
inline constexpr int kExitFileError = 3;     // a file could not be read or written; fatal error
inline constexpr int kExitNoValue = 4;       // files written, but some value is missing (named)
inline constexpr int kExitCancelled = 130;   // the run was cancelled (Ctrl-C)

static_assert(kExitFileError == kFatalExitCode);

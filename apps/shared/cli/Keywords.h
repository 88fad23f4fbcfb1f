// The keyword arguments of the language bindings (Python, R) and the command-line options they
// stand for: one table for every binding, so that a call such as
//   efficiency(data, inputs=["doctors"], outputs=["inpatients"], scale="crs", measures=["E1"])
// becomes the argument list of `effscope run DATAFILE --input doctors --output inpatients
// --dgp crs:inp --measures E1`, which the program's own command-line parser reads and checks.
// An option added to a command line reaches the bindings with one line in the table.
#pragma once

#include <string>
#include <utility>
#include <vector>

// How a keyword's value becomes command-line arguments.
enum class TKeywordKind {
  kValue,        // OPTION VALUE
  kList,         // OPTION A,B,C (the items joined by commas)
  kEach,         // OPTION A OPTION B ... (once per item)
  kFlag,         // OPTION when the value is true, nothing when false
  kFile,         // OPTION PATH: a data table that the binding writes to a file first
  kScale,        // the SCALE of OPTION SCALE:ORIENT
  kOrientation,  // the ORIENT of OPTION SCALE:ORIENT ("in" and "out" read as inp and outp)
};

struct TKeyword {
  const char* name;      // the keyword, in the bindings' spelling (scale, sample_share)
  const char* option;    // the command-line option (--dgp, --sample-share)
  TKeywordKind kind;
  const char* commands;  // the commands that take it, comma-separated ("effscope run,...")
};

// The table: every keyword of every command ("effscope run", "effscope test", "prodshift run").
const std::vector<TKeyword>& KeywordTable();

// A keyword with its value as text items: one item for a single value, none or more for a list;
// a flag's value is "true" or "false".
using TKeywordValue = std::pair<std::string, std::vector<std::string>>;

// The command-line arguments (after `program command DATAFILES`) of `keywords` for `command`
// ("effscope run", ...), in the order given. A keyword the command does not take, or a flag whose
// value is neither true nor false, raises TUsageError (CliCommon.h) naming it; the values
// themselves are left to the program's parser.
std::vector<std::string> KeywordArguments(const std::string& command,
                                          const std::vector<TKeywordValue>& keywords);

/*
 * Command-line entry of the comparison tool. It prints help or the version, parses `run FILE` and
 * its options into a TCommand, then opens the file with TTestTool and runs it with TStreamPort as
 * the message port. Each outcome maps to an exit code: usage, a failed check, a file or
 * floating-point fault, undefined statistics, or success. The tool writes its files first and
 * their names are listed; plots, if asked for, are drawn last, so a failed plot changes only the
 * exit code.
 */
#include "effcompare/cli/RunBatch.h"

#include <algorithm>
#include <iostream>
#include <ostream>
#include <stdexcept>

#include "effcompare/core/FloatFaults.h"
#include "effcompare/core/TestU.h"
#include "shared/cli/CliCommon.h"

namespace effcompare_cli {

namespace {

// The help, in the layout the manual page maker reads: a heading ends in a colon, an option's
// description starts at column 23.
void PrintUsage(std::ostream& out) {
  // The raw string is printed as it stands, so its spacing is part of the layout the help reader
  // relies on.
  out << R"USAGE(Usage: effcompare run FILE [--tidy TIDYFILE] [--plots DIR] [--no-wait]
  or:  effcompare run --help
  or:  effcompare --help
  or:  effcompare --version

Reads FILE, a data file whose columns are efficiency scores of the same units (a name ending in
.csv in any case is read as comma-separated, any other as blank-separated with a count line),
tests every pair of columns for equal distribution (two F tests, two Kolmogorov-Smirnov tests
and a t test) and writes the table to "Test <base name>.csv" in the current folder, where the
base name is the file name without its folder and its last extension. The file needs at least
two score columns and two rows; every score must be above 0.

Options:
  --tidy TIDYFILE      also write the table's numbers as one long table to TIDYFILE, one row per
                       pair and statistic with the columns H0,HAlt,statistic,value (the F
                       tests' two degrees of freedom as two rows), for R's read.csv or
                       pandas.read_csv [none; the window's "Tidy table" box writes
                       "Test <base name> tidy.csv"]
  --plots DIR          also draw, for every pair, the two empirical distribution functions
                       with the Kolmogorov-Smirnov distance marked into folder DIR (PNG, SVG
                       and PDF) [none]
  --no-wait            when another run is writing one of this run's files, stop (exit 3)
                       instead of waiting for it to finish

Files:
  The names of the files written go to standard output, messages to standard error. No run
  replaces its score file: an output named like it (or through a link) is a usage error.

Exit codes:
  0    the table was written
  1    the scores failed a check (each problem is printed)
  2    a wrong command line
  3    the file could not be read or written, or the computation met a floating-point fault
  4    the table was written, but the scores leave some statistics undefined: the F tests
       against a column whose scores are all 1, the t test of two constant columns (their cells
       are empty; a warning names the columns, and the other tests are computed)
)USAGE";
}

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

// `run FILE` with its options in any order.
struct TCommand {
  std::string file;
  std::string tidy;
  std::string plots;
  bool wait = true;
};

TCommand ParseRun(const std::vector<std::string>& args) {
  TCommand command;
  // Starts at 1 because args[0] is "run", checked by the caller.
  for (size_t a = 1; a < args.size(); ++a) {
    const std::string& arg = args[a];
    // Takes `a` by reference: reading the value moves the loop past it. A missing or empty next
    // argument is a usage error, so "--tidy ''" fails here.
    auto value = [&]() -> const std::string& {
      if (a + 1 >= args.size() || args[a + 1].empty()) throw TUsageError{arg + " needs a value"};
      return args[++a];
    };
    if (arg == kNoWaitOption) {
      command.wait = false;
    } else if (arg == "--tidy") {
      command.tidy = value();
    } else if (arg == "--plots") {
      command.plots = value();
      // Checked as soon as the option is seen, so a build without plots rejects the command line
      // before any file is read.
      RequirePlots();
    } else if (!arg.empty() && arg[0] == '-') {
      throw TUsageError{"unknown option " + arg};
    } else if (command.file.empty()) {
      command.file = arg;
    } else {
      throw TUsageError{"more than one score file: " + command.file + " and " + arg};
    }
  }
  if (command.file.empty()) throw TUsageError{"run needs a FILE"};
  return command;
}

}  // namespace

void TStreamPort::ShowMessage(const std::string& text) {
  // The numerical routines note a problem and go on ("pause in routine BETAI"): on the command
  // line that reads as a warning.
  std::string body = text;
  const std::string pause = "pause in ";
  // rfind at 0 is a starts-with test: "pause in routine BETAI" becomes "warning: numerical problem
  // in BETAI (the computation went on)".
  if (body.rfind(pause, 0) == 0) {
    body.erase(0, pause.size());
    if (body.rfind("routine ", 0) == 0) body.erase(0, 8);
    body = "warning: numerical problem in " + body + " (the computation went on)";
  }
  std::string line;
  // Newlines join the lines with ": " and carriage returns are dropped, so "BETAI\nbad x" is
  // written as "BETAI: bad x".
  for (char c : body) {
    if (c == '\n') {
      line += ": ";
    } else if (c != '\r') {
      line.push_back(c);
    }
  }
  TCliPort::ShowMessage(line);
}

int RunBatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // "--help" or "-h" anywhere after "run" prints the help, even next to arguments that would be
  // errors.
  const bool run_help =
      !args.empty() && args[0] == "run" && std::any_of(args.begin() + 1, args.end(), IsHelp);
  if ((args.size() == 1 && IsHelp(args[0])) || run_help) {
    PrintUsage(out);
    return kExitFinished;
  }
  // --version counts only when it is the sole argument.
  if (args.size() == 1 && args[0] == "--version") {
    out << "effcompare " EFF_VERSION "\n";
    return kExitFinished;
  }
  TCommand command;
  try {
    if (args.empty() || args[0] != "run") throw TUsageError{"wrong command line"};
    command = ParseRun(args);
  } catch (const TUsageError& e) {
    // Parse errors print the whole help on stderr, not ReportRunError's pointer to --help.
    err << "effcompare: " << e.message << '\n';
    PrintUsage(err);
    return kExitUsage;
  }
  TStreamPort port(err);
  // Kept in scope for the whole run, so the tool's messages and warnings go through `port` until
  // RunBatch returns.
  TScopedUserPort scoped_port(&port);
  TTestTool tool;
  tool.TidyFile = command.tidy;
  try {
    tool.OpenFile(command.file);
  } catch (const std::exception& error) {
    port.ShowMessage("cannot read " + command.file + ": " + error.what());
    return kExitFileError;
  }
  try {
    // A false result means the data was missing or a score check failed; each problem has already
    // been printed through the port.
    if (!tool.Go({"effcompare run", command.wait})) return kExitChecksFailed;
  } catch (const EMathError& error) {
    port.ShowMessage(std::string("the tests could not be computed: ") + error.what());
    return kExitFileError;
  } catch (const std::exception&) {
    // The table could not be written, or would replace the score file.
    return ReportRunError(err, "effcompare", kExitUsage, kExitFileError);
  }
  // The names go out before the plots are drawn, so they are listed even when drawing fails.
  for (const std::string& file : tool.FilesWritten()) out << file << '\n';
  const int written = tool.UndefinedStatistics() > 0 ? kExitNoValue : kExitFinished;
  if (!command.plots.empty()) {
    try {
      // The plots are drawn from the score file, not from the table just written.
      DrawPlots(TRunPlots::kEffcompare, {command.file}, command.plots, out);
    } catch (const std::exception& error) {
      port.ShowMessage(std::string("the plots could not be drawn: ") + error.what());
      // A plot failure replaces the code from the table, kExitNoValue included.
      return kExitFileError;
    }
  }
  return written;
}

int RunBatch(int argc, char** argv) {
  InitDecimalSeparatorFromLocale();
  std::vector<std::string> args;
  // Starts at 1 to leave out the program name.
  for (int a = 1; a < argc; ++a) args.emplace_back(argv[a]);
  return RunBatch(args, std::cout, std::cerr);
}

}  // namespace effcompare_cli

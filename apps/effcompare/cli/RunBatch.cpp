#include "RunBatch.h"

#include <iostream>
#include <ostream>
#include <stdexcept>

#include "CliCommon.h"
#include "TestU.h"

namespace {

void PrintUsage(std::ostream& out) {
  out << "Usage: effcompare run FILE [--plots DIR]\n"
         "  or:  effcompare --help\n"
         "  or:  effcompare --version\n"
         "\n"
         "Reads FILE, a data file whose columns are efficiency scores of the same units (a name\n"
         "ending in .csv in any case is read as comma-separated, any other as blank-separated\n"
         "with a count line), tests every pair of columns for equal distribution (two F tests,\n"
         "two Kolmogorov-Smirnov tests and a t test) and writes the table to\n"
         "\"Test <base name>.csv\" in the current folder, where the base name is the file name\n"
         "without its folder and its last extension.\n"
         "The file needs at least two score columns and two rows; every score must be above 0.\n"
         "Messages go to standard error. Exit codes: 0 the table was written; 1 the scores\n"
         "failed a check (each problem is printed); 2 a wrong command line; 3 the file could\n"
         "not be read or written, or the computation met a floating-point fault; 4 the table\n"
         "was written, but the scores leave some statistics undefined: the F tests against a\n"
         "column whose scores are all 1, the t test of two constant columns (their cells are\n"
         "empty; a warning names the columns, and the other tests are computed).\n"
         "--plots DIR also draws, for every pair, the two empirical distribution functions\n"
         "with the Kolmogorov-Smirnov distance marked into folder DIR (PNG, SVG and PDF).\n";
}

}  // namespace

void TStreamPort::ShowMessage(const std::string& text) {
  // The numerical routines note a problem and go on ("pause in routine BETAI"): on the command
  // line that reads as a warning.
  std::string body = text;
  const std::string pause = "pause in ";
  if (body.rfind(pause, 0) == 0) {
    body.erase(0, pause.size());
    if (body.rfind("routine ", 0) == 0) body.erase(0, 8);
    body = "warning: numerical problem in " + body + " (the computation went on)";
  }
  std::string line = "effcompare: ";
  for (char c : body) {
    if (c == '\n') {
      line += ": ";
    } else if (c != '\r') {
      line.push_back(c);
    }
  }
  out_ << line << '\n';
  out_.flush();
}

int RunBatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    PrintUsage(out);
    return kExitOk;
  }
  if (args.size() == 1 && args[0] == "--version") {
    out << "effcompare " EFF_VERSION "\n";
    return kExitOk;
  }
  const bool plots = args.size() == 4 && args[2] == "--plots";
  if ((args.size() != 2 && !plots) || args[0] != "run") {
    err << "effcompare: wrong command line\n";
    PrintUsage(err);
    return kExitUsage;
  }
  if (plots) {
    try {
      RequirePlots();
    } catch (const TUsageError& e) {
      err << "effcompare: " << e.message << '\n';
      return kExitUsage;
    }
  }
  TStreamPort port(err);
  TScopedUserPort scoped_port(&port);
  TTestTool tool;
  try {
    tool.OpenFile(args[1]);
  } catch (const std::exception& error) {
    port.ShowMessage("cannot read " + args[1] + ": " + error.what());
    return kExitFileError;
  }
  try {
    if (!tool.Go()) return kExitChecksFailed;
  } catch (const std::exception& error) {
    port.ShowMessage(std::string("the tests could not be computed: ") + error.what());
    return kExitFileError;
  }
  out << TestFileName(tool.BaseName()) << '\n';
  const int written = tool.UndefinedStatistics() > 0 ? kExitUndefined : kExitOk;
  if (plots) {
    try {
      DrawPlots(TRunPlots::kEffcompare, {args[1]}, args[3], out);
    } catch (const std::exception& error) {
      port.ShowMessage(std::string("the plots could not be drawn: ") + error.what());
      return kExitFileError;
    }
  }
  return written;
}

int RunBatch(int argc, char** argv) {
  InitDecimalSeparatorFromLocale();
  std::vector<std::string> args;
  for (int a = 1; a < argc; ++a) args.emplace_back(argv[a]);
  return RunBatch(args, std::cout, std::cerr);
}

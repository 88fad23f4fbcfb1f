#include "RunBatch.h"

#include <iostream>
#include <ostream>
#include <stdexcept>

#include "TestU.h"

namespace {

void PrintUsage(std::ostream& out) {
  out << "Usage: effcompare run FILE\n"
         "       effcompare --help\n"
         "\n"
         "Reads FILE, a data file whose columns are efficiency scores of the same units (a name\n"
         "ending in .csv in any case is read as comma-separated, any other as blank-separated\n"
         "with a count line), tests every pair of columns for equal distribution (two F tests,\n"
         "two Kolmogorov-Smirnov tests and a t test) and writes the table to\n"
         "\"Test <base name>.csv\" in the current folder, where the base name is the file name\n"
         "without its folder and without everything from its first point.\n"
         "Messages go to standard error. Exit code 0 on success, 1 when the file cannot be read\n"
         "or the tests fail, 2 on a wrong command line.\n";
}

}  // namespace

void TStreamPort::ShowMessage(const std::string& text) {
  std::string line;
  for (char c : text) {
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
  if (args.size() != 2 || args[0] != "run") {
    err << "effcompare: wrong command line\n";
    PrintUsage(err);
    return kExitUsage;
  }
  TStreamPort port(err);
  TScopedUserPort scoped_port(&port);
  TTestTool tool;
  try {
    tool.OpenFile(args[1]);
  } catch (const std::exception& error) {
    port.ShowMessage("effcompare: cannot read " + args[1] + ": " + error.what());
    return kExitFailed;
  }
  try {
    tool.Go();
  } catch (const std::exception& error) {
    port.ShowMessage(std::string("effcompare: Go failed: ") + error.what());
    return kExitFailed;
  }
  out << TestFileName(tool.BaseName()) << '\n';
  return kExitOk;
}

int RunBatch(int argc, char** argv) {
  InitDecimalSeparatorFromLocale();
  std::vector<std::string> args;
  for (int a = 1; a < argc; ++a) args.emplace_back(argv[a]);
  return RunBatch(args, std::cout, std::cerr);
}

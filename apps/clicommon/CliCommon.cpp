#include "CliCommon.h"

#include <exception>
#include <new>

#include "Dataset.h"
#ifdef EFF_WITH_PLOTS
#include "OffscreenPlots.h"
#endif

bool SameText(const std::string& a, const std::string& b) { return TNameList{a}.IndexOf(b) == 0; }

int ParseThreads(const std::string& text) {
  size_t used = 0;
  int threads = -1;
  try {
    threads = std::stoi(text, &used);
  } catch (const std::exception&) {
  }
  if (used != text.size() || threads < 0)
    throw TUsageError{"--threads takes a whole number from 0 up, not '" + text + "'"};
  return threads;
}

int ReportRunError(std::ostream& err, const std::string& program, int usage_code, int file_code) {
  try {
    throw;
  } catch (const TUsageError& e) {
    err << program << ": " << e.message << "\nTry '" << program << " --help'.\n";
    return usage_code;
  } catch (const EPlatformError& e) {
    err << program << ": " << e.what() << '\n';
    return file_code;
  } catch (const std::bad_alloc&) {
    err << program << ": not enough memory\n";
    return file_code;
  } catch (const std::exception& e) {
    // Whatever else ends the run still ends it with a message and the fatal exit code.
    err << program << ": " << e.what() << '\n';
    return file_code;
  }
}

#ifdef EFF_WITH_PLOTS
void RequirePlots() {}

void DrawPlots(TRunPlots kind, const std::vector<std::string>& files, const std::string& dir,
               std::ostream& out) {
  const TPlotProgram program = kind == TRunPlots::kEffscope    ? TPlotProgram::kEffscope
                               : kind == TRunPlots::kProdshift ? TPlotProgram::kProdshift
                                                               : TPlotProgram::kEffcompare;
  for (const std::string& picture : DrawRunPlots(program, files, dir)) out << picture << '\n';
}
#else
void RequirePlots() {
  throw TUsageError{
      "--plots is not available: this build has no plots (they need Qt Charts and Qt SVG)"};
}

void DrawPlots(TRunPlots, const std::vector<std::string>&, const std::string&, std::ostream&) {
  RequirePlots();
}
#endif

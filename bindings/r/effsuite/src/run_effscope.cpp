// effscope's command line in process, for the package (a file of its own: each program's core
// has types of the same name as the other's).
#define EFF_CLI_QUALIFIED
#include <algorithm>

#include "bootstrap/BootCluster.h"
#include "src/binding.h"
#include "effscope/cli/RunBatch.h"
#include "effscope/core/maindea.h"

int RunEffscope(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                TBindingPort& port, TRunResult& result) {
  effscope_cli::TRunHooks hooks;
  // R handles Ctrl-C itself: its interrupt reaches the run through the port.
  hooks.catch_interrupts = false;
  hooks.before = [&](TDeaProgram& p) {
    p.Tidy().KeepRows(true);
    port.SetInner(p.Run.Port);
    p.Run.Port = &port;
  };
  hooks.after = [&](const TDeaProgram& p) {
    result.rows = p.Tidy().Rows();
    if (!p.LastWasTest()) return;
    const char* names[] = {"Main", "Alt", "S2"};
    for (int which = 0; which < 3; ++which) {
      const TBootReport* report = p.TestReport(which);
      // The units and average units, without the summary rows (Count, SD, Mean, ...) below
      // them.
      if (report != nullptr)
        result.tables.push_back(TableOf(
            names[which], *report,
            std::max(0, report->CaseNames.Count() - TBootReport::kSummaryRows)));
    }
  };
  return effscope_cli::RunBatch(args, out, err, SingleProcess(), hooks);
}

// prodshift's command line in process, for the package (a file of its own: each program's core
// has types of the same name as the other's).
#define EFF_CLI_QUALIFIED
#include "bootstrap/BootCluster.h"
#include "src/binding.h"
#include "prodshift/cli/RunBatch.h"
#include "prodshift/core/mainmalm.h"

int RunProdshift(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                 TBindingPort& port, TRunResult& result) {
  prodshift_cli::TRunHooks hooks;
  // R handles Ctrl-C itself: its interrupt reaches the run through the port.
  hooks.catch_interrupts = false;
  hooks.before = [&](TMalmquistProgram& p) {
    p.Tidy().KeepRows(true);
    port.SetInner(p.Run.Port);
    p.Run.Port = &port;
  };
  hooks.after = [&](const TMalmquistProgram& p) { result.rows = p.Tidy().Rows(); };
  return prodshift_cli::RunBatch(args, out, err, SingleProcess(), hooks);
}

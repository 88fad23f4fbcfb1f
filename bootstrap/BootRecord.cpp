#include "bootstrap/BootRecord.h"

#include <cmath>

namespace {

std::string Percent(double share) { return std::to_string(std::lround(share * 100)); }

bool Subsample(const TBootParameters& params) { return params.SubSample && !params.Homogenous; }

}  // namespace

void PutBootstrapRecord(TRunRecord& record, const TBootParameters& params, uint32_t seed,
                        uint32_t seed_used, int32_t completed, bool cancelled) {
  record.Put("Procedure", Subsample(params) ? kProcedureNames[0] : kProcedureNames[1]);
  record.Put("Iterations", std::to_string(params.Iterations));
  record.Put("Sample share in %", Percent(params.SampleShare));
  record.Put("Smoothing in %", Percent(params.Smoothing));
  record.Put("Kernel Core", kKernelCoreNames[params.KernelCore]);
  record.Put("Full Iteration Results", params.FullReport ? "on" : "off");
  record.Put("Draw Files", params.DrawFiles ? "on" : "off");
  record.Put("Seed", std::to_string(seed));
  record.Put("seed used", std::to_string(seed_used));
  record.Put("iterations completed", std::to_string(completed));
  record.Put("cancelled", cancelled ? "yes" : "no");
}

std::string BootstrapOptions(const TBootParameters& params, uint32_t seed_used) {
  std::string line = std::string(" --procedure ") + (Subsample(params) ? "subsample" : "smoothed");
  line += " --iterations " + std::to_string(params.Iterations);
  line += " --sample-share " + Percent(params.SampleShare);
  line += " --smoothing " + Percent(params.Smoothing);
  if (params.FullReport) line += " --full-report";
  if (params.DrawFiles) line += " --draw-files";
  line += " --seed " + std::to_string(seed_used);
  return line;
}

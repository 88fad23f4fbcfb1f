/*
 * Renders the bootstrap settings three ways: name-value lines of the run record, command-line
 * options that repeat the run with the seed actually used, and rows for tidy results.
 * BandwidthWord and BandwidthText give all three the same bandwidth wording. A record with both
 * procedure flags set counts as smoothed.
 */
#include "bootstrap/BootRecord.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Rounds to the nearest whole percent, halves away from zero: 0.9 gives "90" and 0.125 gives "13".
std::string Percent(double share) { return std::to_string(std::lround(share * 100)); }

bool Subsample(const TBootParameters& params) { return params.SubSample && !params.Homogenous; }

}  // namespace

std::string BandwidthWord(const TBootParameters& params) {
  switch (params.Bandwidth) {
    case TBandwidthRule::CrossValidation:
      return "cv";
    case TBandwidthRule::Given: {
      // The shortest text that reads back as the same double.
      char text[32];
      // Seventeen significant digits always read back as the same double, so the loop finds a
      // match by then; 0.1 already matches at one digit.
      for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, params.GivenBandwidth);
        if (std::strtod(text, nullptr) == params.GivenBandwidth) break;
      }
      return text;
    }
    case TBandwidthRule::Rule:
      break;
  }
  return "rule";
}

std::string BandwidthText(const TBootParameters& params) {
  // The Table smoother ignores the Bandwidth choice, so its spread is named instead.
  if (params.Smoother == TSmoother::Table) return "sd of the scores and mirror images";
  switch (params.Bandwidth) {
    case TBandwidthRule::CrossValidation:
      return "cross-validation";
    case TBandwidthRule::Given:
      return BandwidthWord(params);
    case TBandwidthRule::Rule:
      break;
  }
  return "rule";
}

void PutBootstrapRecord(TRunRecord& record, const TBootParameters& params, uint32_t seed,
                        uint32_t seed_used, int32_t completed, bool cancelled) {
  record.Put("Procedure", Subsample(params) ? kProcedureNames[0] : kProcedureNames[1]);
  record.Put("Iterations", std::to_string(params.Iterations));
  record.Put("Sample share in %", Percent(params.SampleShare));
  record.Put("Smoothing in %", Percent(params.Smoothing));
  // These indexes go straight into the name arrays, relying on BootParamInit having kept each
  // value inside its list.
  record.Put("Kernel Core", kKernelCoreNames[params.KernelCore]);
  record.Put("Smoother", kSmootherNames[static_cast<int>(params.Smoother)]);
  record.Put("Bandwidth", BandwidthText(params));
  record.Put("Interval scale", kIntervalScaleNames[static_cast<int>(params.IntervalScale)]);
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
  // The statistics choices are said when they differ from the defaults, so that the command
  // line of a run with the defaults reads as it always did.
  if (params.Smoother != TSmoother::Table)
    line += std::string(" --smoother ") + kSmootherWords[static_cast<int>(params.Smoother)];
  // Under Table the rule is ignored, as in BandwidthText, so --bandwidth would have no effect.
  if (params.Smoother != TSmoother::Table && params.Bandwidth != TBandwidthRule::Rule)
    line += " --bandwidth " + BandwidthWord(params);
  if (params.IntervalScale != TIntervalScale::Score)
    line += std::string(" --interval-scale ") +
            kIntervalScaleWords[static_cast<int>(params.IntervalScale)];
  if (params.FullReport) line += " --full-report";
  if (params.DrawFiles) line += " --draw-files";
  // Uses seed_used rather than the Seed setting, so a clock-seeded run (Seed 0) can be repeated
  // from this line.
  line += " --seed " + std::to_string(seed_used);
  return line;
}

void AddBootstrapSettings(TTidyResults& tidy, const TBootParameters& params,
                          const std::vector<std::pair<std::string, double>>& bandwidths,
                          const std::string& model) {
  // A choice has no number, so it is stored as a 1 × 1 dataset named by its word, holding NaN.
  auto choice = [&](const std::string& quantity, const std::string& word) {
    TDataset line(1, 1);
    line.CaseNames.Add("");
    line.VarNames.Add(word);
    line.SetE(1, 1, std::nan(""));
    tidy.Add(model, quantity, line);
  };
  choice("smoother", kSmootherWords[static_cast<int>(params.Smoother)]);
  if (!bandwidths.empty()) {
    // One row per pair: ("a", 0.08) becomes row "a" with 0.08 under the column named by
    // BandwidthText.
    TDataset lines(static_cast<int32_t>(bandwidths.size()), 1);
    lines.VarNames.Add(BandwidthText(params));
    for (size_t k = 0; k < bandwidths.size(); ++k) {
      lines.CaseNames.Add(bandwidths[k].first);
      lines.SetE(static_cast<int32_t>(k) + 1, 1, bandwidths[k].second);
    }
    tidy.Add(model, "bandwidth", lines);
  }
  choice("interval scale", kIntervalScaleWords[static_cast<int>(params.IntervalScale)]);
}

// The bootstrap settings of a run as the run record lists them and as the command line that
// repeats the run gives them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bootstrap/BootForm.h"
#include "models/RunRecord.h"
#include "models/TidyResults.h"

// One line per setting under its window caption ("Procedure", "Iterations", "Sample share in %",
// "Smoothing in %", "Kernel Core", "Smoother", "Bandwidth", "Interval scale", "Full Iteration
// Results", "Draw Files", "Seed"), then the seed used, the iterations completed and whether the
// bootstrap was cancelled. `seed` is the seed asked for (0 = from the clock), `seed_used` the one
// the bootstrap took.
void PutBootstrapRecord(TRunRecord& record, const TBootParameters& params, uint32_t seed,
                        uint32_t seed_used, int32_t completed, bool cancelled);
// The bootstrap options that repeat the settings with the seed used, each with a leading blank:
// " --procedure smoothed --iterations 2000 --sample-share 90 --smoothing 100 --seed 7".
std::string BootstrapOptions(const TBootParameters& params, uint32_t seed_used);

// The bandwidth choice as --bandwidth takes it ("rule", "cv" or the number), and as the run
// record and the tidy file say it: the table smoother's "sd of the scores and mirror images",
// or "rule", "cross-validation" or the number.
std::string BandwidthWord(const TBootParameters& params);
std::string BandwidthText(const TBootParameters& params);

// The statistics choices of a bootstrap as lines of the tidy file, under `model`:
// quantity "smoother" with the smoother's word as variable, quantity "bandwidth" with
// BandwidthText as variable and the bandwidth used as value (one line per smoother, its unit the
// label of the data it smoothed, empty for a single one), quantity "interval scale" with the
// scale's word. Values of the choice lines are empty.
void AddBootstrapSettings(TTidyResults& tidy, const TBootParameters& params,
                          const std::vector<std::pair<std::string, double>>& bandwidths,
                          const std::string& model = "Bootstrap settings");

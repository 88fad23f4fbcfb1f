// The bootstrap settings of a run as the run record lists them and as the command line that
// repeats the run gives them.
#pragma once

#include <cstdint>
#include <string>

#include "bootstrap/BootForm.h"
#include "models/RunRecord.h"

// One line per setting under its window caption ("Procedure", "Iterations", "Sample share in %",
// "Smoothing in %", "Kernel Core", "Full Iteration Results", "Draw Files", "Seed"), then the seed
// used, the iterations completed and whether the bootstrap was cancelled. `seed` is the seed
// asked for (0 = from the clock), `seed_used` the one the bootstrap took.
void PutBootstrapRecord(TRunRecord& record, const TBootParameters& params, uint32_t seed,
                        uint32_t seed_used, int32_t completed, bool cancelled);
// The bootstrap options that repeat the settings with the seed used, each with a leading blank:
// " --procedure smoothed --iterations 2000 --sample-share 90 --smoothing 100 --seed 7".
std::string BootstrapOptions(const TBootParameters& params, uint32_t seed_used);

// Times the measure bootstrap of effscope: input-oriented vrs, E1, the homogeneous smoothed
// procedure with 2000 iterations and a fixed seed, on Cobb-Douglas data with 2 inputs and 2
// outputs, on 1 and on 2 threads. Each run is a whole effscope run in a scratch folder (the main
// solve, the fronts with their files, the iterations and the summary). Reports wall and process
// CPU seconds and checks that the files of the two thread counts are identical (the run record
// aside); the last line gives the CPU seconds of the whole process.
//
// Usage: bootstrap_bench [--threads N] [--keep DIR] [units ...]   (default: 200 1000 5000 units,
//        on 1 and on 2 threads; --threads N: on N threads only; --keep DIR: every run's files
//        are kept in DIR/<units>u<threads>t)

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_data.h"
#include "effscope/core/maindea.h"
#include "effsolve.h"

namespace {

constexpr int kIterations = 2000;
constexpr uint32_t kSeed = 12345;

TTiming RunOnce(const std::string& data, int threads) {
  TDeaProgram program;
  program.MainModel.OpenDataFile(data);
  program.Settings.Include = {MeasureType::E1};
  program.Settings.Bootstrap = true;
  program.Run.Threads = threads;
  program.Run.Seed = kSeed;
  TBootstrapSettings boot;
  boot.Iterations = kIterations;
  boot.Seed = kSeed;
  BootParamInit(boot);
  effsolve_set_threads(threads);
  const double wall0 = WallSeconds(), cpu0 = CpuSeconds();
  const TRunOutcome outcome = program.RunButtonClick();
  TTiming timing{WallSeconds() - wall0, CpuSeconds() - cpu0, {}};
  if (outcome != TRunOutcome::kFinished) {
    std::fprintf(stderr, "the run did not finish\n");
    std::exit(1);
  }
  for (const std::string& file : program.FilesWritten())
    if (file.find("Run record") == std::string::npos) timing.files.push_back(file);
  return timing;
}

}  // namespace

int main(int argc, char** argv) {
  std::printf("vrs input E1, smoothed bootstrap, %d iterations, 2 inputs 2 outputs\n", kIterations);
  return CompareThreadCounts(argc, argv, {200, 1000, 5000}, "bootstrap_bench", RunOnce,
                             "files identical on 1 and 2 threads",
                             "FILES DIFFER between 1 and 2 threads");
}

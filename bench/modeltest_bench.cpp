// Times the model specification test of effscope: crs input-saving (H0) against vrs
// input-saving, the homogeneous smoothed procedure with 2000 iterations and a fixed seed, on
// Cobb-Douglas data with 2 inputs and 2 outputs, on 1 and on 2 threads. Each test is a whole
// effscope test in a scratch folder (both models on the data, the fronts with their files, the
// iterations and the three reports). Reports wall and process CPU seconds and checks that the
// files of the two thread counts are identical (the run record aside); the last line gives the
// CPU seconds of the whole process.
//
// Usage: modeltest_bench [--threads N] [--keep DIR] [units ...]   (default: 500 units, on 1 and on
//        2 threads; --threads N: on N threads only; --keep DIR: every run's files are kept in
//        DIR/<units>u<threads>t)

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

TTiming TestOnce(const std::string& data, int threads) {
  TDeaProgram program;
  program.MainModel.OpenDataFile(data);
  program.MainModel.SetDGP({inp, crs});
  program.OpenTest();
  program.AlternateModel.SetDGP({inp, vrs});
  program.Run.Threads = threads;
  program.Run.Seed = kSeed;
  TBootstrapSettings boot;
  boot.Iterations = kIterations;
  boot.Seed = kSeed;
  BootParamInit(boot);
  effsolve_set_threads(threads);
  const double wall0 = WallSeconds(), cpu0 = CpuSeconds();
  const TRunOutcome outcome = program.TestBtnClick();
  TTiming timing{WallSeconds() - wall0, CpuSeconds() - cpu0, {}};
  if (outcome != TRunOutcome::kFinished) {
    std::fprintf(stderr, "the test did not finish\n");
    std::exit(1);
  }
  for (const std::string& file : program.FilesWritten())
    if (file.find("Run record") == std::string::npos) timing.files.push_back(file);
  return timing;
}

}  // namespace

int main(int argc, char** argv) {
  std::printf(
      "test crs:inp against vrs:inp, smoothed bootstrap, %d iterations, 2 inputs 2 outputs\n",
      kIterations);
  return CompareThreadCounts(argc, argv, {500}, "modeltest_bench", TestOnce,
                             "files identical on 1 and 2 threads",
                             "FILES DIFFER between 1 and 2 threads");
}

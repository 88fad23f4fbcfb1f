// Times the measure bootstrap of effscope: input-oriented vrs, E1, the homogeneous smoothed
// procedure with 2000 iterations and a fixed seed, on Cobb-Douglas data with 2 inputs and 2
// outputs, on 1 and on 2 threads. Each run is a whole effscope run in a scratch folder (the main
// solve, the fronts with their files, the iterations and the summary). Reports wall and process
// CPU seconds and checks that the summary files of the two thread counts are identical.
//
// Usage: bootstrap_bench [units ...]   (default: 200 1000 5000)
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench_data.h"
#include "effsolve.h"
#include "maindea.h"

namespace {

constexpr int kIterations = 2000;
constexpr uint32_t kSeed = 12345;

struct TTiming {
  double wall, cpu;
  std::string summary;
};

TTiming RunOnce(const std::string& data, int threads) {
  TDeaProgram program;
  program.MainModel.OpenDataFile(data);
  program.Settings.Include = {MeasureType::E1};
  program.Settings.Bootstrap = true;
  program.Threads = threads;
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
  timing.summary = Slurp("cd Summary vrs inputsaving results.csv");
  return timing;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int a = 1; a < argc; ++a) sizes.push_back(std::atoi(argv[a]));
  if (sizes.empty()) sizes = {200, 1000, 5000};
  const std::filesystem::path home = std::filesystem::current_path();
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("bootstrap_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(scratch);
  std::filesystem::current_path(scratch);
  std::printf("vrs input E1, smoothed bootstrap, %d iterations, 2 inputs 2 outputs\n", kIterations);
  std::printf("%7s %8s %10s %10s\n", "units", "threads", "wall s", "CPU s");
  bool same = true;
  for (int units : sizes) {
    WriteCobbDouglas("cd.csv", units, 20240 + static_cast<unsigned>(units));
    std::string first;
    for (int threads : {1, 2}) {
      const TTiming timing = RunOnce("cd.csv", threads);
      std::printf("%7d %8d %10.2f %10.2f\n", units, threads, timing.wall, timing.cpu);
      std::fflush(stdout);
      if (threads == 1)
        first = timing.summary;
      else if (timing.summary != first)
        same = false;
    }
  }
  std::filesystem::current_path(home);
  std::filesystem::remove_all(scratch);
  std::printf(same ? "summary files identical on 1 and 2 threads\n"
                   : "SUMMARY FILES DIFFER between 1 and 2 threads\n");
  return same ? 0 : 1;
}

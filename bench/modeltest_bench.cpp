// Times the model specification test of effscope: crs input-saving (H0) against vrs
// input-saving, the homogeneous smoothed procedure with 2000 iterations and a fixed seed, on
// Cobb-Douglas data with 2 inputs and 2 outputs, on 1 and on 2 threads. Each test is a whole
// effscope test in a scratch folder (both models on the data, the fronts with their files, the
// iterations and the three reports). Reports wall and process CPU seconds and checks that the
// report files of the two thread counts are identical.
//
// Usage: modeltest_bench [units ...]   (default: 500)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
  std::string reports;
};

TTiming TestOnce(const std::string& data, int threads) {
  TDeaProgram program;
  program.MainModel.OpenDataFile(data);
  program.MainModel.SetDGP({inp, crs});
  program.OpenTest();
  program.AlternateModel.SetDGP({inp, vrs});
  program.Threads = threads;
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
  for (const char* name : {"Main Boot Boot.csv", "Alt Boot Boot.csv", "S2 Boot Boot.csv"})
    timing.reports += Slurp(name);
  return timing;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int a = 1; a < argc; ++a) sizes.push_back(std::atoi(argv[a]));
  if (sizes.empty()) sizes = {500};
  const std::filesystem::path home = std::filesystem::current_path();
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("modeltest_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(scratch);
  std::filesystem::current_path(scratch);
  std::printf(
      "test crs:inp against vrs:inp, smoothed bootstrap, %d iterations, 2 inputs 2 outputs\n",
      kIterations);
  std::printf("%7s %8s %10s %10s\n", "units", "threads", "wall s", "CPU s");
  bool same = true;
  for (int units : sizes) {
    WriteCobbDouglas("cd.csv", units, 20240 + static_cast<unsigned>(units));
    std::string first;
    for (int threads : {1, 2}) {
      const TTiming timing = TestOnce("cd.csv", threads);
      std::printf("%7d %8d %10.2f %10.2f\n", units, threads, timing.wall, timing.cpu);
      std::fflush(stdout);
      if (threads == 1)
        first = timing.reports;
      else if (timing.reports != first)
        same = false;
    }
  }
  std::filesystem::current_path(home);
  std::filesystem::remove_all(scratch);
  std::printf(same ? "report files identical on 1 and 2 threads\n"
                   : "REPORT FILES DIFFER between 1 and 2 threads\n");
  return same ? 0 : 1;
}

// Times the bootstrap of the Malmquist indices through the program's command line: 9 period files
// of 500 units each (2 inputs, 2 outputs; Cobb-Douglas units whose frontier shifts up 2% a
// period, about 5% of the units missing from each period), vrs input orientation, the pooled
// base, the panel summaries with the frontier decomposition, the homogeneous smoothed bootstrap
// with 200 iterations and a fixed seed, on 1 and on 2 threads. Each run is a whole run (the
// actual fronts and efficiencies, the generators with their files, the iterations and the
// reports) in a fresh folder under the system's temporary folder. Reports wall seconds and
// process CPU seconds (all threads together) and checks that both thread counts write identical
// files (the run record aside); the last line gives the CPU seconds of the whole process.
//
// Usage: prodshift_boot_bench [--threads N] [--keep DIR] [iterations]   (default 200 iterations, on
//        1 and on 2 threads; --threads N: on N threads only; --keep DIR: every run's files are
//        kept in DIR/<threads>t)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench_data.h"
#include "prodshift/cli/RunBatch.h"

namespace {

constexpr int kPeriods = 9;
constexpr int kUnits = 500;

}  // namespace

int main(int argc, char** argv) {
  const TBenchOptions options = ParseBenchOptions(argc, argv, {200});
  if (!options.ok || options.sizes.size() != 1) {
    std::fprintf(stderr, "usage: %s [--threads N] [--keep DIR] [iterations]\n", argv[0]);
    return 2;
  }
  const std::string iterations = std::to_string(options.sizes.front());
  const std::filesystem::path home = std::filesystem::current_path();
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("prodshift_boot_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  WritePanelPeriods(folder, kPeriods, kUnits);
  std::filesystem::current_path(folder);
  std::printf(
      "prodshift bootstrap: %d periods x %d units (2 inputs, 2 outputs), vrs input, pooled base, "
      "panel summaries, smoothed bootstrap, %s iterations\n",
      kPeriods, kUnits, iterations.c_str());
  std::printf("%8s %10s %10s %8s %6s\n", "threads", "wall s", "CPU s", "files", "exit");
  std::map<std::string, std::string> first;
  bool same = true;
  for (const int thread_count : options.threads) {
    const std::string threads = std::to_string(thread_count);
    std::vector<std::string> args = {"run"};
    for (int t = 0; t < kPeriods; ++t) args.push_back("bench" + std::to_string(11 + t) + ".csv");
    for (const char* a : {"--model", "vrs:inp", "--reference", "pooled", "--summaries", "panel",
                          "--bootstrap", "--seed", "12345", "--threads"})
      args.push_back(a);
    args.push_back(threads);
    args.push_back("--iterations");
    args.push_back(iterations);
    std::ostringstream out, err;
    const double wall0 = WallSeconds(), cpu0 = CpuSeconds();
    const int code = RunBatch(args, out, err);
    const double wall = WallSeconds() - wall0, cpu = CpuSeconds() - cpu0;
    if (code != kExitFinished && code != kExitNoValue) {
      std::fprintf(stderr, "run failed with exit code %d:\n%s", code, err.str().c_str());
      return 1;
    }
    std::map<std::string, std::string> files;
    std::vector<std::string> names;
    std::stringstream listed(out.str());
    for (std::string name; std::getline(listed, name);) {
      names.push_back(name);
      if (name.find("Run record") == std::string::npos) files[name] = Slurp(folder / name);
    }
    if (!options.keep.empty()) KeepFiles(names, options.keep / (threads + "t"));
    std::printf("%8s %10.2f %10.2f %8zu %6d\n", threads.c_str(), wall, cpu, files.size(), code);
    std::fflush(stdout);
    if (first.empty())
      first = files;
    else
      same = same && files == first;
  }
  if (options.threads.size() > 1)
    std::printf("%s\n", same ? "files identical on 1 and 2 threads"
                              : "FILES DIFFER between 1 and 2 threads");
  std::filesystem::current_path(home);
  std::filesystem::remove_all(folder);
  PrintProcessCpu();
  return same ? 0 : 1;
}

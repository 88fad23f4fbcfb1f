// Times a whole Malmquist run of the program's command line: 9 period files of 1000 units each
// (2 inputs, 2 outputs; Cobb-Douglas units whose frontier shifts up 2% a period, about 5% of the
// units missing from each period), vrs input orientation with the scale decomposition, the
// pooled reference, panel and sample summaries. The files are written into a fresh folder under
// the system's temporary folder first (not timed). Reports wall seconds and process CPU seconds
// (all threads together) of the best of the repeats, and checks that one thread and all threads
// write identical files.
//
// Usage: prodshift_bench [threads]   (default 0: every core)
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench_data.h"
#include "prodshift/cli/RunBatch.h"

namespace {

constexpr int kPeriods = 9;
constexpr int kUnits = 1000;
constexpr int kRepeats = 3;

}  // namespace

int main(int argc, char** argv) {
  const std::string threads = argc > 1 ? argv[1] : "0";
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("prodshift_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  WritePanelPeriods(folder, kPeriods, kUnits);
  std::filesystem::current_path(folder);
  std::vector<std::string> args = {"run"};
  for (int t = 0; t < kPeriods; ++t) args.push_back("bench" + std::to_string(11 + t) + ".csv");
  for (const char* a : {"--model", "vrs:inp", "--decomposition", "main,scale", "--reference",
                        "pooled", "--summaries", "panel,sample", "--threads"})
    args.push_back(a);
  args.push_back(threads);

  double best_wall = 1e300, best_cpu = 0;
  int code = -1;
  std::string listed;
  for (int repeat = 0; repeat < kRepeats; ++repeat) {
    std::ostringstream out, err;
    const double wall0 = WallSeconds(), cpu0 = CpuSeconds();
    code = RunBatch(args, out, err);
    const double wall = WallSeconds() - wall0, cpu = CpuSeconds() - cpu0;
    if (wall < best_wall) {
      best_wall = wall;
      best_cpu = cpu;
    }
    listed = out.str();
    if (code != kExitFinished && code != kExitNoValue) {
      std::fprintf(stderr, "run failed with exit code %d:\n%s", code, err.str().c_str());
      return 1;
    }
  }
  // The same files on one thread.
  std::map<std::string, std::string> files;
  std::stringstream names(listed);
  for (std::string name; std::getline(names, name);)
    if (name.find("Run record") == std::string::npos) files[name] = Slurp(folder / name);
  args.back() = "1";
  std::ostringstream out, err;
  const double wall0 = WallSeconds(), cpu0 = CpuSeconds();
  RunBatch(args, out, err);
  const double one_wall = WallSeconds() - wall0, one_cpu = CpuSeconds() - cpu0;
  bool same = true;
  for (const auto& [name, text] : files) same = same && Slurp(folder / name) == text;

  std::printf(
      "prodshift: %d periods x %d units (2 inputs, 2 outputs), vrs input, "
      "--decomposition main,scale, pooled reference, panel and sample summaries\n",
      kPeriods, kUnits);
  std::printf("  --threads %s: wall %.2f s, CPU %.2f s (best of %d), exit code %d, %zu files\n",
              threads.c_str(), best_wall, best_cpu, kRepeats, code, files.size());
  std::printf("  --threads 1: wall %.2f s, CPU %.2f s\n", one_wall, one_cpu);
  std::printf("  files identical on 1 thread: %s\n", same ? "yes" : "NO");
  std::filesystem::current_path(std::filesystem::temp_directory_path());
  std::filesystem::remove_all(folder);
  return same ? 0 : 1;
}

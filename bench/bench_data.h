// Shared parts of the benchmarks: timers, generated Cobb-Douglas data and the comparison of
// one and two threads.
#pragma once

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

inline double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

inline double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Cobb-Douglas units: inputs uniform on [1, 10], frontier output volume x1^0.4 x2^0.4,
// exponential inefficiency (mean 0.25 in logs), each output a random share of the volume.
inline void WriteCobbDouglas(const std::string& file, int units, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::exponential_distribution<double> inefficiency(4.0);
  std::ofstream out(file);
  out.precision(17);
  out << "Cobb-Douglas\nunit,x1-,x2-,y1+,y2+\n";
  for (int r = 1; r <= units; ++r) {
    const double x1 = 1.0 + 9.0 * uniform(rng), x2 = 1.0 + 9.0 * uniform(rng);
    const double volume = std::exp(0.4 * std::log(x1) + 0.4 * std::log(x2) - inefficiency(rng));
    const double y1 = volume * (0.3 + uniform(rng)), y2 = volume * (0.3 + uniform(rng));
    out << "u" << r << ',' << x1 << ',' << x2 << ',' << y1 << ',' << y2 << '\n';
  }
}

// A panel of period files bench11.csv, bench12.csv, ... in `folder`: unit u's inputs drift a
// little from period to period; its outputs are a random split of the frontier volume
// prod x^(0.4) times 1.02^t, less exponential inefficiency; about 5% of the units are missing
// from each period.
inline void WritePanelPeriods(const std::filesystem::path& folder, int periods, int units) {
  std::mt19937 rng(20240901);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::exponential_distribution<double> inefficiency(4.0);
  std::vector<double> base(2 * static_cast<size_t>(units));
  for (double& v : base) v = 1.0 + 9.0 * uniform(rng);
  for (int t = 0; t < periods; ++t) {
    std::ofstream out(folder / ("bench" + std::to_string(11 + t) + ".csv"));
    out << "bench period " << t + 1 << "\nunit,x1-,x2-,y1+,y2+\n";
    for (int u = 0; u < units; ++u) {
      if (uniform(rng) < 0.05) continue;  // missing from this period
      const double x1 = base[2 * u] * (0.9 + 0.2 * uniform(rng));
      const double x2 = base[2 * u + 1] * (0.9 + 0.2 * uniform(rng));
      const double volume =
          std::pow(x1, 0.4) * std::pow(x2, 0.4) * std::pow(1.02, t) * std::exp(-inefficiency(rng));
      const double share = 0.2 + 0.6 * uniform(rng);
      char line[160];
      std::snprintf(line, sizeof line, "u%04d,%.10g,%.10g,%.10g,%.10g\n", u, x1, x2, share * volume,
                    (1 - share) * volume);
      out << line;
    }
  }
}

inline std::string Slurp(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The times of one run and the files it wrote (names in the current folder) that must not depend
// on the threads.
struct TTiming {
  double wall, cpu;
  std::vector<std::string> files;
};

// What the command line of a bench asks for: the thread counts to run (1 and 2 unless
// --threads N), a folder that keeps the files of every run (--keep DIR, each run in
// DIR/<units>u<threads>t), and the sizes (the numbers that follow).
struct TBenchOptions {
  std::vector<int> threads = {1, 2};
  std::filesystem::path keep;
  std::vector<int> sizes;
  bool ok = true;
};

inline TBenchOptions ParseBenchOptions(int argc, char** argv, std::vector<int> default_sizes) {
  TBenchOptions options;
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    if (arg == "--threads" && a + 1 < argc) {
      options.threads = {std::atoi(argv[++a])};
    } else if (arg == "--keep" && a + 1 < argc) {
      options.keep = std::filesystem::absolute(argv[++a]);
    } else if (!arg.empty() && arg.find_first_not_of("0123456789") == std::string::npos) {
      options.sizes.push_back(std::atoi(arg.c_str()));
    } else {
      options.ok = false;
    }
  }
  if (options.sizes.empty()) options.sizes = std::move(default_sizes);
  return options;
}

// Copies `files` from the current folder into `folder` (created).
inline void KeepFiles(const std::vector<std::string>& files, const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  for (const std::string& name : files)
    std::filesystem::copy_file(name, folder / name,
                               std::filesystem::copy_options::overwrite_existing);
}

// The CPU seconds of the whole process so far (all threads, user and system), printed last by
// every bench: the figure to compare.
inline void PrintProcessCpu() {
  std::printf("process CPU s: %.2f\n", CpuSeconds());
}

// Runs `once(data_file, threads)` for each number of units and each thread count of the command
// line (see TBenchOptions), on Cobb-Douglas data in a scratch folder named after `name`, and
// prints the times. With two thread counts it returns 0 when the files of both are the same for
// every size, saying so with `same`, otherwise 1 with `differ`.
template <typename Once>
int CompareThreadCounts(int argc, char** argv, std::vector<int> sizes, const std::string& name,
                        Once once, const char* same, const char* differ) {
  const TBenchOptions options = ParseBenchOptions(argc, argv, std::move(sizes));
  if (!options.ok) {
    std::fprintf(stderr, "usage: %s [--threads N] [--keep DIR] [units ...]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path home = std::filesystem::current_path();
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()));
  std::filesystem::create_directories(scratch);
  std::filesystem::current_path(scratch);
  std::printf("%7s %8s %10s %10s\n", "units", "threads", "wall s", "CPU s");
  bool all_same = true;
  for (int units : options.sizes) {
    WriteCobbDouglas("cd.csv", units, 20240 + static_cast<unsigned>(units));
    std::string first;
    for (size_t t = 0; t < options.threads.size(); ++t) {
      const int threads = options.threads[t];
      const TTiming timing = once("cd.csv", threads);
      std::printf("%7d %8d %10.2f %10.2f\n", units, threads, timing.wall, timing.cpu);
      std::fflush(stdout);
      std::string text;
      for (const std::string& file : timing.files) text += Slurp(file);
      if (t == 0)
        first = text;
      else if (text != first)
        all_same = false;
      if (!options.keep.empty())
        KeepFiles(timing.files, options.keep / (std::to_string(units) + "u" +
                                                std::to_string(threads) + "t"));
    }
  }
  std::filesystem::current_path(home);
  std::filesystem::remove_all(scratch);
  if (options.threads.size() > 1) std::printf("%s\n", all_same ? same : differ);
  PrintProcessCpu();
  return all_same ? 0 : 1;
}

// Shared parts of the effscope benchmarks: timers and generated Cobb-Douglas data.
#pragma once

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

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

inline std::string Slurp(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

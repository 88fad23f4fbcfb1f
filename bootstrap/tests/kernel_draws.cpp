// Prints what the reflected kernel smoother makes of scores read from standard input (one per
// line): its bandwidth, then the pseudo-efficiencies of `iterations` draws of `units` each, one
// per line. For the independent check in check_reflected_kernel.py.
// Use: kernel_draws rule|cv|H smoothing seed units iterations < scores
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "bootstrap/ReflectedKernel.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::cerr << "use: kernel_draws rule|cv|H smoothing seed units iterations < scores\n";
    return 2;
  }
  const std::string rule = argv[1];
  const TBandwidthRule choice = rule == "rule" ? TBandwidthRule::Rule
                                : rule == "cv" ? TBandwidthRule::CrossValidation
                                               : TBandwidthRule::Given;
  const double given = choice == TBandwidthRule::Given ? std::strtod(argv[1], nullptr) : 0.0;
  std::vector<double> scores;
  for (double e; std::cin >> e;) scores.push_back(e);
  TDoubleVector data(static_cast<int32_t>(scores.size()));
  for (size_t i = 0; i < scores.size(); ++i) data.SetE1(static_cast<int32_t>(i) + 1, scores[i]);
  const TReflectedKernel kernel(data, std::strtod(argv[2], nullptr), choice, given);
  TRandomGenerator random;
  random.Seed(static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)));
  const int32_t units = std::atoi(argv[4]);
  const int32_t iterations = std::atoi(argv[5]);
  std::cout.precision(17);
  std::cout << kernel.Bandwidth() << '\n';
  TDoubleVector drawn(units);
  for (int32_t k = 0; k < iterations; ++k) {
    kernel.DrawRandom(drawn, random);
    for (int32_t i = 1; i <= units; ++i) std::cout << drawn.E1(i) << '\n';
  }
  return 0;
}

// Shared fixture of the effscope tests: a fresh folder with a recording message port.
#pragma once

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bootstrap/BootForm.h"
#include "effscope/cli/RunBatch.h"
#include "effscope/core/maindea.h"
#include "test_support.h"

using EffscopeTest = ScratchFolderTest;

// A run of the command line in the scratch folder, keeping what it writes to standard output and
// error; the bootstrap settings a run leaves behind are reset after each test.
class EffscopeCliTest : public EffscopeTest {
 protected:
  void TearDown() override {
    BootParams = TBootParameters{};
    EffscopeTest::TearDown();
  }
  int Run(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    return RunBatch(args, out_, err_);
  }
  std::ostringstream out_, err_;
};

// Data drawn as in the second stage's model: output y = x^0.75 / delta with
// delta = 0.5 + 0.5 z + e >= 1, e normal (0, 1) truncated, z uniform on (0, 4).
inline std::string SimulatedData(int n, unsigned seed, bool constant_z = false) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> ux(6, 16), uz(0, 4);
  std::normal_distribution<double> e(0, 1);
  std::string text = "simulated\n,x-,y+,z,w\n";
  for (int i = 1; i <= n; ++i) {
    const double x = ux(gen), z = constant_z ? 2 : uz(gen);
    double delta;
    do delta = 0.5 + 0.5 * z + e(gen);
    while (delta < 1);
    char line[160];
    std::snprintf(line, sizeof line, "u%d,%.12g,%.12g,%.12g,%d\n", i, x, std::pow(x, 0.75) / delta,
                  z, i % 3);
    text += line;
  }
  return text;
}

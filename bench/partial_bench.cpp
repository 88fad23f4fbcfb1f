// Times the partial frontiers and the second stage of effscope.
//
// 1. Order-m (m = 25) and order-alpha (alpha = 0.95) scores of every unit against all units,
//    input orientation, Cobb-Douglas data with 2 inputs and 2 outputs, for 1000 and 10000 units
//    on 1 and 2 threads; then the same with the outlier view's eight values of m as well.
// 2. A whole effscope run with the second stage (vrs output-increasing, one environmental
//    variable, 2000 replications; sw2 with 100 first iterations) on 500 simulated units, on 1 and
//    2 threads, checking that the files of the two thread counts are identical.
//
// Usage: partial_bench [units ...]   (default: 1000 10000)

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_data.h"
#include "effscope/core/maindea.h"
#include "effsolve.h"
#include "models/PartialFrontier.h"

namespace {

void TimePartial(int units) {
  const std::string file = "partial_bench_" + std::to_string(units) + ".csv";
  WriteCobbDouglas(file, units, 7);
  TDataset data;
  data.ReadData(file);
  std::filesystem::remove(file);
  TLongVector fixed(4);
  for (const bool view : {false, true}) {
    std::vector<int32_t> ms = {25};
    if (view)
      for (int32_t m : OutlierOrders(units)) ms.push_back(m);
    for (int threads : {1, 2}) {
      const double wall0 = WallSeconds(), cpu0 = CpuSeconds();
      const TPartialScores s = PartialFrontierScores(data, data, 2, fixed, inp, ms, 0.95, threads);
      const double wall = WallSeconds() - wall0, cpu = CpuSeconds() - cpu0;
      double dominating = 0;
      for (int32_t d : s.Dominating) dominating += d;
      std::printf("order-m and order-alpha, %5d units, %zu value(s) of m, %d thread(s): "
                  "%.3f s wall, %.3f s CPU (mean %.0f units could replace a unit)\n",
                  units, ms.size(), threads, wall, cpu, dominating / units);
    }
  }
}

void WriteSimulated(const std::string& file, int units) {
  std::mt19937_64 gen(3);
  std::uniform_real_distribution<double> ux(6, 16), uz(0, 4);
  std::normal_distribution<double> e(0, 1);
  std::ofstream out(file);
  out.precision(17);
  out << "simulated\nunit,x-,y+,z\n";
  for (int i = 1; i <= units; ++i) {
    const double x = ux(gen), z = uz(gen);
    double delta;
    do delta = 0.5 + 0.5 * z + e(gen);
    while (delta < 1);
    out << "u" << i << ',' << x << ',' << std::pow(x, 0.75) / delta << ',' << z << '\n';
  }
}

void TimeSecondStage(int units) {
  const std::filesystem::path start = std::filesystem::current_path();
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "partial_bench";
  for (const TSecondStage stage : {TSecondStage::kSW1, TSecondStage::kSW2}) {
    std::vector<std::string> tables;
    for (int threads : {1, 2}) {
      std::filesystem::remove_all(folder);
      std::filesystem::create_directories(folder);
      std::filesystem::current_path(folder);
      WriteSimulated("sim.csv", units);
      TDeaProgram program;
      program.MainModel.OpenDataFile("sim.csv");
      program.MainModel.VarArray[2].Role = TRole::Environment;
      program.MainModel.SetDGP({outp, vrs});
      program.Settings.Include = {MeasureType::E2};
      program.Settings.SecondStage = stage;
      program.Run.Threads = threads;
      program.Run.Seed = 11;
      TBootstrapSettings boot;
      boot.Iterations = 2000;
      boot.Seed = 11;
      BootParamInit(boot);
      effsolve_set_threads(threads);
      const double wall0 = WallSeconds(), cpu0 = CpuSeconds();
      const TRunOutcome outcome = program.RunButtonClick();
      const double wall = WallSeconds() - wall0, cpu = CpuSeconds() - cpu0;
      if (outcome != TRunOutcome::kFinished || program.SecondStageResult.m() == 0) {
        std::fprintf(stderr, "the second stage did not finish\n");
        std::exit(1);
      }
      tables.push_back(Slurp(program.SecondStageFileName()));
      std::printf("second stage %s, %d units, 2000 replications%s, %d thread(s): %.2f s wall, "
                  "%.2f s CPU\n",
                  SecondStageName(stage).c_str(), units,
                  stage == TSecondStage::kSW2 ? " after 100 first iterations" : "", threads, wall,
                  cpu);
      std::filesystem::current_path(start);
    }
    std::printf("%s\n", tables[0] == tables[1] ? "second-stage files identical on 1 and 2 threads"
                                               : "SECOND-STAGE FILES DIFFER between 1 and 2 threads");
  }
  std::filesystem::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int a = 1; a < argc; ++a) sizes.push_back(std::atoi(argv[a]));
  if (sizes.empty()) sizes = {1000, 10000};
  for (int units : sizes) TimePartial(units);
  TimeSecondStage(500);
  PrintProcessCpu();
  return 0;
}

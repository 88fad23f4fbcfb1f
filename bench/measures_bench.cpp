// Times each measure of effscope as a whole run (Pareto screening, the measure's programmes, the
// results file and the summary) on Cobb-Douglas data with 2 inputs and 2 outputs, under vrs, crs
// and ndrs, on every core. The revenue measure takes output prices drawn once per unit; SBM solves
// two programmes per unit (the non-oriented measure and its input-oriented column).
//
// Usage: measures_bench [units]   (default 2000)

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_data.h"
#include "effscope/core/maindea.h"

namespace {

struct TMeasureRun {
  const char* label;
  TMeasureSet measures;
  TDirectionChoice direction = TDirectionChoice::kBoth;
};

void WriteOutputPrices(const std::string& file, int units) {
  std::mt19937 rng(777);
  std::uniform_real_distribution<double> uniform(0.5, 2.0);
  std::ofstream out(file);
  out.precision(17);
  out << "Output prices\nunit,y1+,y2+\n";
  for (int r = 1; r <= units; ++r)
    out << "u" << r << ',' << uniform(rng) << ',' << uniform(rng) << '\n';
}

double RunOnce(const std::string& data, const std::string& prices, const TMeasureRun& run,
               TStype scale) {
  TDeaProgram program;
  program.MainModel.OpenDataFile(data);
  program.OpenOutputPriceFile(prices);
  program.MainModel.SetDGP({inp, scale});
  program.Settings.Include = run.measures;
  program.Settings.Direction = run.direction;
  program.Run.Threads = 0;
  const double wall0 = WallSeconds();
  if (program.RunButtonClick() != TRunOutcome::kFinished) {
    std::fprintf(stderr, "the run did not finish\n");
    std::exit(1);
  }
  return WallSeconds() - wall0;
}

}  // namespace

int main(int argc, char** argv) {
  const int units = argc > 1 ? std::atoi(argv[1]) : 2000;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("measures_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
  WriteCobbDouglas("bench.csv", units, 20240917);
  WriteOutputPrices("prices.csv", units);
  using M = MeasureType;
  const std::vector<TMeasureRun> runs = {{"E1 radial input", {M::E1}},
                                         {"G graph", {M::G}},
                                         {"D directional (both)", {M::D}},
                                         {"ER revenue", {M::ER}},
                                         {"SBM (and SBM in)", {M::SBM}}};
  std::printf("%d units, 2 inputs 2 outputs, whole effscope runs, wall seconds\n", units);
  std::printf("%-22s %8s %8s %8s\n", "measure", "vrs", "crs", "ndrs");
  for (const TMeasureRun& run : runs) {
    std::printf("%-22s", run.label);
    for (TStype scale : {vrs, crs, ndrs})
      std::printf(" %8.2f", RunOnce("bench.csv", "prices.csv", run, scale));
    std::printf("\n");
    std::fflush(stdout);
  }
  std::filesystem::current_path(folder.parent_path());
  std::filesystem::remove_all(folder);
  return 0;
}

// Times each measure of effscope as a whole run (Pareto screening, the measure's programmes, the
// results file and the summary) on Cobb-Douglas data with 2 inputs and 2 outputs, under vrs, crs
// and ndrs, on every core. The revenue measure takes output prices drawn once per unit; SBM solves
// two programmes per unit (the non-oriented measure and its input-oriented column). Profit
// takes input prices too: drawn once per unit (under crs and ndrs some unit then makes a
// profit, and the run is refused at its data check, which is what is timed there), and raised
// for each unit until no unit makes a profit at its prices (all three scale types bounded).
//
// Usage: measures_bench [units]   (default 2000)

#include <algorithm>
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
  const char* input_prices = "";
};

// Input prices per unit drawn from (0.05, 0.2) or, with `unprofitable`, from (0.5, 2) and raised
// so that every unit of `data` makes a loss at them with the output prices of `output_prices`.
void WriteInputPrices(const std::string& file, const std::string& data,
                      const std::string& output_prices, bool unprofitable) {
  TDataset units, p;
  units.ReadData(data);
  p.ReadData(output_prices);
  std::mt19937 rng(778);
  std::uniform_real_distribution<double> uniform(0.05, 0.2);
  std::ofstream out(file);
  out.precision(17);
  out << "Input prices\nunit,x1-,x2-\n";
  for (int32_t o = 1; o <= units.m(); ++o) {
    double w1 = uniform(rng), w2 = uniform(rng);
    if (unprofitable) {
      double factor = 10.0;
      for (int32_t r = 1; r <= units.m(); ++r) {
        const double revenue = p.E(o, 1) * units.E(r, 3) + p.E(o, 2) * units.E(r, 4);
        factor = std::max(factor, 1.25 * revenue / (w1 * units.E(r, 1) + w2 * units.E(r, 2)));
      }
      w1 *= factor;
      w2 *= factor;
    }
    out << units.CaseNames[o - 1] << ',' << w1 << ',' << w2 << '\n';
  }
}

void WriteOutputPrices(const std::string& file, int units) {
  std::mt19937 rng(777);
  std::uniform_real_distribution<double> uniform(0.5, 2.0);
  std::ofstream out(file);
  out.precision(17);
  out << "Output prices\nunit,y1+,y2+\n";
  for (int r = 1; r <= units; ++r)
    out << "u" << r << ',' << uniform(rng) << ',' << uniform(rng) << '\n';
}

// The wall seconds of the run; negative when its data check refused it.
double RunOnce(const std::string& data, const std::string& prices, const TMeasureRun& run,
               TStype scale) {
  TDeaProgram program;
  program.MainModel.OpenDataFile(data);
  program.OpenOutputPriceFile(prices);
  if (*run.input_prices != '\0') program.OpenPriceFile(run.input_prices);
  program.MainModel.SetDGP({inp, scale});
  program.Settings.Include = run.measures;
  program.Settings.Direction = run.direction;
  program.Run.Threads = 0;
  const double wall0 = WallSeconds();
  const TRunOutcome outcome = program.RunButtonClick();
  const double wall = WallSeconds() - wall0;
  if (outcome == TRunOutcome::kChecksFailed && run.measures.count(MeasureType::EP) > 0)
    return -wall;
  if (outcome != TRunOutcome::kFinished) {
    std::fprintf(stderr, "the run did not finish\n");
    std::exit(1);
  }
  return wall;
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
  WriteInputPrices("input_prices.csv", "bench.csv", "prices.csv", false);
  WriteInputPrices("loss_prices.csv", "bench.csv", "prices.csv", true);
  using M = MeasureType;
  const std::vector<TMeasureRun> runs = {
      {"E1 radial input", {M::E1}},
      {"G graph", {M::G}},
      {"D directional (both)", {M::D}},
      {"ER revenue", {M::ER}},
      {"SBM (and SBM in)", {M::SBM}},
      {"EP profit", {M::EP}, TDirectionChoice::kBoth, "input_prices.csv"},
      {"EP profit, all losses", {M::EP}, TDirectionChoice::kBoth, "loss_prices.csv"}};
  std::printf("%d units, 2 inputs 2 outputs, whole effscope runs, wall seconds\n", units);
  std::printf("%-22s %8s %8s %8s   (r: refused by the data check)\n", "measure", "vrs", "crs",
              "ndrs");
  for (const TMeasureRun& run : runs) {
    std::printf("%-22s", run.label);
    for (TStype scale : {vrs, crs, ndrs}) {
      const double wall = RunOnce("bench.csv", "prices.csv", run, scale);
      if (wall >= 0)
        std::printf(" %8.2f", wall);
      else
        std::printf(" %6.2f r", -wall);
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  std::filesystem::current_path(folder.parent_path());
  std::filesystem::remove_all(folder);
  return 0;
}

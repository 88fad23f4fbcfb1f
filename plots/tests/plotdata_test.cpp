// The figures against hand-worked cases and against the programs' own numbers.
#include "plots/PlotData.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "bootstrap/BootForm.h"
#include "bootstrap/bootreport.h"

namespace {

// The frontiers of five units worked by hand: (2,1) (3,3) (5,4) (4,2) (6,4).
TEST(PlotData, FrontiersOfOneInputOneOutput) {
  const TFrontierFigure f =
      MakeFrontier("x", "y", {"a", "b", "c", "d", "e"}, {2, 3, 5, 4, 6}, {1, 3, 4, 2, 4});
  ASSERT_EQ(f.units.size(), 5u);
  // FDH: up at 2 to 1, along to 3, up to 3, along to 5, up to 4, then level; (4,2) and (6,4)
  // are dominated.
  const std::vector<std::pair<double, double>> fdh = {{2, 0}, {2, 1}, {3, 1}, {3, 3},
                                                      {5, 3}, {5, 4}, {6.6, 4}};
  ASSERT_EQ(f.fdh.size(), fdh.size());
  for (size_t k = 0; k < fdh.size(); ++k) {
    EXPECT_DOUBLE_EQ(f.fdh[k].x, fdh[k].first) << k;
    EXPECT_DOUBLE_EQ(f.fdh[k].y, fdh[k].second) << k;
  }
  // VRS: the concave hull (2,1) (3,3) (5,4); (4,2) lies inside it.
  ASSERT_EQ(f.vrs.size(), 5u);
  EXPECT_DOUBLE_EQ(f.vrs[1].x, 2);
  EXPECT_DOUBLE_EQ(f.vrs[2].x, 3);
  EXPECT_DOUBLE_EQ(f.vrs[3].x, 5);
  // CRS: the ray of the best ratio, unit b's 3/3 = 1.
  ASSERT_EQ(f.crs.size(), 2u);
  EXPECT_DOUBLE_EQ(f.crs[1].y / f.crs[1].x, 1.0);
  // A unit on a chord between hull points is not a vertex: (4, 3.5) lies on (3,3)-(5,4).
  const TFrontierFigure g = MakeFrontier("x", "y", {}, {3, 4, 5}, {3, 3.5, 4});
  EXPECT_EQ(g.vrs.size(), 4u);
}

TEST(PlotData, KsDistanceOfTheShippedScoresIsEffcomparesD) {
  // effcompare's table of examples/scores.csv gives D = 4/22 for E1vrs against E1crs.
  const std::vector<TFigure> figures = EffcompareFigures(EXAMPLES_DIR "/scores.csv");
  ASSERT_EQ(figures.size(), 1u);
  const TEcdfFigure& f = *figures[0].ecdf;
  EXPECT_EQ(f.x_name, "E1vrs");
  EXPECT_EQ(f.y_name, "E1crs");
  EXPECT_NEAR(f.distance, 0.181818181818182, 1e-12);
  EXPECT_NEAR(std::fabs(f.fx_at - f.fy_at), f.distance, 1e-15);
  EXPECT_DOUBLE_EQ(Ecdf(f.x, f.at), f.fx_at);
}

TEST(PlotData, DensityReflectedAtOneOnlyForBoundedScores) {
  const std::vector<double> scores = {0.55, 0.62, 0.7, 0.74, 0.8, 0.85, 0.9, 0.95, 1, 1, 1};
  const TDistributionFigure bounded = MakeDistribution("E1", scores, true);
  EXPECT_DOUBLE_EQ(bounded.curve_x.back(), 1.0);
  // The folded density integrates to about 1 below 1 (the grid starts a little below the data).
  double area = 0;
  for (size_t k = 1; k < bounded.curve_x.size(); ++k)
    area += 0.5 * (bounded.curve_density[k] + bounded.curve_density[k - 1]) *
            (bounded.curve_x[k] - bounded.curve_x[k - 1]);
  EXPECT_NEAR(area, 1.0, 0.05);
  // Reflection puts mass at 1: the density there is not the half-kernel edge of an unreflected
  // estimate.
  const TDistributionFigure free = MakeDistribution("Lambda", scores, false);
  EXPECT_GT(free.curve_x.back(), 1.0);
  double histogram_area = 0;
  for (size_t b = 0; b < free.bin_density.size(); ++b)
    histogram_area += free.bin_density[b] * (free.bin_edges[b + 1] - free.bin_edges[b]);
  EXPECT_NEAR(histogram_area, 1.0, 1e-12);
  // Missing and infinite values stay out.
  EXPECT_EQ(MakeDistribution("Eps1", {1.0, NAN, INFINITY, 2.0}, false).values.size(), 2u);
}

TEST(PlotData, IntervalsSortedByEstimateWithoutSummaryRows) {
  TResultTable table;
  table.columns = {"Estimate", "CorrEst", "Lo0.025", "Up0.025"};
  table.rows = {"b", "a", "AU", "c", "Count", "Mean"};
  table.values = {{0.9, 0.8, 0.7, 0.95}, {0.6, 0.5, 0.4, 0.62}, {0.7, 0.6, 0.5, 0.8},
                  {NAN, NAN, NAN, NAN}, {3, 3, 3, 3},        {0.75, 0.7, 0.6, 0.8}};
  const TIntervalFigure f = MakeIntervals("E1", table);
  ASSERT_EQ(f.rows.size(), 2u);
  EXPECT_EQ(f.rows[0].unit, "a");
  EXPECT_EQ(f.rows[1].unit, "b");
  EXPECT_DOUBLE_EQ(f.rows[1].low, 0.7);
}

// The model test's S2: CorrEst is the bootstrap mean under H0, and the test's statistic is the
// Mean row after the units (a unit named "Mean" is a unit).
TEST(PlotData, S2IntervalsWithTheMeanRowAsTheStatistic) {
  TResultTable table;
  table.columns = {"Estimate", "CorrEst", "Lo0.025", "Up0.025"};
  table.rows = {"Mean", "b", "Count", "SD", "Mean", "Median"};
  table.values = {{0.9, 0.95, 0.85, 1}, {0.8, 0.9, 0.7, 0.97},   {2, 2, 2, 2},
                  {0.1, 0.1, 0.1, 0.1}, {0.85, 0.92, 0.8, 0.95}, {0.85, 0.9, 0.8, 0.95}};
  const TIntervalFigure f = MakeS2Intervals(table);
  ASSERT_EQ(f.rows.size(), 2u);
  EXPECT_EQ(f.rows[1].unit, "Mean");
  EXPECT_EQ(f.corrected_label, "Bootstrap mean under H0");
  ASSERT_TRUE(f.statistic.has_value());
  EXPECT_EQ(f.statistic->label, "Mean S2");
  EXPECT_DOUBLE_EQ(f.statistic->estimate, 0.85);
  EXPECT_DOUBLE_EQ(f.statistic->low, 0.8);
  EXPECT_DOUBLE_EQ(f.statistic->high, 0.95);
  EXPECT_FALSE(MakeIntervals("E1", table).statistic.has_value());
  EXPECT_EQ(MakeIntervals("E1", table).corrected_label, "Bias-corrected");
}

TEST(PlotData, EveryUnitNamedUpToSixtyUnits) {
  const std::pair<size_t, size_t> cases[] = {{1, 1},   {60, 1},  {61, 2},
                                             {120, 2}, {121, 3}, {10000, 167}};
  for (const auto& [units, step] : cases) {
    EXPECT_EQ(NamedUnitStep(units), step) << units;
    EXPECT_LE((units + step - 1) / step, kNamedUnits) << units;
  }
}

// What the results pane shows of a file: the summary's units by the measures chosen (the
// columns of zeros left out) with its descriptive rows, an index file's units by its columns,
// the comparison table by its statistics, and any other file's rows as they stand.
TEST(PlotData, PreviewTablesOfTheResultFiles) {
  const TCsvRows summary = {{"hospitals Summary vrs inputsaving results.csv"},
                            {"DGP ScaleType: ", "vrs"},
                            {"Inputs: ", "x-", ""},
                            {"", "E1", "E2", "E3", "Lambda"},
                            {"a", "0.5", "0", "0.4", "1.2"},
                            {"b", "1", "0", "", "0.8"},
                            {"AU", "0.75", "0", "0.7", "1"},
                            {""},
                            {"Mean", "0.75", "0", "0.55", "1"},
                            {"SD", "0.2", "0", "0.1", "0.2"},
                            {""},
                            {"hospitals E1 Bootstrap ...", ""}};
  TPreviewTable t = MakePreviewTable(summary);
  EXPECT_EQ(t.columns, (std::vector<std::string>{"E1", "E3", "Lambda"}));
  EXPECT_EQ(t.rows, (std::vector<std::string>{"a", "b", "AU", "Mean", "SD"}));
  EXPECT_EQ(t.cells[1], (std::vector<std::string>{"1", "", "0.8"}));
  EXPECT_EQ(t.description, "2 units and 1 average unit by 3 measures");

  const TCsvRows index = {
      {"farms M"}, {"", "M_Pool_19_20", "M_Pool_20_21"}, {"F01", "1.1", ""}, {"SAU", "1", "0.9"}};
  t = MakePreviewTable(index);
  EXPECT_EQ(t.columns, (std::vector<std::string>{"M_Pool_19_20", "M_Pool_20_21"}));
  EXPECT_EQ(t.rows, (std::vector<std::string>{"F01", "SAU"}));
  EXPECT_EQ(t.description, "1 unit and 1 average unit by 2 columns");

  const TCsvRows comparison = {{"effcompare - scores -  N = 22"}, {"H0", "HAlt", "DiffE", "FH"},
                               {"Critical", "0.90", " ", "1.7"},  {"adj/d.f.", " ", " ", "22,22"},
                               {"A", "B", "-0.01", "0.8"},        {"A", "C", "0.02", "1.1"}};
  t = MakePreviewTable(comparison);
  EXPECT_EQ(t.columns, (std::vector<std::string>{"HAlt", "DiffE", "FH"}));
  EXPECT_EQ(t.rows, (std::vector<std::string>{"Critical", "adj/d.f.", "A", "A"}));
  EXPECT_EQ(t.cells[1][2], "22,22");
  EXPECT_EQ(t.description, "2 pairs of score columns");

  // The second stage's table: its parameters by its columns, after the settings lines and a
  // title that holds commas.
  const TCsvRows second = {{"x Second stage.csv"},
                           {"Algorithm: ", "sw1"},
                           {""},
                           {"Truncated regression", " bootstrap"},
                           {"", "Estimate", "Mean", "N"},
                           {"constant", "1", "1.1", "10"},
                           {"sigma", "0.2", "0.3", "10"}};
  t = MakePreviewTable(second);
  EXPECT_EQ(t.rows, (std::vector<std::string>{"constant", "sigma"}));
  EXPECT_EQ(t.description, "2 parameters by 3 columns");

  const TCsvRows record = {{"setting", "value"}, {"seed", "7"}};
  t = MakePreviewTable(record);
  EXPECT_TRUE(t.columns.empty());
  EXPECT_EQ(t.cells, record);
}

// The order-m outlier view from its file's two tables.
TEST(PlotData, OutlierFigure) {
  const TCsvRows rows = {{"x Order-m outliers.csv"},
                         {"Units scored: ", "3"},
                         {""},
                         {"Share of the units beyond the order-m frontier (score above 1)"},
                         {"", "m", "Units beyond", "Share beyond"},
                         {"m=1", "1", "3", "1"},
                         {"m=2", "2", "1", "0.333333333333333"},
                         {""},
                         {"Units beyond the frontier at m = 2", " with their order-m scores"},
                         {"", "m=1", "m=2"},
                         {"b", "1.5", "1.2"}};
  const std::optional<TOutlierFigure> f = MakeOutlierFigure(rows);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->ms, (std::vector<int>{1, 2}));
  EXPECT_EQ(f->beyond, (std::vector<int>{3, 1}));
  EXPECT_NEAR(f->share[1], 1.0 / 3, 1e-12);
  EXPECT_EQ(f->staying, (std::vector<std::string>{"b"}));
  EXPECT_FALSE(MakeOutlierFigure({{"no table"}}).has_value());
}

// The Malmquist figure from the shipped farm panel's index files, with an interval only where a
// bootstrap report of the pair exists (written here through the report class the bootstrap uses).
TEST(PlotData, MalmquistGeometricMeansAndBootstrapIntervals) {
  namespace fs = std::filesystem;
  const fs::path folder =
      fs::temp_directory_path() / ("plots_malmquist_test_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string index = (folder / "farms M Panel vrs inputsaving Annual Pooled.csv").string();
  {
    std::ofstream out(index);
    out << "farms M\n,M_Pool_19_19,M_Pool_19_20,M_Pool_20_19,M_Pool_20_20\n"
        << "F01,1,2,0.5,1\nF02,1,0.5,2,1\nF03,1,4,0.25,1\nSAU,1,9,0.1,1\n";
  }
  std::vector<TFigure> figures = ProdshiftFigures(folder.string(), {index});
  ASSERT_EQ(figures.size(), 1u);
  const TMalmquistFigure* f = &*figures[0].malmquist;
  ASSERT_EQ(f->pairs, std::vector<std::string>{"19-20"});
  ASSERT_EQ(f->components.size(), 1u);
  // The geometric mean of 2, 0.5 and 4 (the average unit SAU left out) is 4^(1/3).
  EXPECT_NEAR(f->components[0].geomean[0], std::cbrt(4.0), 1e-12);
  EXPECT_FALSE(f->has_intervals);
  EXPECT_TRUE(std::isnan(f->components[0].low[0]));

  TBootParameters params;
  params.Iterations = 20;
  TBootReport report(3, 0, params, TNameList{"F01", "F02", "F03"}, TNameList{}, TLongVector(),
                     "", "P M_Pool_19_20");
  const double estimates[] = {2, 0.5, 4};
  for (int32_t i = 1; i <= 3; ++i) {
    report.PutValue(0, i, estimates[i - 1]);
    for (int32_t k = 1; k <= 20; ++k) report.PutValue(k, i, estimates[i - 1] * (0.9 + 0.01 * k));
  }
  // The report writes into the current folder, as in a run.
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  report.Write();
  fs::current_path(previous);
  figures = ProdshiftFigures(folder.string(), {index});
  f = &*figures[0].malmquist;
  EXPECT_TRUE(f->has_intervals);
  const double low = f->components[0].low[0], high = f->components[0].high[0];
  EXPECT_LT(low, high);
  EXPECT_TRUE(std::isfinite(low) && std::isfinite(high));
  // The report's GeoMean row is read: its interval surrounds the bootstrap's spread of the mean.
  report.CalcBootDescriptives();
  const int geomean_row = 3 + 5;  // units, then Count, SD, Mean, Median, GeoMean
  EXPECT_NEAR(low, static_cast<double>(report.E(geomean_row, 7)), 1e-12);

  // The scale-change family: its heading carries the base label, its report with or without it.
  const std::string scale = (folder / "farms MS Panel vrs inputsaving Annual Pooled.csv").string();
  {
    std::ofstream out(scale);
    out << "farms MS\n,MS_Pool_19_19,MS_Pool_19_20,MS_Pool_20_19,MS_Pool_20_20\n"
        << "F01,1,2,0.5,1\nF02,1,0.5,2,1\nF03,1,4,0.25,1\n";
  }
  for (const char* name : {"P MS_19_20 Boot.csv", "P MS_Pool_19_20 Boot.csv"}) {
    fs::copy_file(folder / "P M_Pool_19_20 Boot.csv", folder / name);
    figures = ProdshiftFigures(folder.string(), {index, scale});
    ASSERT_EQ(figures[0].malmquist->components.size(), 2u) << name;
    const auto& ms = figures[0].malmquist->components[1];
    EXPECT_EQ(ms.family, "MS");
    EXPECT_DOUBLE_EQ(ms.low[0], low) << name;
    fs::remove(folder / name);
  }
  figures = ProdshiftFigures(folder.string(), {index, scale});
  EXPECT_TRUE(std::isnan(figures[0].malmquist->components[1].low[0]));
  fs::remove_all(folder);
}

}  // namespace

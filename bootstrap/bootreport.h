// The bootstrap report: the store of one bootstrapped quantity (an efficiency measure, a test
// statistic, an index) with its estimates on the observed data and its value in every bootstrap
// iteration, and the table of bias-corrected estimates, standard errors, percentile intervals and
// mean squared errors built from them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bootstrap/BootForm.h"
#include "dmatrix/Dmatrix.h"

// The report is itself the result table: one row per unit and average unit, seven summary rows
// ("Count", "SD", "Mean", "Median", "GeoMean", "Min", "Max") and one "GroupMean_" row per group;
// the 21 columns of kBootColumnNames. The summary rows are bootstrapped like units: in every
// iteration they are recomputed from that iteration's unit values.
//
// With Adjust (bias correction), for a row with estimate E and bootstrap values B of mean m,
// sample variance v and percentiles P(q):
//   Bias d = m - E, CorrEst = E - d, StErrCorrEst = sd(B),
//   Lo<a> = 2E - P(1 - a), Median = 2E - P(0.5), Up<a> = 2E - P(a),
//   MSE_CorrEst = 4v, MSE_Est = v + d^2, Dif = 3v - d^2.
// Without Adjust the plain bootstrap distribution is reported:
//   d = E - m, CorrEst = E - d = m, Lo<a> = P(a), Median = P(0.5), Up<a> = P(1 - a),
//   MSE_CorrEst = 4v, MSE_Est and Dif missing.
// Missing values (NaN) are left out of the summaries and of each row's bootstrap distribution: a
// row's statistics are taken over the iterations that gave it a value, and its last column N
// counts them. A row with a value in fewer than half of the iterations has too few for its
// statistics: only its Estimate and N are given, the other columns are missing. (A pseudo
// programme that is infeasible, because the unit lies outside that iteration's technology, is a
// normal outcome of a bootstrap and leaves such a gap.)
class TBootReport : public TDataset {
 public:
  static constexpr int32_t kColumns = 21;
  static constexpr int32_t kSummaryRows = 7;
  static constexpr std::array<const char*, kColumns> kBootColumnNames = {
      "Estimate", "CorrEst", "Bias",    "StErrCorrEst", "Lo0.005", "Lo0.01", "Lo0.025",
      "Lo0.05",   "Lo0.1",   "Lo0.25",  "Median",       "Up0.25",  "Up0.1",  "Up0.05",
      "Up0.025",  "Up0.01",  "Up0.005", "MSE_CorrEst",  "MSE_Est", "Dif",    "N"};
  // The column of N, the number of iterations that gave the row a value.
  static constexpr int32_t kCountColumn = 21;
  static constexpr std::array<const char*, kSummaryRows> kSummaryRowNames = {
      "Count", "SD", "Mean", "Median", "GeoMean", "Min", "Max"};

  // An empty report (no rows, no iterations); InitSize gives it its shape.
  TBootReport() = default;
  // As InitSize.
  TBootReport(int32_t n_obs, int32_t n_AU, const TBootParameters& params,
              const TNameList& RepCasenames, const TNameList& RepGroups, const TLongVector& Grouper,
              const std::string& reportfile, const std::string& shortname);
  const char* ClassName() const override { return "TBootReport"; }

  // Shapes the report for n_obs units and n_AU average units: RepCasenames names them and must
  // hold exactly n_obs + n_AU names; RepGroups are the group labels and Grouper holds each unit's
  // group number, one per unit, at most n_obs entries (taken only when there is at least one
  // group). Takes FullBootReport and Iterations
  // from `params` (a copy: later changes of the settings do not reach the report), sets Adjust,
  // and zeroes the estimates and the Iterations x rows bootstrap values (none when Iterations
  // <= 0). The title is reportfile + shortname + " Bootstrap estimates with <Iterations>
  // iterations"; shortname is the base of the file names.
  void InitSize(int32_t n_obs, int32_t n_AU, const TBootParameters& params,
                const TNameList& RepCasenames, const TNameList& RepGroups,
                const TLongVector& Grouper, const std::string& reportfile,
                const std::string& shortname);

  // iter = 0 stores the estimate on the observed data of row i; iter = 1..Iterations stores row
  // i's value in that iteration, rounded to single precision. Callers fill the unit and
  // average-unit rows; the summary rows are computed. An index outside the report is a
  // programming error and ends the program.
  void PutValue(int32_t iter, int32_t i, double V);
  // The value PutValue stored (or CalcBootDescriptives computed, for the summary rows).
  double GetValue(int32_t iter, int32_t i) const;

  // Fills the summary rows of the estimates and of every iteration, then all 21 columns of every
  // row; the iterations, and then the rows, are shared over Threads threads (each iteration's and
  // each row's values come out the same on any number).
  void CalcBootDescriptives();

  // A row whose bootstrap values are missing in some iterations: its row (one-based) and the
  // number of iterations that gave it a value.
  struct TRowGap {
    int32_t row;
    int32_t values;
  };
  // After CalcBootDescriptives: the rows with an estimate (a value on the observed data) that lack
  // a value in some iteration, in row order.
  std::vector<TRowGap> RowsWithGaps() const;
  // A row with `values` of `iterations` values has too few for its statistics (fewer than half).
  static bool TooFewValues(int32_t values, int32_t iterations) { return 2 * values < iterations; }
  // CalcBootDescriptives, then the table to FileName + " Boot.csv" and, with FullBootReport, the
  // per-iteration file (WriteFull). Returns the name of the table file. Raises EInOutError when a
  // file cannot be written.
  std::string Write();
  // As Write, without computing the columns again: for a report whose CalcBootDescriptives has
  // run (reports can be summarised side by side, then written one after the other).
  std::string WriteCalculated();
  // The per-iteration file FileName + " FullBootest.csv" (split into numbered files beyond 16383
  // columns): one row "iter1", "iter2", ... per iteration, one column per report row, an empty
  // title and the descriptive rows. Call it after CalcBootDescriptives so that the summary
  // columns are filled. Returns the names of the files written (FullFileNames).
  std::vector<std::string> WriteFull() const;
  // The files Write writes (the table, then with FullBootReport the per-iteration files), and
  // the per-iteration files alone.
  std::vector<std::string> FileNames() const;
  std::vector<std::string> FullFileNames() const;
  // Writes an empty line to F, runs CalcBootDescriptives and appends the table to F.
  void Append(TTextWriter& F);

  // Also write the per-iteration file.
  bool FullBootReport = false;
  // Bias-correct (true after InitSize) or report the plain bootstrap distribution.
  bool Adjust = true;
  // With Adjust, take bias, corrected estimate and interval of the score rows (units, average
  // units, the location summaries and group means; not "Count" and "SD") on the distance scale
  // D = 1/E, then turn them back: with D's bootstrap values D* and D = 1/E,
  //   CorrEst = 1 / (2D - mean(D*)), Bias = E - CorrEst,
  //   Lo<a> = 1 / (2D - P_D*(a)), Median = 1 / (2D - P_D*(0.5)), Up<a> = 1 / (2D - P_D*(1 - a)),
  // and StErrCorrEst, MSE_CorrEst, MSE_Est and Dif from the scores' variance and this Bias. A
  // value whose distance is at or below 0 is missing; so are the statistics of a row with a
  // score at or below 0.
  bool Reciprocal = false;
  // Threads CalcBootDescriptives may use (0 = one per core).
  int32_t Threads = 1;

  // Keeps only the first `completed` iterations (0 <= completed <= Iterations), for a bootstrap
  // stopped early; with `cancelled` the title then reads "... with <completed> iterations
  // (cancelled)".
  void KeepIterations(int32_t completed, bool cancelled);

  int32_t Iterations() const { return fIterations; }
  // The estimates on the observed data, one per row.
  const TDoubleVector& Est() const { return fEst; }
  // The bootstrap values: iteration k, row i at BootEst()[k - 1][i - 1].
  const std::vector<std::vector<float>>& BootEst() const { return fBootEst; }
  // Iteration k's values, one per row (1 <= k <= Iterations): the unit of what ranks that share
  // the iterations send to rank 0.
  const std::vector<float>& IterationValues(int32_t k) const;
  std::vector<float>& IterationValues(int32_t k);

 protected:
  std::unique_ptr<TArray> Clone() const override { return std::make_unique<TBootReport>(*this); }

 private:
  // Ends the program when (iter, i) is outside the report.
  void CheckValueIndex(int32_t iter, int32_t i) const;
  // The summary rows of one set of unit values (rows 1..mNet of the estimates or of one
  // iteration), in row order: the seven statistics of the valid values, then one mean per group.
  std::vector<long double> UnitSummaries(const TDoubleVector& units) const;
  // Row i's 21 columns from its estimate and its bootstrap values.
  void CalcRowColumns(int32_t i);

  int32_t fIterations = 0;
  // The title without its iteration count.
  std::string fTitleStem;
  TDoubleVector fEst;
  std::vector<std::vector<float>> fBootEst;
};

// After the reports' CalcBootDescriptives: warns through ShowWarning of their rows that lack a
// bootstrap value in some iterations (each report with the label that names it in the warning,
// such as the measure "E2" or the short name "P M_Pool_2019_2020"): one warning for the rows left
// without statistics (a value in fewer than half of the iterations), one for the rows whose
// statistics use fewer iterations than all. Each names at most 20 rows with their N and counts
// the rest. Returns the number of rows with gaps.
int64_t WarnBootGaps(const std::vector<std::pair<std::string, const TBootReport*>>& reports);

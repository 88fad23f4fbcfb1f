#include "bootstrap/bootreport.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <span>
#include <thread>
#include <vector>

namespace {

// The percentile levels of the 13 interval columns, ascending.
constexpr std::array<long double, 13> kLevels = {0.005L, 0.01L, 0.025L, 0.05L,  0.1L,  0.25L, 0.5L,
                                                 0.75L,  0.9L,  0.95L,  0.975L, 0.99L, 0.995L};
// The first interval column (one-based) and the columns after the intervals.
// The level of the median.
constexpr std::array<long double, 1> kMedianLevel = {0.5L};
constexpr int32_t kFirstIntervalColumn = 5;
constexpr int32_t kMseCorrEstColumn = 18;
constexpr int32_t kMseEstColumn = 19;
constexpr int32_t kDifColumn = 20;

const double kMissing = std::numeric_limits<double>::quiet_NaN();

// The one-based ranks, in the ascending order of a series of L > 0 values, that
// TNumericArray::Percentile reads for perc in [0, 1]: one rank, or two whose mean it takes.
int32_t PercentileRanks(long double perc, int64_t L, int64_t ranks[2]) {
  const long double a = perc * static_cast<long double>(L);
  const long double whole = std::trunc(a);
  const int64_t b = static_cast<int64_t>(whole);
  if (a != whole) {
    ranks[0] = b + 1;
    return 1;
  }
  if (perc <= 0 || perc >= 1) {
    ranks[0] = perc <= 0 ? 1 : L;
    return 1;
  }
  ranks[0] = b;
  ranks[1] = b + 1;
  return 2;
}

// Puts the values that belong at the zero-based `positions` (ascending, within [lo, hi)) of the
// sorted range there, by nested selections instead of a whole sort. A range holding many of the
// positions for its length is sorted: selection gains nothing there.
void SelectPositions(double* values, int64_t lo, int64_t hi, const int64_t* first,
                     const int64_t* last) {
  while (first != last && hi - lo > 1) {
    if (hi - lo <= 16 * (last - first)) {
      std::sort(values + lo, values + hi);
      return;
    }
    const int64_t* middle = first + (last - first) / 2;
    std::nth_element(values + lo, values + *middle, values + hi);
    // Below the middle position are the smaller values, above it the larger ones.
    SelectPositions(values, lo, *middle, first, middle);
    lo = *middle + 1;
    first = middle + 1;
  }
}

// Sorts `values` ascending when every one of them is a single-precision number (as the stored
// bootstrap values are) and none is missing: a radix sort on the singles' bits, four counting
// passes of 8 bits, several times faster than a comparison sort. The order is the numeric one (a
// negative single's bits are inverted, a positive one's sign bit set), so the result is what
// std::sort gives. Returns false, with `values` untouched, when some value is not a single.
bool SortSingles(std::vector<double>& values) {
  const size_t n = values.size();
  std::vector<uint32_t> keys(n), other(n);
  std::array<std::array<uint32_t, 256>, 4> count{};
  for (size_t i = 0; i < n; ++i) {
    // Only a value within the single range (or infinite) converts to a single at all.
    if (!(std::fabs(values[i]) <= FLT_MAX) && !std::isinf(values[i])) return false;
    const float single = static_cast<float>(values[i]);
    if (!(static_cast<double>(single) == values[i])) return false;
    const uint32_t bits = std::bit_cast<uint32_t>(single);
    const uint32_t key = (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
    keys[i] = key;
    for (int pass = 0; pass < 4; ++pass) ++count[pass][(key >> (8 * pass)) & 255u];
  }
  if (n < 2) return true;
  uint32_t* from = keys.data();
  uint32_t* to = other.data();
  for (int pass = 0; pass < 4; ++pass) {
    const int shift = 8 * pass;
    // A digit that every key shares moves nothing.
    if (count[pass][(from[0] >> shift) & 255u] == n) continue;
    uint32_t start = 0;
    for (uint32_t& c : count[pass]) {
      const uint32_t here = c;
      c = start;
      start += here;
    }
    for (size_t i = 0; i < n; ++i) to[count[pass][(from[i] >> shift) & 255u]++] = from[i];
    std::swap(from, to);
  }
  for (size_t i = 0; i < n; ++i) {
    const uint32_t key = from[i];
    values[i] = std::bit_cast<float>((key & 0x80000000u) != 0 ? key & 0x7fffffffu : ~key);
  }
  return true;
}

// Percentiles of a series by the rule of TNumericArray::Percentile, at the levels given when it
// is made, from a copy of its values: the array's own sort builds an index by heapsort in
// extended precision, several times slower, and the statistics take percentiles of thousands of
// series. Only the order statistics the levels read are put in place (by selection), not the
// whole order, unless the values are singles, which a radix sort orders whole faster still.
// Usable when no value is missing or zero: equal values are then equal numbers, so the k-th
// smallest value is the same however the values are ordered (only zeros of either sign could
// tell two orders apart).
class TSortedSeries {
 public:
  TSortedSeries(const double* series, int64_t length, std::span<const long double> levels)
      : values_(series, series + length) {
    for (double v : values_) usable_ = usable_ && !std::isnan(v) && v != 0.0;
    if (!usable_ || values_.empty()) return;
    if (SortSingles(values_)) {
      sorted_ = true;
      return;
    }
    for (long double perc : levels) {
      if (!(perc >= 0 && perc <= 1)) continue;
      int64_t ranks[2];
      const int32_t count = PercentileRanks(perc, length, ranks);
      for (int32_t r = 0; r < count; ++r) positions_.push_back(ranks[r] - 1);
    }
    std::sort(positions_.begin(), positions_.end());
    positions_.erase(std::unique(positions_.begin(), positions_.end()), positions_.end());
    SelectPositions(values_.data(), 0, length, positions_.data(),
                    positions_.data() + positions_.size());
  }
  bool Usable() const { return usable_; }

  // As TNumericArray::Percentile, for perc in [0, 1].
  long double Percentile(long double perc) const {
    const int64_t L = static_cast<int64_t>(values_.size());
    if (L == 0) return NAN;
    int64_t ranks[2];
    if (PercentileRanks(perc, L, ranks) == 1) return Sorted(ranks[0]);
    return (Sorted(ranks[0]) + Sorted(ranks[1])) / 2;
  }

 private:
  long double Sorted(int64_t k) const {
    // A level not given at the start needs the whole order.
    if (!std::binary_search(positions_.begin(), positions_.end(), k - 1) && !sorted_) {
      std::sort(values_.begin(), values_.end());
      sorted_ = true;
    }
    return values_[static_cast<size_t>(k) - 1];
  }

  mutable std::vector<double> values_;
  std::vector<int64_t> positions_;
  mutable bool sorted_ = false;
  bool usable_ = true;
};

long double SeriesPercentile(const TDoubleVector& series, const TSortedSeries& sorted,
                             long double perc) {
  return sorted.Usable() && perc >= 0 && perc <= 1 ? sorted.Percentile(perc)
                                                   : series.Percentile(perc);
}

// Calls work(begin, end) for consecutive ranges that cover 0..count-1, on up to `threads` threads
// (0 = one per core), the calling thread taking the first.
void ForRanges(size_t count, int32_t threads, const std::function<void(size_t, size_t)>& work) {
  const size_t cores = threads > 0 ? static_cast<size_t>(threads)
                                   : std::max<size_t>(1, std::thread::hardware_concurrency());
  const size_t parts = std::max<size_t>(1, std::min(cores, count / 16));
  std::vector<std::thread> pool;
  for (size_t k = 1; k < parts; ++k)
    pool.emplace_back(work, count * k / parts, count * (k + 1) / parts);
  work(0, count / parts);
  for (std::thread& thread : pool) thread.join();
}

// A bootstrap value in single precision. Magnitudes beyond the single range become infinities,
// as rounding to the nearest single does.
float ToSingle(double value) {
  if (std::isfinite(value) && std::fabs(value) > FLT_MAX)
    return value > 0 ? std::numeric_limits<float>::infinity()
                     : -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

}  // namespace

TBootReport::TBootReport(int32_t n_obs, int32_t n_AU, const TBootParameters& params,
                         const TNameList& RepCasenames, const TNameList& RepGroups,
                         const TLongVector& Grouper, const std::string& reportfile,
                         const std::string& shortname) {
  InitSize(n_obs, n_AU, params, RepCasenames, RepGroups, Grouper, reportfile, shortname);
}

void TBootReport::InitSize(int32_t n_obs, int32_t n_AU, const TBootParameters& params,
                           const TNameList& RepCasenames, const TNameList& RepGroups,
                           const TLongVector& Grouper, const std::string& reportfile,
                           const std::string& shortname) {
  if (n_obs < 0 || n_AU < 0 || RepCasenames.Count() != n_obs + n_AU)
    ArrayError("InitSize needs n_obs + n_AU case names: n_obs= " + std::to_string(n_obs) +
               " n_AU= " + std::to_string(n_AU) +
               " names= " + std::to_string(RepCasenames.Count()));
  const int32_t groups = RepGroups.Count();
  const int32_t rows = n_obs + n_AU + kSummaryRows + groups;
  Init(rows, kColumns);
  mNet = n_obs;
  for (const char* column : kBootColumnNames) VarNames.Add(column);
  CaseNames = RepCasenames;
  for (const char* row : kSummaryRowNames) CaseNames.Add(row);
  for (const std::string& label : RepGroups) CaseNames.Add("GroupMean_" + label);
  Groups = RepGroups;
  if (groups > 0) GroupOf = Grouper;

  FullBootReport = params.FullReport;
  fIterations = params.Iterations;
  Adjust = true;
  FileName = shortname;
  fTitleStem = reportfile + shortname + " Bootstrap estimates with ";
  Name = fTitleStem + std::to_string(fIterations) + " iterations";

  fEst.ReDim1(rows);
  fBootEst.clear();
  if (fIterations > 0)
    fBootEst.assign(static_cast<size_t>(fIterations), std::vector<float>(rows, 0.0f));
}

void TBootReport::KeepIterations(int32_t completed, bool cancelled) {
  if (completed < 0 || completed > fIterations)
    ArrayError("KeepIterations: " + std::to_string(completed) + " of " +
               std::to_string(fIterations) + " iterations");
  fIterations = completed;
  fBootEst.resize(static_cast<size_t>(completed));
  fBootEst.shrink_to_fit();
  Name =
      fTitleStem + std::to_string(fIterations) + " iterations" + (cancelled ? " (cancelled)" : "");
}

void TBootReport::CheckValueIndex(int32_t iter, int32_t i) const {
  if (iter < 0 || iter > fIterations || i < 1 || i > m())
    ArrayError("Illegal bootstrap value: iter= " + std::to_string(iter) +
               " i= " + std::to_string(i) + " iterations= " + std::to_string(fIterations) +
               " rows= " + std::to_string(m()));
}

void TBootReport::PutValue(int32_t iter, int32_t i, double V) {
  CheckValueIndex(iter, i);
  if (iter == 0)
    fEst.SetE1(i, V);
  else
    fBootEst[iter - 1][i - 1] = ToSingle(V);
}

const std::vector<float>& TBootReport::IterationValues(int32_t k) const {
  CheckValueIndex(k < 1 ? -1 : k, 1);
  return fBootEst[static_cast<size_t>(k) - 1];
}

std::vector<float>& TBootReport::IterationValues(int32_t k) {
  CheckValueIndex(k < 1 ? -1 : k, 1);
  return fBootEst[static_cast<size_t>(k) - 1];
}

double TBootReport::GetValue(int32_t iter, int32_t i) const {
  CheckValueIndex(iter, i);
  if (iter == 0) return fEst.E1(i);
  return fBootEst[iter - 1][i - 1];
}

std::vector<long double> TBootReport::UnitSummaries(const TDoubleVector& units) const {
  const TDoubleVector valid = units.ValidVector();
  const TNumericArray::TMoments moments = valid.Moments();
  std::vector<long double> summaries = {
      static_cast<long double>(moments.count),
      moments.SD(),
      moments.Mean(),
      SeriesPercentile(valid, TSortedSeries(valid.MA(), valid.Length(), kMedianLevel), 0.5L),
      valid.GeoMean(moments.Mean(), moments.count),
      valid.MinE(),
      valid.MaxE()};
  for (int32_t g = 1; g <= Groups.Count(); ++g)
    summaries.push_back(units.PickVector(GroupOf, g).ValidVector().Mean());
  return summaries;
}

void TBootReport::CalcBootDescriptives() {
  // The last unit or average-unit row; the summary rows follow it.
  const int32_t b = m() - kSummaryRows - Groups.Count();

  TDoubleVector units(mNet);
  for (int32_t i = 1; i <= mNet; ++i) units.SetE1(i, fEst.E1(i));
  std::vector<long double> summaries = UnitSummaries(units);
  for (size_t r = 0; r < summaries.size(); ++r)
    fEst.SetE1(b + 1 + static_cast<int32_t>(r), static_cast<double>(summaries[r]));

  ForRanges(fBootEst.size(), Threads, [&](size_t begin, size_t end) {
    TDoubleVector values(mNet);
    for (size_t k = begin; k < end; ++k) {
      std::vector<float>& iteration = fBootEst[k];
      for (int32_t i = 1; i <= mNet; ++i) values.SetE1(i, iteration[i - 1]);
      const std::vector<long double> sums = UnitSummaries(values);
      for (size_t r = 0; r < sums.size(); ++r)
        iteration[b + r] = ToSingle(static_cast<double>(sums[r]));
    }
  });

  ForRanges(static_cast<size_t>(m()), Threads, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) CalcRowColumns(static_cast<int32_t>(i) + 1);
  });
}

void TBootReport::CalcRowColumns(int32_t i) {
  // A fresh vector per row, so that its percentiles come from its own sort index.
  TDoubleVector series(fIterations > 0 ? fIterations : 0);
  for (int32_t k = 1; k <= fIterations; ++k) series.SetE1(k, fBootEst[k - 1][i - 1]);
  if (series.Count() < series.Length()) series = series.ValidVector();
  const int32_t values = static_cast<int32_t>(series.Length());

  const long double estimate = fEst.E1(i);
  SetE(i, kCountColumn, values);
  if (fIterations > 0 && TooFewValues(values, fIterations)) {
    SetE(i, 1, static_cast<double>(estimate));
    for (int32_t column = 2; column < kCountColumn; ++column) SetE(i, column, kMissing);
    return;
  }
  auto put = [&](int32_t column, long double value) {
    SetE(i, column, static_cast<double>(value));
  };
  const TNumericArray::TMoments moments = series.Moments();
  const long double variance = moments.Variance();
  // The rows of "Count" and "SD" are not scores: they stay on their own scale.
  const int32_t b = m() - kSummaryRows - Groups.Count();
  if (Reciprocal && Adjust && i != b + 1 && i != b + 2) {
    put(1, estimate);
    put(4, std::sqrt(variance));
    for (int32_t column = 2; column < kCountColumn; ++column)
      if (column != 4) put(column, kMissing);
    // Scores at or below 0 have no reciprocal on the distance scale: the row keeps its
    // estimate, standard error and N only.
    if (!(estimate > 0) || !(series.MinE() > 0)) return;
    TDoubleVector distance(values);
    for (int32_t k = 1; k <= values; ++k) distance.SetE1(k, 1 / series.E1(k));
    const TSortedSeries sorted_distance(distance.MA(), distance.Length(), kLevels);
    const long double d_estimate = 1 / estimate;
    const long double d_corrected = 2 * d_estimate - distance.Mean();
    // A bound or estimate at or below 0 on the distance scale turns back into no score.
    auto back = [](long double d) { return d > 0 ? 1 / d : kMissing; };
    const long double corrected = back(d_corrected);
    const long double bias = estimate - corrected;
    put(2, corrected);
    put(3, bias);
    // The score's lower bound at level a is the turned-back upper bound of the distance at a.
    const int32_t levels = static_cast<int32_t>(kLevels.size());
    for (int32_t c = 0; c < levels; ++c)
      put(kFirstIntervalColumn + c,
          back(2 * d_estimate - SeriesPercentile(distance, sorted_distance, kLevels[c])));
    put(kMseCorrEstColumn, 4 * variance);
    put(kMseEstColumn, variance + bias * bias);
    put(kDifColumn, 3 * variance - bias * bias);
    return;
  }
  const long double mean = moments.Mean();
  const long double bias = Adjust ? mean - estimate : estimate - mean;
  put(1, estimate);
  put(2, estimate - bias);
  put(3, bias);
  put(4, std::sqrt(variance));
  const int32_t levels = static_cast<int32_t>(kLevels.size());
  const TSortedSeries sorted(series.MA(), series.Length(), kLevels);
  for (int32_t c = 0; c < levels; ++c) {
    if (Adjust)
      put(kFirstIntervalColumn + c,
          2 * estimate - SeriesPercentile(series, sorted, kLevels[levels - 1 - c]));
    else
      put(kFirstIntervalColumn + c, SeriesPercentile(series, sorted, kLevels[c]));
  }
  put(kMseCorrEstColumn, 4 * variance);
  put(kMseEstColumn, Adjust ? variance + bias * bias : kMissing);
  put(kDifColumn, Adjust ? 3 * variance - bias * bias : kMissing);
}

std::vector<TBootReport::TRowGap> TBootReport::RowsWithGaps() const {
  std::vector<TRowGap> gaps;
  for (int32_t i = 1; i <= m(); ++i) {
    if (std::isnan(fEst.E1(i))) continue;
    const int32_t values = static_cast<int32_t>(E(i, kCountColumn));
    if (values < fIterations) gaps.push_back({i, values});
  }
  return gaps;
}

int64_t WarnBootGaps(const std::vector<std::pair<std::string, const TBootReport*>>& reports) {
  constexpr int64_t kNamed = 20;
  // The rows left without statistics, then the rows whose statistics use fewer iterations.
  struct TList {
    std::string text;
    std::string label;  // the label of the last report named
    int64_t count = 0;
    int32_t iterations = 0;
  };
  TList emptied, partial;
  for (const auto& [label, report] : reports) {
    for (const TBootReport::TRowGap& gap : report->RowsWithGaps()) {
      const int32_t iterations = report->Iterations();
      TList& list = TBootReport::TooFewValues(gap.values, iterations) ? emptied : partial;
      list.iterations = std::max(list.iterations, iterations);
      if (++list.count > kNamed) continue;
      const std::string row = report->CaseNames[static_cast<size_t>(gap.row) - 1] +
                              " (N = " + std::to_string(gap.values) + ")";
      if (list.label == label && !list.text.empty()) {
        list.text += ", " + row;
      } else {
        list.text += (list.text.empty() ? "" : "; ") + label + ": " + row;
        list.label = label;
      }
    }
  }
  const std::string why =
      ". A value is missing where the unit lies outside that iteration's pseudo technology (an "
      "infeasible programme, a normal outcome of a bootstrap) or its solve failed.";
  auto rows = [](int64_t count) {
    return std::to_string(count) + (count == 1 ? " row has" : " rows have");
  };
  auto more = [&](const TList& list) {
    return list.count > kNamed ? " and " + std::to_string(list.count - kNamed) + " more" : "";
  };
  if (emptied.count > 0)
    ShowWarning("Bootstrap: " + rows(emptied.count) + " a value in fewer than half of the " +
                std::to_string(emptied.iterations) +
                " iterations, too few for statistics: only their Estimate and N are given, "
                "the other columns are empty. " +
                emptied.text + more(emptied) + why);
  if (partial.count > 0)
    ShowWarning("Bootstrap: " + rows(partial.count) + " a value in fewer than all " +
                std::to_string(partial.iterations) +
                " iterations; their statistics use the iterations with a value (column N). " +
                partial.text + more(partial) + why);
  return emptied.count + partial.count;
}

std::string TBootReport::Write() {
  CalcBootDescriptives();
  return WriteCalculated();
}

std::string TBootReport::WriteCalculated() {
  const std::string file_name = SafeFileName(FileName + " Boot.csv");
  WriteCSV(file_name);
  if (FullBootReport) WriteFull();
  return file_name;
}

std::vector<std::string> TBootReport::FullFileNames() const {
  return BigCsvFileNames(SafeFileName(FileName + " FullBootest.csv"), m());
}

std::vector<std::string> TBootReport::FileNames() const {
  std::vector<std::string> names = {SafeFileName(FileName + " Boot.csv")};
  if (FullBootReport)
    for (const std::string& name : FullFileNames()) names.push_back(name);
  return names;
}

std::vector<std::string> TBootReport::WriteFull() const {
  const int32_t iterations = fIterations > 0 ? fIterations : 0;
  TDataset full(iterations, m());
  full.VarNames = CaseNames;
  for (int32_t k = 1; k <= iterations; ++k) {
    full.CaseNames.Add("iter" + std::to_string(k));
    for (int32_t i = 1; i <= m(); ++i) full.SetE(k, i, fBootEst[k - 1][i - 1]);
  }
  return full.WriteBigCSV(SafeFileName(FileName + " FullBootest.csv"));
}

void TBootReport::Append(TTextWriter& F) {
  F.WriteLine();
  CalcBootDescriptives();
  AppendCSV(F);
}

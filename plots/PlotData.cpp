/*
 * Reads the CSV reports a run wrote and turns them into the data the chart builders draw.
 * ReadCsvRows and SplitCells give rows of cells, and TableAt cuts one table out of them from a
 * heading row. The Make* functions compute each figure's numbers: histogram and kernel density,
 * FDH, VRS and CRS fronts, sorted bootstrap intervals, ECDF pairs with their KS distance, and
 * order-m shares. EffscopeFigures, ProdshiftFigures and EffcompareFigures pick a program's files
 * by their names and call these builders. PreviewFile and MakePreviewTable choose a file and
 * condense it for a table view.
 */
#include "plots/PlotData.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numeric>
#include <set>
#include <sstream>

#include "bootstrap/kde.h"
#include "dmatrix/Dmatrix.h"
#include "dmatrix/TextForm.h"

namespace {

// Marks cells and results that hold no number; the builders skip non-finite values.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// One CSV line as cells: commas separate, a quoted cell may hold commas and writes a quote as two.
std::vector<std::string> SplitCells(const std::string& line) {
  // Starts with one cell, so an empty line gives one empty cell and "a,,b" gives three. The input
  // `"x,""y""",2` gives the cells `x,"y"` and `2`.
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (size_t k = 0; k < line.size(); ++k) {
    const char c = line[k];
    if (quoted) {
      if (c == '"' && k + 1 < line.size() && line[k + 1] == '"') {
        cells.back().push_back('"');
        ++k;
      } else if (c == '"') {
        quoted = false;
      } else {
        cells.back().push_back(c);
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      cells.emplace_back();
    } else {
      cells.back().push_back(c);
    }
  }
  return cells;
}

// A row with no cells, or with only empty ones such as ",,,", is the blank line that ends a table.
bool EmptyRow(const std::vector<std::string>& row) {
  return std::all_of(row.begin(), row.end(), [](const std::string& c) { return c.empty(); });
}

// Rows under these names are set apart from the units: trailing ones are dropped by CountUnitRows
// and counted separately in previews.
bool IsAverageUnit(const std::string& name) {
  return name == "AU" || name == "SAU" || name == "PAU" || name.rfind("GAU_", 0) == 0;
}

std::string JoinPath(const std::string& folder, const std::string& file) {
  // Files are left as they are when there is no folder or the path is absolute.
  if (folder.empty() || std::filesystem::path(file).is_absolute()) return file;
  return (std::filesystem::path(folder) / file).string();
}

// The quantity a bootstrap table reports, from its title ("hospitals E1 BootstrappedE1 Boot
// Bootstrap estimates with 200 iterations" gives "E1") or its file name ("S2 Boot Boot.csv"
// gives "S2").
std::string BootQuantity(std::string text) {
  const size_t estimates = text.find(" Bootstrap estimates with");
  if (estimates != std::string::npos) text.erase(estimates);
  const size_t bootstrapped = text.find("Bootstrapped");
  // Twelve is the length of "Bootstrapped". In the title example, the first erase leaves
  // "hospitals E1 BootstrappedE1 Boot", this erase leaves "E1 Boot", and the loop below strips "
  // Boot".
  if (bootstrapped != std::string::npos) text.erase(0, bootstrapped + 12);
  if (EndsWith(text, ".csv")) text.erase(text.size() - 4);
  while (EndsWith(text, " Boot")) text.erase(text.size() - 5);
  return text;
}

// The heading row of a bootstrap table: Estimate and CorrEst come right after the row-name cell.
bool IsBootHeader(const std::vector<std::string>& row) {
  return row.size() > 2 && row[1] == "Estimate" && row[2] == "CorrEst";
}

// The measures whose scores are bounded by 1.
bool BoundedByOne(const std::string& measure) {
  static const std::set<std::string> kBounded = {
      "E1", "E2", "E3", "E4", "E5", "EC", "EA", "EO", "G", "ER", "ERA", "SBM", "SBM in", "SBM out"};
  return kBounded.count(measure) > 0;
}

std::string FileName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// The bootstrap report of an index column, "P M_Pool_19_20 Boot.csv" (sample: "S ..."), in
// `folder`; empty when there is none. A report may also be named without the base label its
// column heading carries ("P MS_19_20 Boot.csv" for the heading MS_Pool_19_20).
std::string BootReportFile(const std::string& folder, const std::string& prefix,
                           const std::string& heading) {
  std::vector<std::string> names = {heading};
  const size_t second = heading.rfind('_');
  // The guards stop the search from going below the string's start; a heading with fewer than
  // three underscores yields no second name.
  const size_t first = second == std::string::npos ? second : heading.rfind('_', second - 1);
  const size_t family =
      first == std::string::npos || first == 0 ? first : heading.rfind('_', first - 1);
  // For "MS_Pool_19_20", `family` is the underscore before Pool, so the second name is "MS" +
  // "_19_20".
  if (family != std::string::npos)
    names.push_back(heading.substr(0, family) + heading.substr(first));
  // The full heading is tried first.
  for (const std::string& name : names) {
    const std::string path = JoinPath(folder, prefix + name + " Boot.csv");
    if (std::filesystem::exists(path)) return path;
  }
  return "";
}

}  // namespace

// The whole file is read and then split into lines, so a table may span any number of lines. A
// file that cannot be opened throws.
TCsvRows ReadCsvRows(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EInOutError("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  TCsvRows rows;
  for (const std::string& line : SplitLines(text.str())) rows.push_back(SplitCells(line));
  return rows;
}

double CellNumber(const std::string& cell) {
  // Infinite scores are written as words, not digits, so both spellings are read first.
  if (cell == "INF" || cell == "Inf") return std::numeric_limits<double>::infinity();
  if (cell == "-INF" || cell == "-Inf") return -std::numeric_limits<double>::infinity();
  double value = 0;
  // The separator DecimalSeparator gives is tried first, then a point; a cell that reads as
  // neither becomes NaN.
  if (TryParseNumber(cell, DecimalSeparator(), value)) return value;
  if (TryParseNumber(cell, '.', value)) return value;
  return kNaN;
}

// Gives the first column of that name, or -1 when there is none.
int TResultTable::ColumnIndex(const std::string& name) const {
  auto at = std::find(columns.begin(), columns.end(), name);
  return at == columns.end() ? -1 : static_cast<int>(at - columns.begin());
}

// An unknown name gives an empty vector. TableAt sizes each row to the column count, so row[j]
// always exists.
std::vector<double> TResultTable::Column(const std::string& name) const {
  const int j = ColumnIndex(name);
  std::vector<double> column;
  if (j < 0) return column;
  for (const auto& row : values) column.push_back(row[j]);
  return column;
}

// Only trailing average-unit rows are cut: rows A, B, AU and SAU give 2, while an average row
// between units is kept.
int CountUnitRows(const TResultTable& table) {
  int units = static_cast<int>(table.rows.size());
  while (units > 0 && IsAverageUnit(table.rows[units - 1])) --units;
  return units;
}

// The title is the first cell of the line above the heading. The columns are the heading's cells
// after its row-name cell. Data rows run until the first empty row; a missing cell becomes NaN and
// extra cells are ignored. A row with no cells counts as empty, so rows[r][0] exists for every row
// taken.
TResultTable TableAt(const TCsvRows& rows, size_t header_row) {
  TResultTable table;
  if (header_row >= rows.size()) return table;
  if (header_row > 0 && !rows[header_row - 1].empty()) table.title = rows[header_row - 1][0];
  table.columns.assign(rows[header_row].begin() + 1, rows[header_row].end());
  for (size_t r = header_row + 1; r < rows.size() && !EmptyRow(rows[r]); ++r) {
    table.rows.push_back(rows[r][0]);
    std::vector<double> values(table.columns.size(), kNaN);
    for (size_t j = 0; j < values.size() && j + 1 < rows[r].size(); ++j)
      values[j] = CellNumber(rows[r][j + 1]);
    table.values.push_back(std::move(values));
  }
  return table;
}

// Only finite positive values count: {1, 4, 0, NaN} gives exp(ln 4 / 2) = 2. Logs are summed in
// long double, and with no usable value the result is NaN.
double GeometricMean(const std::vector<double>& values) {
  long double logs = 0;
  int count = 0;
  for (double v : values) {
    if (std::isfinite(v) && v > 0) {
      logs += std::log(static_cast<long double>(v));
      ++count;
    }
  }
  return count > 0 ? static_cast<double>(std::exp(logs / count)) : kNaN;
}

TDistributionFigure MakeDistribution(const std::string& measure, const std::vector<double>& values,
                                     bool bounded_by_one) {
  TDistributionFigure figure;
  figure.measure = measure;
  figure.bounded_by_one = bounded_by_one;
  for (double v : values)
    if (std::isfinite(v)) figure.values.push_back(v);
  if (figure.values.empty()) return figure;
  const auto [min_it, max_it] = std::minmax_element(figure.values.begin(), figure.values.end());
  double low = *min_it, high = *max_it;
  // A bounded score's histogram always reaches 1.
  if (bounded_by_one) high = std::max(high, 1.0);
  // Equal values would give bins of zero width, so the range is widened by 0.05 on each side: all
  // scores at 1 give 0.95 to 1.05.
  if (!(high > low)) {
    low -= 0.05;
    high += 0.05;
  }
  const size_t n = figure.values.size();
  // Sturges' number of bins, at least five.
  const int bins = std::max(5, static_cast<int>(std::ceil(std::log2(static_cast<double>(n)))) + 1);
  const double width = (high - low) / bins;
  for (int b = 0; b <= bins; ++b) figure.bin_edges.push_back(low + b * width);
  std::vector<int> counts(bins, 0);
  for (double v : figure.values)
    ++counts[std::clamp(static_cast<int>((v - low) / width), 0, bins - 1)];
  // Dividing by n·width makes the bars' total area 1, so they compare with the density curve.
  for (int c : counts) figure.bin_density.push_back(c / (static_cast<double>(n) * width));

  // The curve reaches a little beyond the data, but never above 1 for a bounded score.
  const double pad = 0.15 * (high - low);
  const double curve_low = low - pad;
  const double curve_high = bounded_by_one ? 1.0 : high + pad;
  constexpr int kCurvePoints = 201;
  for (int k = 0; k < kCurvePoints; ++k)
    figure.curve_x.push_back(curve_low + (curve_high - curve_low) * k / (kCurvePoints - 1));
  TDoubleVector data(static_cast<int64_t>(n));
  for (size_t i = 0; i < n; ++i) data.SetE1(static_cast<int64_t>(i + 1), figure.values[i]);
  // The density is evaluated at the 201 curve points; the bounded flag is passed on, and the chart
  // labels that case as reflected at 1. `data` is filled at positions 1 to n.
  figure.curve_density = KernelDensity(data, 1.0, bounded_by_one, figure.curve_x);
  return figure;
}

TFrontierFigure MakeFrontier(const std::string& input, const std::string& output,
                             const std::vector<std::string>& names, const std::vector<double>& x,
                             const std::vector<double>& y) {
  TFrontierFigure figure;
  figure.input = input;
  figure.output = output;
  // Only pairs with both values finite and positive are kept; `names` stays aligned with the kept
  // units.
  for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
    if (std::isfinite(x[i]) && std::isfinite(y[i]) && x[i] > 0 && y[i] > 0) {
      figure.units.push_back({x[i], y[i]});
      figure.names.push_back(i < names.size() ? names[i] : std::string());
    }
  }
  if (figure.units.empty()) return figure;
  std::vector<TPoint> sorted = figure.units;
  // By input, the larger output first among equal inputs.
  std::sort(sorted.begin(), sorted.end(), [](const TPoint& a, const TPoint& b) {
    return a.x < b.x || (a.x == b.x && a.y > b.y);
  });
  for (const TPoint& p : sorted) {
    figure.x_max = std::max(figure.x_max, p.x);
    figure.y_max = std::max(figure.y_max, p.y);
  }
  // The fronts run to ten percent past the largest input, the right edge of the chart's axis.
  const double right = figure.x_max * 1.1;

  // Free disposal hull: the units no other unit dominates, joined by steps.
  std::vector<TPoint> steps;
  // A unit is kept only when its output beats every unit before it. The sort puts the best of
  // equal inputs first, so the kept units rise in both input and output. (1,2), (2,1), (3,4) keep
  // (1,2) and (3,4), giving the FDH path (1,0), (1,2), (3,2), (3,4), (right,4).
  for (const TPoint& p : sorted)
    if (steps.empty() || p.y > steps.back().y) steps.push_back(p);
  figure.fdh.push_back({steps.front().x, 0});
  for (size_t k = 0; k < steps.size(); ++k) {
    if (k > 0) figure.fdh.push_back({steps[k].x, steps[k - 1].y});
    figure.fdh.push_back(steps[k]);
  }
  figure.fdh.push_back({right, steps.back().y});

  // Variable returns: the upper concave hull of the undominated units, from the smallest input
  // to the largest output, then level.
  std::vector<TPoint> hull;
  // A monotone chain over the rising steps. For a=(1,1), b=(2,2) and p=(3,4), the test gives 1·3 −
  // 1·2 = 1 ≥ 0, so b, which lies under the chord's 2.5 at x = 2, is dropped.
  for (const TPoint& p : steps) {
    while (hull.size() >= 2) {
      const TPoint& a = hull[hull.size() - 2];
      const TPoint& b = hull.back();
      // Drop b when it lies on or below the chord from a to p.
      if ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) >= 0)
        hull.pop_back();
      else
        break;
    }
    hull.push_back(p);
  }
  // The hull starts with a vertical rise from zero output and ends level at the right edge.
  figure.vrs.push_back({hull.front().x, 0});
  figure.vrs.insert(figure.vrs.end(), hull.begin(), hull.end());
  figure.vrs.push_back({right, hull.back().y});

  // Constant returns: the ray through the best output per input.
  double slope = 0;
  // Every kept x is positive, so the ratio is defined.
  for (const TPoint& p : sorted) slope = std::max(slope, p.y / p.x);
  // The ray ends where it leaves either axis. With slope 2, y_max 4 and x_max 3, it ends at
  // min(3.3, 2.2) = 2.2, at height 4.4.
  const double ray_end = std::min(right, figure.y_max * 1.1 / slope);
  figure.crs = {{0, 0}, {ray_end, slope * ray_end}};
  return figure;
}

TIntervalFigure MakeIntervals(const std::string& quantity, const TResultTable& boot_table) {
  TIntervalFigure figure;
  figure.quantity = quantity;
  const int estimate = boot_table.ColumnIndex("Estimate");
  const int corrected = boot_table.ColumnIndex("CorrEst");
  const int low = boot_table.ColumnIndex("Lo0.025");
  const int high = boot_table.ColumnIndex("Up0.025");
  // Without all four columns the figure has no rows, and EffscopeFigures drops it.
  if (estimate < 0 || corrected < 0 || low < 0 || high < 0) return figure;
  // The bootstrap table's units end where its summary rows begin.
  for (size_t r = 0; r < boot_table.rows.size(); ++r) {
    const std::string& name = boot_table.rows[r];
    if (name == "Count") break;
    if (IsAverageUnit(name)) continue;
    const auto& v = boot_table.values[r];
    if (!std::isfinite(v[estimate])) continue;
    figure.rows.push_back({name, v[estimate], v[corrected], v[low], v[high]});
  }
  // Ascending estimates, with equal estimates ordered by name.
  std::stable_sort(figure.rows.begin(), figure.rows.end(),
                   [](const TIntervalFigure::TRow& a, const TIntervalFigure::TRow& b) {
                     return a.estimate < b.estimate ||
                            (a.estimate == b.estimate && a.unit < b.unit);
                   });
  return figure;
}

TIntervalFigure MakeS2Intervals(const TResultTable& boot_table) {
  TIntervalFigure figure = MakeIntervals("S2", boot_table);
  // This table's CorrEst column is shown under this label.
  figure.corrected_label = "Bootstrap mean under H0";
  const int estimate = boot_table.ColumnIndex("Estimate");
  const int low = boot_table.ColumnIndex("Lo0.025");
  const int high = boot_table.ColumnIndex("Up0.025");
  // The Mean row after the units' rows.
  bool past_units = false;
  // Only the first Mean row after Count is used; a Mean row among the units is passed over.
  for (size_t r = 0; r < boot_table.rows.size() && estimate >= 0 && low >= 0 && high >= 0; ++r) {
    past_units = past_units || boot_table.rows[r] == "Count";
    if (!past_units || boot_table.rows[r] != "Mean") continue;
    const auto& v = boot_table.values[r];
    if (std::isfinite(v[estimate]))
      figure.statistic = TIntervalFigure::TStatistic{"Mean S2", v[estimate], v[low], v[high]};
    break;
  }
  return figure;
}

size_t NamedUnitStep(size_t units) {
  // Rounds up: kNamedUnits+1 units give a step of 2.
  return units <= kNamedUnits ? 1 : (units + kNamedUnits - 1) / kNamedUnits;
}

// The share of the sorted values at or below t: {1, 2, 2, 5} at t = 2 gives 3/4. An empty vector
// gives 0.
double Ecdf(const std::vector<double>& sorted, double t) {
  if (sorted.empty()) return 0;
  return static_cast<double>(std::upper_bound(sorted.begin(), sorted.end(), t) - sorted.begin()) /
         static_cast<double>(sorted.size());
}

TEcdfFigure MakeEcdfPair(const std::string& x_name, const std::vector<double>& x,
                         const std::string& y_name, const std::vector<double>& y) {
  TEcdfFigure figure;
  figure.x_name = x_name;
  figure.y_name = y_name;
  for (double v : x)
    if (std::isfinite(v)) figure.x.push_back(v);
  for (double v : y)
    if (std::isfinite(v)) figure.y.push_back(v);
  std::sort(figure.x.begin(), figure.x.end());
  std::sort(figure.y.begin(), figure.y.end());
  // Both functions are steps that change only at data points: the largest distance is at one.
  std::vector<double> points = figure.x;
  points.insert(points.end(), figure.y.begin(), figure.y.end());
  std::sort(points.begin(), points.end());
  // Only a strictly larger gap replaces the one kept, so among equal gaps the smallest t wins.
  for (double t : points) {
    const double fx = Ecdf(figure.x, t), fy = Ecdf(figure.y, t);
    if (std::fabs(fx - fy) > figure.distance) {
      figure.distance = std::fabs(fx - fy);
      figure.at = t;
      figure.fx_at = fx;
      figure.fy_at = fy;
    }
  }
  return figure;
}

std::optional<TOutlierFigure> MakeOutlierFigure(const TCsvRows& rows) {
  TOutlierFigure figure;
  for (size_t r = 0; r < rows.size(); ++r) {
    const auto& row = rows[r];
    // The m table's heading has an empty first cell, then m and Units beyond. Its columns give m,
    // the count beyond, and the share as a fraction, which the chart turns into a percentage.
    if (row.size() >= 4 && row[0].empty() && row[1] == "m" && row[2] == "Units beyond") {
      const TResultTable table = TableAt(rows, r);
      for (size_t i = 0; i < table.rows.size(); ++i) {
        figure.ms.push_back(static_cast<int>(table.values[i][0]));
        figure.beyond.push_back(static_cast<int>(table.values[i][1]));
        figure.share.push_back(table.values[i][2]);
      }
    } else if (!figure.ms.empty() && row.size() >= 2 && row[0].empty() && row[1] == "m=1") {
      const TResultTable table = TableAt(rows, r);
      figure.staying = table.rows;
    }
  }
  if (figure.ms.empty()) return std::nullopt;
  return figure;
}

std::vector<TFigure> EffscopeFigures(const std::string& folder,
                                     const std::vector<std::string>& files) {
  std::vector<TFigure> figures;
  const std::string summary = PreviewFile(files);
  std::vector<TFigure> intervals;
  // Every bootstrap heading row in `rows` makes one figure. Its quantity comes from the file name
  // when one is given, otherwise from the table's title.
  auto add_intervals = [&](const TCsvRows& rows, const std::string& file_quantity) {
    for (size_t r = 0; r < rows.size(); ++r) {
      if (!IsBootHeader(rows[r])) continue;
      const TResultTable table = TableAt(rows, r);
      const std::string quantity =
          file_quantity.empty() ? BootQuantity(table.title) : file_quantity;
      TFigure figure;
      figure.stem = "intervals " + quantity;
      // The model test's S2 is not bias-corrected: its intervals are those of S2 under H0.
      const bool s2 = quantity == "S2";
      figure.title = s2 ? std::string("S2: observed values and 95% intervals under H0 by unit")
                        : quantity + ": bootstrap estimates and 95% intervals by unit";
      figure.intervals = s2 ? MakeS2Intervals(table) : MakeIntervals(quantity, table);
      if (!figure.intervals->rows.empty()) intervals.push_back(std::move(figure));
    }
  };
  // The file PreviewFile picks is read as a summary only when its name holds " Summary ".
  if (!summary.empty() && summary.find(" Summary ") != std::string::npos) {
    const TCsvRows rows = ReadCsvRows(JoinPath(folder, summary));
    std::string data_file, input, output;
    int inputs = 0, outputs = 0;
    for (const auto& row : rows) {
      if (row.size() < 2) continue;
      // The labels match the file's cells, trailing space included.
      if (row[0] == "Data set file: ") data_file = row[1];
      if (row[0] == "Inputs: " || row[0] == "Outputs: ") {
        // Counts the non-empty cells after the label and keeps the first name, which is the one
        // used when there is a single input or output.
        const int count = static_cast<int>(std::count_if(
            row.begin() + 1, row.end(), [](const std::string& c) { return !c.empty(); }));
        (row[0] == "Inputs: " ? inputs : outputs) = count;
        (row[0] == "Inputs: " ? input : output) = row[1];
      }
    }
    for (size_t r = 0; r < rows.size(); ++r) {
      // The measures table is found by its heading row, an empty cell followed by E1; only the
      // first such table is used.
      if (rows[r].size() < 3 || !rows[r][0].empty() || rows[r][1] != "E1") continue;
      const TResultTable table = TableAt(rows, r);
      const int units = CountUnitRows(table);
      for (const std::string& measure : table.columns) {
        std::vector<double> column = table.Column(measure);
        // Drops the trailing average units.
        column.resize(static_cast<size_t>(units));
        // A column of zeros is a measure that was not chosen.
        if (std::all_of(column.begin(), column.end(), [](double v) { return v == 0; })) continue;
        TFigure figure;
        figure.stem = "distribution " + measure;
        figure.title = "Distribution of " + measure;
        figure.distribution = MakeDistribution(measure, column, BoundedByOne(measure));
        if (!figure.distribution->values.empty()) figures.push_back(std::move(figure));
      }
      break;
    }
    // A frontier is drawn only for one input against one output.
    if (inputs == 1 && outputs == 1 && !data_file.empty()) {
      TDataset data;
      data.ReadData(JoinPath(folder, data_file));
      const int xi = data.VarNames.IndexOf(input), yi = data.VarNames.IndexOf(output);
      if (xi >= 0 && yi >= 0) {
        std::vector<double> x, y;
        for (int32_t i = 1; i <= data.m(); ++i) {
          // E counts rows and columns from 1, and the name indices from 0, hence the +1.
          x.push_back(data.E(i, xi + 1));
          y.push_back(data.E(i, yi + 1));
        }
        TFigure figure;
        figure.stem = "frontier";
        figure.title = "Frontiers of " + output + " against " + input;
        figure.frontier = MakeFrontier(input, output, data.CaseNames, x, y);
        figures.push_back(std::move(figure));
      }
    }
    add_intervals(rows, "");
  }
  // Bootstrap reports the run wrote as their own files take their quantity from the file name.
  for (const std::string& file : files)
    if (EndsWith(file, " Boot.csv"))
      add_intervals(ReadCsvRows(JoinPath(folder, file)), BootQuantity(FileName(file)));
  for (const std::string& file : files) {
    if (!EndsWith(file, " Order-m outliers.csv")) continue;
    TFigure figure;
    figure.stem = "order-m outliers";
    figure.title = "Units beyond the order-m frontier as m grows";
    figure.outliers = MakeOutlierFigure(ReadCsvRows(JoinPath(folder, file)));
    if (figure.outliers) figures.push_back(std::move(figure));
  }
  // The interval figures come last, after the distributions, frontier and outlier figures.
  figures.insert(figures.end(), std::make_move_iterator(intervals.begin()),
                 std::make_move_iterator(intervals.end()));
  return figures;
}

std::vector<TFigure> ProdshiftFigures(const std::string& folder,
                                      const std::vector<std::string>& files) {
  static const std::vector<std::string> kFamilies = {"M", "MC", "MF", "ME", "MS"};
  std::vector<TFigure> figures;
  // One figure per flavour, with one component per family whose file the run wrote.
  for (const std::string flavour : {"Panel", "Sample"}) {
    TMalmquistFigure figure;
    std::string assumptions;
    for (const std::string& family : kFamilies) {
      const std::string marker = " " + family + " " + flavour + " ";
      // The first file whose name holds " family flavour " is used.
      auto file = std::find_if(files.begin(), files.end(), [&](const std::string& f) {
        return FileName(f).find(marker) != std::string::npos;
      });
      if (file == files.end()) continue;
      const std::string name = FileName(*file);
      // The rest of the name after the marker, less its last four characters: "x M Panel VRS.csv"
      // gives "VRS". The last family found sets the title.
      assumptions = name.substr(name.find(marker) + marker.size());
      assumptions.erase(assumptions.size() - 4);
      // The table's heading is the file's second line.
      const TResultTable table = TableAt(ReadCsvRows(JoinPath(folder, *file)), 1);
      const int units = CountUnitRows(table);
      // The pairs of periods in the order of the columns, each pair once, earlier period first.
      std::vector<std::string> periods;
      for (const std::string& heading : table.columns) {
        // Headings end in _first_second; periods are listed in the order they first appear as the
        // first period.
        const size_t second = heading.rfind('_'), first = heading.rfind('_', second - 1);
        const std::string o1 = heading.substr(first + 1, second - first - 1);
        if (std::find(periods.begin(), periods.end(), o1) == periods.end()) periods.push_back(o1);
      }
      TMalmquistFigure::TComponent component;
      component.family = family;
      std::vector<std::string> pairs;
      for (size_t j = 0; j < table.columns.size(); ++j) {
        const std::string& heading = table.columns[j];
        const size_t second = heading.rfind('_'), first = heading.rfind('_', second - 1);
        const std::string o1 = heading.substr(first + 1, second - first - 1);
        const std::string o2 = heading.substr(second + 1);
        const auto p1 = std::find(periods.begin(), periods.end(), o1);
        const auto p2 = std::find(periods.begin(), periods.end(), o2);
        // A column is dropped when its second period is listed at or before its first. A second
        // period never listed as first leaves p2 at the end, so the column is kept.
        if (!(p1 < p2)) continue;
        pairs.push_back(o1 + "-" + o2);
        std::vector<double> column = table.Column(heading);
        column.resize(static_cast<size_t>(units));
        component.geomean.push_back(GeometricMean(column));
        double low = kNaN, high = kNaN;
        // The report is looked up under a "P " prefix for a panel and "S " for a sample.
        const std::string boot =
            BootReportFile(folder, flavour == std::string("Panel") ? "P " : "S ", heading);
        if (!boot.empty()) {
          const TCsvRows rows = ReadCsvRows(boot);
          for (size_t r = 0; r < rows.size(); ++r) {
            // Only the first bootstrap table in the report is searched for a GeoMean row.
            if (!IsBootHeader(rows[r])) continue;
            const TResultTable report = TableAt(rows, r);
            auto at = std::find(report.rows.begin(), report.rows.end(), "GeoMean");
            if (at != report.rows.end()) {
              const auto& v = report.values[at - report.rows.begin()];
              low = v[report.ColumnIndex("Lo0.025")];
              high = v[report.ColumnIndex("Up0.025")];
              // One interval found anywhere is enough to show the legend key.
              figure.has_intervals = true;
            }
            break;
          }
        }
        component.low.push_back(low);
        component.high.push_back(high);
      }
      // The first family's pairs set the axis, and a family with other pairs is left out.
      if (figure.pairs.empty()) figure.pairs = pairs;
      if (pairs == figure.pairs) figure.components.push_back(std::move(component));
    }
    // A flavour with no usable family gives no figure.
    if (figure.components.empty() || figure.pairs.empty()) continue;
    figure.title = std::string("Malmquist components, ") + flavour + " " + assumptions +
                   ": geometric means over the units";
    TFigure out;
    out.stem = std::string("malmquist ") + (flavour == std::string("Panel") ? "panel" : "sample");
    out.title = figure.title;
    out.malmquist = std::move(figure);
    figures.push_back(std::move(out));
  }
  return figures;
}

std::vector<TFigure> EffcompareFigures(const std::string& score_file) {
  TDataset data;
  data.ReadData(score_file);
  std::vector<TFigure> figures;
  // One figure for each unordered pair of score columns: four columns give six figures.
  for (int32_t i = 1; i <= data.n(); ++i) {
    for (int32_t j = i + 1; j <= data.n(); ++j) {
      std::vector<double> x, y;
      for (int32_t r = 1; r <= data.m(); ++r) {
        x.push_back(data.E(r, i));
        y.push_back(data.E(r, j));
      }
      const std::string& xn = data.VarNames[i - 1];
      const std::string& yn = data.VarNames[j - 1];
      TFigure figure;
      figure.stem = "ecdf " + xn + " " + yn;
      figure.title = "Empirical distribution functions of " + xn + " and " + yn;
      figure.ecdf = MakeEcdfPair(xn, x, yn, y);
      figures.push_back(std::move(figure));
    }
  }
  return figures;
}

// Choice in order: a summary results file; then the first file with " M Panel ", then " M Sample
// ", then " Test Summary"; then a name starting "Test "; else the first file. An empty list gives
// an empty string.
std::string PreviewFile(const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    const std::string name = FileName(file);
    if (name.find(" Summary ") != std::string::npos && EndsWith(name, " results.csv")) return file;
  }
  for (const std::string marker : {" M Panel ", " M Sample ", " Test Summary"})
    for (const std::string& file : files)
      if (FileName(file).find(marker) != std::string::npos) return file;
  for (const std::string& file : files)
    if (FileName(file).rfind("Test ", 0) == 0) return file;
  return files.empty() ? std::string() : files.front();
}

namespace {

bool IsDescriptiveRow(const std::string& name) {
  static const std::set<std::string> kNames = {"Mean",    "SD",  "Count", "Median",
                                               "GeoMean", "Min", "Max"};
  // Only the first word counts: "Mean S2" is tested as "Mean", and a name without spaces as a
  // whole.
  const std::string first = name.substr(0, name.find(' '));
  return kNames.count(first) > 0;
}

}  // namespace

TPreviewTable MakePreviewTable(const TCsvRows& rows) {
  TPreviewTable preview;
  // The heading line: the first whose first cell (the row names' heading) is empty and which
  // names columns, or the comparison table's "H0" line.
  size_t header = rows.size();
  for (size_t r = 0; r < rows.size() && header == rows.size(); ++r) {
    const auto& row = rows[r];
    const bool names_columns =
        row.size() > 1 &&
        std::any_of(row.begin() + 1, row.end(), [](const std::string& c) { return !c.empty(); });
    if (names_columns && (row[0].empty() || (row[0] == "H0" && row[1] == "HAlt"))) header = r;
  }
  // Without a heading line, the rows are shown as they stand, with no column names or description.
  if (header == rows.size()) {
    preview.cells = rows;
    return preview;
  }
  const std::vector<std::string>& headings = rows[header];
  const bool measures = headings.size() > 1 && headings[1] == "E1";
  std::vector<size_t> body, descriptive;
  size_t r = header + 1;
  for (; r < rows.size() && !EmptyRow(rows[r]); ++r) body.push_back(r);
  // The summary's descriptive rows follow its units after an empty line.
  if (r < rows.size() && r + 1 < rows.size() && IsDescriptiveRow(rows[r + 1][0]))
    for (++r; r < rows.size() && !EmptyRow(rows[r]); ++r) descriptive.push_back(r);

  // The columns shown: every named one; of the measures those that are not all zeros on the
  // units.
  std::vector<size_t> shown;
  for (size_t j = 1; j < headings.size(); ++j) {
    if (headings[j].empty()) continue;
    if (measures) {
      bool chosen = false;
      for (size_t k : body) {
        const std::string cell = j < rows[k].size() ? rows[k][j] : std::string();
        // A cell that reads as NaN is not 0, so it marks its measure as chosen.
        if (CellNumber(cell) != 0) chosen = true;
      }
      if (!chosen) continue;
    }
    shown.push_back(j);
  }
  for (size_t j : shown) preview.columns.push_back(headings[j]);
  for (const std::vector<size_t>* block : {&body, &descriptive}) {
    for (size_t k : *block) {
      preview.rows.push_back(rows[k].empty() ? std::string() : rows[k][0]);
      std::vector<std::string> cells;
      for (size_t j : shown) cells.push_back(j < rows[k].size() ? rows[k][j] : std::string());
      preview.cells.push_back(std::move(cells));
    }
  }
  auto count = [](size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  if (headings[0] == "H0") {
    const size_t pairs = static_cast<size_t>(std::count_if(body.begin(), body.end(), [&](size_t k) {
      // Critical and adj/d.f. rows are not score-column pairs.
      return rows[k][0] != "Critical" && rows[k][0] != "adj/d.f.";
    }));
    preview.description = count(pairs, "pair of score columns", "pairs of score columns");
    return preview;
  }
  // The second stage's table: one row per parameter.
  if (headings.size() > 2 && headings[1] == "Estimate" && headings[2] == "Mean") {
    preview.description = count(body.size(), "parameter", "parameters") + " by " +
                          count(shown.size(), "column", "columns");
    return preview;
  }
  // Average units are counted apart: 12 body rows including AU and SAU, over 5 shown measures,
  // read "10 units and 2 average units by 5 measures".
  const size_t averages = static_cast<size_t>(
      std::count_if(body.begin(), body.end(), [&](size_t k) { return IsAverageUnit(rows[k][0]); }));
  preview.description = count(body.size() - averages, "unit", "units");
  if (averages > 0)
    preview.description += " and " + count(averages, "average unit", "average units");
  preview.description += " by " + (measures ? count(shown.size(), "measure", "measures")
                                            : count(shown.size(), "column", "columns"));
  return preview;
}

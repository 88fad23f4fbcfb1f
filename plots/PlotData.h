// The figures of the plots, computed from the result files the programs write, without any
// window toolkit: the distribution of each measure, the frontier of a model with one input and
// one output, bootstrap intervals per unit, Malmquist components per pair of periods and the two
// empirical distribution functions of a score pair. The charts (PlotCharts.h) draw them.
#pragma once

#include <optional>
#include <string>
#include <vector>

// A comma-separated result file as rows of cells (quoted cells unquoted).
using TCsvRows = std::vector<std::vector<std::string>>;
// Reads `path`; raises EInOutError when it cannot be read.
TCsvRows ReadCsvRows(const std::string& path);
// A cell as a number: the locale's decimal mark or a point, "INF" and "-INF"; NaN when the cell is
// empty or not a number.
double CellNumber(const std::string& cell);

// A table of a result file: the case names, the column headings and the values by row.
struct TResultTable {
  std::string title;
  std::vector<std::string> columns;
  std::vector<std::string> rows;
  std::vector<std::vector<double>> values;  // values[row][column]
  // The column's values over the rows; an unknown column gives an empty vector.
  std::vector<double> Column(const std::string& name) const;
  int ColumnIndex(const std::string& name) const;
};

// The units of a table: its rows without the average units (trailing rows named "AU", "SAU",
// "PAU" or starting with "GAU_") and without the descriptive rows.
int CountUnitRows(const TResultTable& table);

// The table of `rows` whose heading line starts at `header_row` (first cell the case-name heading,
// then the columns), up to the first empty line.
TResultTable TableAt(const TCsvRows& rows, size_t header_row);

// The distribution of one measure over the units: a histogram scaled as a density and the
// Gaussian kernel density of the bootstrap's smoother, reflected at 1 for scores bounded by 1.
struct TDistributionFigure {
  std::string measure;
  bool bounded_by_one = false;
  std::vector<double> values;      // the finite values of the units
  std::vector<double> bin_edges;   // bins + 1 edges
  std::vector<double> bin_density; // per bin: count / (n * width)
  std::vector<double> curve_x, curve_density;
};
TDistributionFigure MakeDistribution(const std::string& measure, const std::vector<double>& values,
                                     bool bounded_by_one);

struct TPoint {
  double x = 0, y = 0;
};

// A model with one input and one output: the units and the three frontiers through them.
struct TFrontierFigure {
  std::string input, output;
  std::vector<std::string> names;
  std::vector<TPoint> units;
  std::vector<TPoint> fdh;  // the staircase, from (min x, 0) to the right edge
  std::vector<TPoint> vrs;  // the convex hull with free disposal, from (min x, 0) to the right edge
  std::vector<TPoint> crs;  // the ray from the origin through the best ratio y / x
  double x_max = 0, y_max = 0;
};
// The frontiers of the positive units (x, y); units with a zero or missing value are left out.
TFrontierFigure MakeFrontier(const std::string& input, const std::string& output,
                             const std::vector<std::string>& names, const std::vector<double>& x,
                             const std::vector<double>& y);

// Bootstrap intervals per unit, sorted by the estimate.
struct TIntervalFigure {
  std::string quantity;
  std::string level = "95%";
  // What the CorrEst column holds: the bias-corrected estimate, or for the model test's S2 the
  // bootstrap mean under H0.
  std::string corrected_label = "Bias-corrected";
  struct TRow {
    std::string unit;
    double estimate, corrected, low, high;
  };
  std::vector<TRow> rows;
  // A statistic over the units drawn across the plot with its interval: the model test's mean
  // S2 on the data with the interval of its bootstrap values under H0.
  struct TStatistic {
    std::string label;  // "Mean S2"
    double estimate, low, high;
  };
  std::optional<TStatistic> statistic;
};
// From a bootstrap table (columns Estimate, CorrEst, Lo0.025, Up0.025): its units, those with a
// finite estimate, sorted by the estimate (ties by name).
TIntervalFigure MakeIntervals(const std::string& quantity, const TResultTable& boot_table);
// The model test's S2 table: its units as MakeIntervals gives them, CorrEst named as the
// bootstrap mean under H0, and the test's statistic, the Mean row, with its interval.
TIntervalFigure MakeS2Intervals(const TResultTable& boot_table);

// The names the unit axis of an interval figure of `units` units shows: every unit's name up to
// kNamedUnits units, else every k-th (k the least that leaves at most kNamedUnits names), each
// at its position 1, 2, ... in the order of the figure. Returns the step k.
inline constexpr size_t kNamedUnits = 60;
size_t NamedUnitStep(size_t units);

// The Malmquist components per pair of periods: geometric means over the units, with bootstrap
// intervals when the run was bootstrapped.
struct TMalmquistFigure {
  std::string title;
  std::vector<std::string> pairs;  // "19-20", ...
  struct TComponent {
    std::string family;  // "M", "MC", "MF", "ME", "MS"
    std::vector<double> geomean;
    std::vector<double> low, high;  // NaN without an interval
  };
  std::vector<TComponent> components;
  bool has_intervals = false;
};

// The two empirical distribution functions of a pair of score columns and the largest distance
// between them (the two-sided Kolmogorov-Smirnov statistic), reached at `at`.
struct TEcdfFigure {
  std::string x_name, y_name;
  std::vector<double> x, y;  // sorted
  double distance = 0;
  double at = 0, fx_at = 0, fy_at = 0;
};
TEcdfFigure MakeEcdfPair(const std::string& x_name, const std::vector<double>& x,
                         const std::string& y_name, const std::vector<double>& y);
// The empirical distribution function of sorted `values` at t: the share of values <= t.
double Ecdf(const std::vector<double>& sorted, double t);

// The geometric mean of the positive finite values; NaN when there are none.
double GeometricMean(const std::vector<double>& values);

// The outlier view of the order-m frontier: the share of the units beyond it (score above 1) as
// m grows. A share that stays well above 0 for large m points at units that no sample of m
// others dominates: candidates for outliers.
struct TOutlierFigure {
  std::vector<int> ms;
  std::vector<double> share;  // 0..1
  std::vector<int> beyond;
  std::vector<std::string> staying;  // the units still beyond at the largest m
};
// From the order-m outlier file's rows: its share table and its table of the units staying.
std::optional<TOutlierFigure> MakeOutlierFigure(const TCsvRows& rows);

// One figure of a run, with the file stem its pictures are saved under.
struct TFigure {
  std::string stem;   // "distribution E1", ...
  std::string title;
  std::optional<TDistributionFigure> distribution;
  std::optional<TFrontierFigure> frontier;
  std::optional<TIntervalFigure> intervals;
  std::optional<TMalmquistFigure> malmquist;
  std::optional<TEcdfFigure> ecdf;
  std::optional<TOutlierFigure> outliers;
};

// The figures of an effscope run from its files in `folder` (the names `files` as the run listed
// them): each chosen measure's distribution from the summary file, the frontiers when the model
// has one input and one output (the data read from the data file the summary names), and the
// intervals of every bootstrap table (in the summary or in a "... Boot.csv" file), and the order-m
// outlier view when the run wrote its file.
std::vector<TFigure> EffscopeFigures(const std::string& folder,
                                     const std::vector<std::string>& files);
// The figures of a prodshift run: the Malmquist components of the panel (of the sample when no
// panel files were written) per pair of periods, each family's geometric mean over the units and,
// where "P <heading> Boot.csv" (sample: "S ...") files exist in `folder`, the 95% interval of its
// GeoMean row.
std::vector<TFigure> ProdshiftFigures(const std::string& folder,
                                      const std::vector<std::string>& files);
// The figures of an effcompare run: the distribution functions of every pair of columns of the
// score file.
std::vector<TFigure> EffcompareFigures(const std::string& score_file);

// The file of `files` whose name marks it as the run's summary (effscope) or first index file
// (prodshift), the one a results pane previews; empty when there is none.
std::string PreviewFile(const std::vector<std::string>& files);

// What a results pane shows of a result file: its main table with the row names and headings
// as such. The summary's measures table gives its units (and average units) by the measures
// chosen (a column of zeros is a measure not chosen and is left out), followed by its
// descriptive rows; an index file its units by its indices; the comparison table its lines by
// its statistics. A file without such a table keeps its rows as they stand (no headings).
struct TPreviewTable {
  std::string description;           // "22 units by 3 measures", ...
  std::vector<std::string> columns;  // the headings; empty: the file's rows as they stand
  std::vector<std::string> rows;     // the row names (empty without headings)
  std::vector<std::vector<std::string>> cells;
};
TPreviewTable MakePreviewTable(const TCsvRows& rows);

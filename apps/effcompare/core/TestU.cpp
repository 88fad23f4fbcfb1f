#include "effcompare/core/TestU.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "effcompare/core/FloatFaults.h"
#include "effcompare/core/distributions.h"

namespace {

struct TLevel {
  double p;
  const char* label;       // in the table
  const char* tidy_label;  // in the tidy table
};
constexpr TLevel kLevels[] = {
    {0.9, "0.90", "0.90"}, {0.95, "0.950", "0.95"}, {0.99, "0.990", "0.99"}};

constexpr const char* kHeader[] = {"H0", "HAlt", "DiffE", "FH",    "P(FH)", "FE",  "P(FE)",
                                   "D",  "P(D)", "D+",    "P(D+)", "T",     "P(T)"};

// Runs one step of the table and, when it meets a floating-point fault, raises it again with the
// step named, so that the user learns where the fault arose.
template <typename Step>
void InStep(const std::string& step, Step&& run) {
  try {
    run();
  } catch (const EMathError& fault) {
    throw EMathError(std::string(fault.what()) + " in " + step);
  }
}

// A score column and the statistics of it and of its inefficiency transform u = 1/x - 1.
struct TScoreColumn {
  std::vector<double> scores;
  long double mean = 0;
  long double variance_p = 0;    // population variance, divisor n
  long double ineff_sum_sq = 0;  // sum of u^2
  long double ineff_mean = 0;    // mean of u
};

TScoreColumn ScoreColumn(const TDataset& data, int32_t j, const TFloatFaultScope& faults) {
  TScoreColumn column;
  const TDoubleVector x = data.Column(j);
  TDoubleVector u(x.m());
  column.scores.reserve(static_cast<size_t>(x.m()));
  for (int32_t i = 1; i <= x.m(); ++i) {
    column.scores.push_back(x.E1(i));
    // A score of 0 divides by zero; a score above 1 gives a negative transform, used as it is.
    u.SetE1(i, faults.Check(1.0 / x.E1(i) - 1.0));
  }
  column.mean = x.Mean();
  column.variance_p = x.VarianceP();
  column.ineff_sum_sq = u.SumSquares();
  column.ineff_mean = u.Mean();
  faults.CheckNow();
  return column;
}

}  // namespace

std::vector<TTableFields> BuildTestTable(const TDataset& data, const std::string& caption,
                                         std::vector<TTidyRow>* tidy, int* undefined) {
  TFloatFaultScope faults;
  auto number = [&faults](long double value) {
    return FloatText(faults.Check(static_cast<double>(value)));
  };
  // A line of the tidy table, when one is asked for.
  auto put = [tidy](const std::string& h0, const std::string& alt, const char* statistic,
                    double value) {
    if (tidy) tidy->push_back({h0, alt, statistic, value});
  };
  const int32_t n = data.m();
  const int32_t k = data.n();
  const double en = n;
  // Scale of the Kolmogorov-Smirnov statistics for two samples of n: sqrt(n n / (n + n)).
  const double s = std::sqrt(en / 2.0);
  const double t_df = 2.0 * en - 2.0;

  std::vector<TTableFields> table;
  table.push_back({caption});
  table.emplace_back(std::begin(kHeader), std::end(kHeader));

  for (const TLevel& level : kLevels) {
    InStep(std::string("the critical values at level ") + level.label, [&] {
      const double fh = FCRIT(en, en, level.p);
      const double fe = FCRIT(2 * en, 2 * en, level.p);
      const double d = KSCRIT(s, level.p);
      const double d_plus = KSPLUSCRIT(s, level.p);
      const double t = TCRIT(t_df, level.p);
      const double p_fh = 1.0 - FDIST(en, en, fh), p_fe = 1.0 - FDIST(2 * en, 2 * en, fe),
                   p_d = 1.0 - KSDIST(d, s), p_d_plus = 1.0 - KSPLUSDIST(d_plus, s),
                   p_t = 1.0 - TDIST(t_df, t);
      table.push_back({"Critical", level.label, " ", number(fh), number(p_fh), number(fe),
                       number(p_fe), number(d), number(p_d), number(d_plus), number(p_d_plus),
                       number(t), number(p_t)});
      const std::string crit = "Critical";
      put(crit, level.tidy_label, "FH", fh);
      put(crit, level.tidy_label, "P(FH)", p_fh);
      put(crit, level.tidy_label, "FE", fe);
      put(crit, level.tidy_label, "P(FE)", p_fe);
      put(crit, level.tidy_label, "D", d);
      put(crit, level.tidy_label, "P(D)", p_d);
      put(crit, level.tidy_label, "D+", d_plus);
      put(crit, level.tidy_label, "P(D+)", p_d_plus);
      put(crit, level.tidy_label, "T", t);
      put(crit, level.tidy_label, "P(T)", p_t);
    });
  }

  InStep("the degrees of freedom", [&] {
    const std::string n_text = std::to_string(n);
    const std::string two_n_text = std::to_string(2 * n);
    table.push_back({"adj/d.f.", " ", " ", n_text + "," + n_text, " ",
                     two_n_text + "," + two_n_text, " ", number(s), " ", number(s), " ",
                     std::to_string(2 * n - 2), " "});
  });

  // Statistics that the scores leave undefined: their cells stay empty and the user is told why,
  // once per column (the F tests) or pair (the t test).
  std::vector<std::string> no_inefficiency;
  std::vector<std::string> zero_mean;
  std::vector<std::string> constant_pairs;
  for (int32_t i = 1; i < k; ++i) {
    for (int32_t j = i + 1; j <= k; ++j) {
      const std::string& h0 = data.VarNames.at(static_cast<size_t>(i - 1));
      const std::string& alt = data.VarNames.at(static_cast<size_t>(j - 1));
      InStep("the test of " + h0 + " against " + alt, [&] {
        const TScoreColumn x = ScoreColumn(data, i, faults);
        const TScoreColumn y = ScoreColumn(data, j, faults);
        const long double diff = y.mean - x.mean;
        // An undefined statistic is a not-a-number here: an empty cell in both tables.
        constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();
        // The F tests divide by the alternative's inefficiency: there is none when all its
        // scores are 1 (and its mean is 0 when scores above 1 balance those below).
        auto note = [&](std::vector<std::string>& columns) {
          if (std::find(columns.begin(), columns.end(), alt) == columns.end())
            columns.push_back(alt);
        };
        double fh = kUndefined, p_fh = kUndefined, fe = kUndefined, p_fe = kUndefined;
        if (y.ineff_sum_sq == 0) {
          note(no_inefficiency);
        } else {
          // Half-normal inefficiency: F with n and n degrees of freedom.
          fh = faults.Check(static_cast<double>(x.ineff_sum_sq / y.ineff_sum_sq));
          p_fh = 1.0 - FDIST(en, en, fh);
        }
        if (y.ineff_mean == 0) {
          if (y.ineff_sum_sq != 0) note(zero_mean);
        } else {
          // Exponential inefficiency: F with 2n and 2n degrees of freedom.
          fe = faults.Check(static_cast<double>(x.ineff_mean / y.ineff_mean));
          p_fe = 1.0 - FDIST(2 * en, 2 * en, fe);
        }
        const double d = KSTWO(x.scores, y.scores);
        const double d_plus = KSPLUS(x.scores, y.scores);
        const double p_d = 1.0 - KSDIST(d, s), p_d_plus = 1.0 - KSPLUSDIST(d_plus, s);
        // The t test divides by the pooled spread: none when both columns are constant.
        // SDP^2 is the population variance; taking it directly spares the square root of a
        // variance that rounding left a hair below zero for a constant column.
        double t = kUndefined, p_t = kUndefined;
        if (x.variance_p + y.variance_p <= 0) {
          constant_pairs.push_back(h0 + " and " + alt);
        } else {
          t = faults.Check(
              static_cast<double>(diff / std::sqrt((x.variance_p + y.variance_p) / (en - 1.0))));
          p_t = 1.0 - TDIST(t_df, t);
        }
        auto cell = [&number](double value) {
          return std::isnan(value) ? std::string() : number(value);
        };
        TTableFields fields = {h0,        alt,       number(diff), cell(fh),      cell(p_fh),
                               cell(fe),  cell(p_fe), number(d),   number(p_d),   number(d_plus),
                               number(p_d_plus), cell(t), cell(p_t)};
        put(h0, alt, "DiffE", static_cast<double>(diff));
        put(h0, alt, "FH", fh);
        put(h0, alt, "df1(FH)", en);
        put(h0, alt, "df2(FH)", en);
        put(h0, alt, "P(FH)", p_fh);
        put(h0, alt, "FE", fe);
        put(h0, alt, "df1(FE)", 2 * en);
        put(h0, alt, "df2(FE)", 2 * en);
        put(h0, alt, "P(FE)", p_fe);
        put(h0, alt, "D", d);
        put(h0, alt, "adj(D)", s);
        put(h0, alt, "P(D)", p_d);
        put(h0, alt, "D+", d_plus);
        put(h0, alt, "adj(D+)", s);
        put(h0, alt, "P(D+)", p_d_plus);
        put(h0, alt, "T", t);
        put(h0, alt, "df(T)", t_df);
        put(h0, alt, "P(T)", p_t);
        table.push_back(std::move(fields));
      });
    }
  }
  auto listed = [](const std::vector<std::string>& items) {
    std::string text;
    for (size_t k = 0; k < items.size(); ++k)
      text += (k == 0 ? "" : k + 1 == items.size() ? " and " : ", ") + items[k];
    return text;
  };
  if (!no_inefficiency.empty())
    ShowWarning("Every score of " + listed(no_inefficiency) +
                " is 1 (no inefficiency): the F tests divide by the inefficiency of the "
                "alternative, so FH, P(FH), FE and P(FE) of the pairs with " +
                (no_inefficiency.size() == 1 ? "that column" : "those columns") +
                " as HAlt are left empty; the other tests are computed");
  if (!zero_mean.empty())
    ShowWarning("The mean inefficiency (1/score - 1) of " + listed(zero_mean) +
                " is 0, its scores above 1 balancing those below: the exponential F test "
                "divides by it, so FE and P(FE) of the pairs with " +
                (zero_mean.size() == 1 ? "that column" : "those columns") +
                " as HAlt are left empty");
  if (!constant_pairs.empty())
    ShowWarning("Both columns of " + listed(constant_pairs) +
                " are constant (no spread): the t test divides by their spread, so T and P(T) " +
                (constant_pairs.size() == 1 ? "of that pair are" : "of those pairs are") +
                " left empty; the other tests are computed");
  if (undefined != nullptr)
    *undefined =
        static_cast<int>(no_inefficiency.size() + zero_mean.size() + constant_pairs.size());
  return table;
}

bool CheckScores(const TDataset& data, const std::string& file_name) {
  if (data.m() == 0 || data.n() == 0)
    return ShowWarning("The file " + file_name + " has no scores");
  bool ok = true;
  if (data.n() < 2)
    ok = ShowWarning("The file " + file_name + " has one score column; the tests compare pairs "
                     "of columns, so at least two are needed");
  if (data.m() < 2)
    ok = ShowWarning("The file " + file_name + " has scores of one unit; the tests need at least "
                     "two rows");
  constexpr int kMaxReported = 5;
  int bad = 0;
  for (int32_t j = 1; j <= data.n(); ++j) {
    for (int32_t i = 1; i <= data.m(); ++i) {
      const double x = data.E(i, j);
      if (x > 0) continue;
      if (++bad > kMaxReported) continue;
      const std::string column = j <= data.VarNames.Count() ? data.VarNames[j - 1] : "";
      const std::string unit = i <= data.CaseNames.Count() ? data.CaseNames[i - 1] : "";
      ShowWarning("The score " + FloatText(x) + " of unit " + unit + " (row " + std::to_string(i) +
                  ") in column " + column + " is not positive: efficiency scores are above 0");
    }
  }
  if (bad > kMaxReported)
    ShowWarning(std::to_string(bad - kMaxReported) + " more scores are not positive");
  return ok && bad == 0;
}

std::string TableLine(const TTableFields& fields) {
  if (fields.size() == 1 && fields.front().empty()) return "\"\"";
  std::string line;
  for (size_t f = 0; f < fields.size(); ++f) {
    if (f > 0) line.push_back(',');
    line += CsvCell(fields[f]);
  }
  return line;
}

std::string TestFileName(const std::string& base_name) {
  return "Test " + SafeFileName(base_name) + ".csv";
}

std::string TidyFileName(const std::string& base_name) {
  return "Test " + SafeFileName(base_name) + " tidy.csv";
}

std::string TidyLine(const TTidyRow& row) {
  std::string value;
  if (std::isinf(row.value))
    value = row.value > 0 ? "Inf" : "-Inf";
  else
    value = FloatText(row.value, '.');
  return CsvCell(row.h0) + "," + CsvCell(row.alt) + "," + CsvCell(row.statistic) + "," + value;
}

void TTestTool::OpenFile(const std::string& path) {
  data_.reset();
  file_name_text_ = path;
  auto data = std::make_unique<TDataset>();
  data->ReadData(path);
  data_ = std::move(data);
  base_name_ = FileBaseName(path);
  caption_ = std::string(kTestTitle) + " - " + base_name_ + " -  N = " + std::to_string(data_->m());
}

bool TTestTool::Go(const TOutputOptions& options) {
  files_written_.clear();
  undefined_ = 0;
  if (!data_ || !CheckScores(*data_, file_name_text_)) return false;
  // The whole table is computed before a file is opened, so that a fault leaves no file.
  std::vector<TTidyRow> tidy;
  const std::vector<TTableFields> table =
      BuildTestTable(*data_, caption_, TidyFile.empty() ? nullptr : &tidy, &undefined_);
  const TOutputSession outputs({file_name_text_}, OutputFiles(), options);
  TTextWriter file(TestFileName(base_name_));
  for (const TTableFields& fields : table) file.WriteLine(TableLine(fields));
  file.Close();
  files_written_.push_back(file.FileName());
  if (!TidyFile.empty()) {
    TTextWriter tidy_file(TidyFile);
    tidy_file.WriteLine(TableLine(TTableFields(std::begin(kTidyHeader), std::end(kTidyHeader))));
    for (const TTidyRow& row : tidy) tidy_file.WriteLine(TidyLine(row));
    tidy_file.Close();
    files_written_.push_back(tidy_file.FileName());
  }
  caption_ = std::string(kTestTitle) + " - " + base_name_ + " Finished";
  return true;
}

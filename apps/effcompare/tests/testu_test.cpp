// Tests of the comparison tool's core: opening a data file, the captions, and the table that "Go"
// writes, with its layout, its numbers against independent computations, and its failures.
#include "effcompare/core/TestU.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "effcompare/core/FloatFaults.h"
#include "reference_distributions.h"
#include "test_support.h"

namespace {

using TColumns = std::vector<std::vector<double>>;

// Writes a CSV data file with a title line, a header of `names` and one row per unit.
void WriteScores(const std::string& file, const std::vector<std::string>& names,
                 const TColumns& columns) {
  std::string text = "efficiency scores\r\nunit";
  for (const std::string& name : names) text += "," + name;
  text += "\r\n";
  for (size_t i = 0; i < columns.front().size(); ++i) {
    text += "u" + std::to_string(i + 1);
    for (const auto& column : columns) text += "," + FloatText(column[i], '.');
    text += "\r\n";
  }
  WriteFile(file, text);
}

std::vector<double> Ramp(int n, double first, double step) {
  std::vector<double> values;
  for (int i = 0; i < n; ++i) values.push_back(first + step * i);
  return values;
}

double Number(const std::string& field) {
  char* end = nullptr;
  const double value = std::strtod(field.c_str(), &end);
  EXPECT_TRUE(!field.empty() && *end == '\0') << "not a number: '" << field << "'";
  return value;
}

void ExpectRelative(double actual, double expected, double tolerance, const std::string& what) {
  EXPECT_NEAR(actual, expected, tolerance * std::max(1e-300, std::fabs(expected))) << what;
}

class TestToolTest : public ScratchFolderTest {
 protected:
  // Opens `file`, runs Go and returns the lines of the table file written.
  std::vector<std::string> RunGo(const std::string& file, const std::string& table_file) {
    tool_.OpenFile(file);
    EXPECT_TRUE(tool_.Go());
    EXPECT_TRUE(FileExists(table_file)) << table_file;
    return CrLfLines(ReadFile(table_file));
  }
  TTestTool tool_;
};

// The captions and names through a whole session: nothing loaded, a file opened (base name
// without its last extension), Go finished, and the next Go's table starting with the finished caption.
TEST_F(TestToolTest, CaptionsAndNames) {
  EXPECT_EQ(tool_.Caption(), "effcompare");
  EXPECT_FALSE(tool_.Go());  // nothing loaded: nothing done
  EXPECT_EQ(tool_.Caption(), "effcompare");

  WriteScores("farms.2004.csv", {"A", "B"}, {{0.5, 0.8, 1}, {0.6, 0.7, 0.9}});
  tool_.OpenFile("farms.2004.csv");
  EXPECT_EQ(tool_.FileNameText(), "farms.2004.csv");
  EXPECT_EQ(tool_.BaseName(), "farms.2004");
  EXPECT_EQ(tool_.Caption(), "effcompare - farms.2004 -  N = 3");
  ASSERT_TRUE(tool_.Go());
  EXPECT_EQ(tool_.Caption(), "effcompare - farms.2004 Finished");
  std::vector<std::string> lines = CrLfLines(ReadFile("Test farms.2004.csv"));
  ASSERT_GE(lines.size(), 1u);
  EXPECT_EQ(lines[0], "\"effcompare - farms.2004 -  N = 3\"");

  ASSERT_TRUE(tool_.Go());
  lines = CrLfLines(ReadFile("Test farms.2004.csv"));
  ASSERT_GE(lines.size(), 1u);
  EXPECT_EQ(lines[0], "\"effcompare - farms.2004 Finished\"");
}

// A failed open leaves no data set behind (a later Go must not test the old one) and keeps the
// caption.
TEST_F(TestToolTest, FailedOpenReleasesTheOldDataSet) {
  WriteScores("good.csv", {"A", "B"}, {{0.5, 0.8}, {0.6, 0.7}});
  tool_.OpenFile("good.csv");
  EXPECT_THROW(tool_.OpenFile("missing.csv"), EInOutError);
  EXPECT_EQ(tool_.Data(), nullptr);
  EXPECT_EQ(tool_.FileNameText(), "missing.csv");
  EXPECT_EQ(tool_.Caption(), "effcompare - good -  N = 2");
  EXPECT_FALSE(tool_.Go());
  EXPECT_FALSE(FileExists("Test good.csv"));
  EXPECT_FALSE(FileExists("Test missing.csv"));
}

// The layout for n = 25: the header, the three critical-value lines with their labels and blank
// fields, and the degrees-of-freedom line byte for byte, with every blank field and the two
// fields holding a comma in quotes.
TEST_F(TestToolTest, LayoutForTwentyFiveUnits) {
  WriteScores("scores.csv", {"vrs", "crs"}, {Ramp(25, 0.5, 0.02), Ramp(25, 0.3, 0.025)});
  const std::vector<std::string> lines = RunGo("scores.csv", "Test scores.csv");
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "\"effcompare - scores -  N = 25\"");
  EXPECT_EQ(lines[1], "H0,HAlt,DiffE,FH,P(FH),FE,P(FE),D,P(D),D+,P(D+),T,P(T)");
  EXPECT_EQ(lines[5],
            "adj/d.f.,\" \",\" \",\"25,25\",\" \",\"50,50\",\" \",3.53553390593274,\" \","
            "3.53553390593274,\" \",48,\" \"");
  const char* labels[] = {"0.90", "0.950", "0.990"};
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(lines[2 + c].rfind(std::string("Critical,") + labels[c] + ",\" \",", 0), 0u)
        << lines[2 + c];
    EXPECT_EQ(SplitCsvItems(lines[2 + c]).size(), 13u);
  }
  EXPECT_EQ(SplitCsvItems(lines[6 + 0]).size(), 13u);
  EXPECT_EQ(SplitCsvItems(lines[6 + 0])[0], "vrs");
}

// The critical values use n and n, 2n and 2n, s = sqrt(n / 2) and 2n - 2 degrees of freedom: each
// agrees with an independently computed quantile, and each p-value is 1 minus the level.
TEST_F(TestToolTest, CriticalValueLines) {
  const int n = 25;
  WriteScores("scores.csv", {"vrs", "crs"}, {Ramp(n, 0.5, 0.02), Ramp(n, 0.3, 0.025)});
  const std::vector<std::string> lines = RunGo("scores.csv", "Test scores.csv");
  ASSERT_EQ(lines.size(), 7u);
  const double s = std::sqrt(n / 2.0);
  const double levels[] = {0.9, 0.95, 0.99};
  for (int c = 0; c < 3; ++c) {
    const double p = levels[c];
    const std::vector<std::string> f = SplitCsvItems(lines[2 + c]);
    ASSERT_EQ(f.size(), 13u);
    const std::string at = " at level " + std::to_string(p);
    ExpectRelative(Number(f[3]), RefFQuantile(n, n, p), 1e-6, "FH critical" + at);
    ExpectRelative(Number(f[5]), RefFQuantile(2 * n, 2 * n, p), 1e-6, "FE critical" + at);
    ExpectRelative(Number(f[7]), RefKolmogorovQuantile(p) / s, 1e-6, "D critical" + at);
    ExpectRelative(Number(f[9]), std::sqrt(-std::log(1 - p) / 2) / s, 1e-12, "D+ critical" + at);
    ExpectRelative(Number(f[11]), RefTQuantile(2 * n - 2, p), 1e-6, "T critical" + at);
    for (int field : {4, 6, 8, 10, 12}) {
      EXPECT_NEAR(Number(f[field]), 1 - p, 1e-6) << "p-value field " << field << at;
    }
  }
  EXPECT_TRUE(port_.messages.empty());
}

// A pair line against statistics worked out here: the inefficiency transforms, the F ratios with
// n, n and 2n, 2n degrees of freedom, the KS statistics and the t statistic with its population
// standard deviations, and upper-tail p-values from independent distribution functions.
TEST_F(TestToolTest, PairLineStatistics) {
  const std::vector<double> x = {0.5, 0.8, 1.0, 0.4};
  const std::vector<double> y = {0.6, 0.9, 0.7, 1.0};
  const double n = 4;
  WriteScores("pair.csv", {"x", "y"}, {x, y});
  const std::vector<std::string> lines = RunGo("pair.csv", "Test pair.csv");
  ASSERT_EQ(lines.size(), 7u);
  const std::vector<std::string> f = SplitCsvItems(lines[6]);
  ASSERT_EQ(f.size(), 13u);

  double mean_x = 0, mean_y = 0, ux2 = 0, uy2 = 0, ux = 0, uy = 0;
  for (int i = 0; i < 4; ++i) {
    mean_x += x[i] / n;
    mean_y += y[i] / n;
    ux += (1 / x[i] - 1) / n;
    uy += (1 / y[i] - 1) / n;
    ux2 += (1 / x[i] - 1) * (1 / x[i] - 1);
    uy2 += (1 / y[i] - 1) * (1 / y[i] - 1);
  }
  double var_x = 0, var_y = 0;
  for (int i = 0; i < 4; ++i) {
    var_x += (x[i] - mean_x) * (x[i] - mean_x) / n;
    var_y += (y[i] - mean_y) * (y[i] - mean_y) / n;
  }
  const double fh = ux2 / uy2, fe = ux / uy;
  const double t = (mean_y - mean_x) / std::sqrt((var_x + var_y) / (n - 1));
  const double s = std::sqrt(n / 2);
  const double d = 0.5, d_plus = 0.5;  // by hand: F_x = 1/2, F_y = 0 on [0.5, 0.6)

  EXPECT_EQ(f[0], "x");
  EXPECT_EQ(f[1], "y");
  ExpectRelative(Number(f[2]), mean_y - mean_x, 1e-12, "DiffE");
  ExpectRelative(Number(f[3]), fh, 1e-12, "FH");
  ExpectRelative(Number(f[4]), 1 - static_cast<double>(RefFCdf(n, n, fh)), 1e-6, "P(FH)");
  ExpectRelative(Number(f[5]), fe, 1e-12, "FE");
  ExpectRelative(Number(f[6]), 1 - static_cast<double>(RefFCdf(2 * n, 2 * n, fe)), 1e-6, "P(FE)");
  EXPECT_EQ(Number(f[7]), d);
  ExpectRelative(Number(f[8]), 1 - static_cast<double>(RefKolmogorovCdf(d * s)), 1e-6, "P(D)");
  EXPECT_EQ(Number(f[9]), d_plus);
  ExpectRelative(Number(f[10]), std::exp(-2 * d_plus * d_plus * s * s), 1e-12, "P(D+)");
  ExpectRelative(Number(f[11]), t, 1e-12, "T");
  ExpectRelative(Number(f[12]), 1 - static_cast<double>(RefTCdf(2 * n - 2, t)), 1e-6, "P(T)");
}

// Two identical columns whose scores are not all equal: no difference by any statistic.
TEST_F(TestToolTest, IdenticalColumns) {
  const std::vector<double> scores = {0.45, 0.7, 1.0, 0.62, 0.88};
  WriteScores("same.csv", {"m1", "m2"}, {scores, scores});
  const std::vector<std::string> lines = RunGo("same.csv", "Test same.csv");
  ASSERT_EQ(lines.size(), 7u);
  const std::vector<std::string> f = SplitCsvItems(lines[6]);
  ASSERT_EQ(f.size(), 13u);
  EXPECT_EQ(f[0], "m1");
  EXPECT_EQ(f[1], "m2");
  EXPECT_EQ(f[2], "0");  // DiffE
  EXPECT_EQ(f[3], "1");  // FH
  EXPECT_NEAR(Number(f[4]), 0.5, 3e-7);
  EXPECT_EQ(f[5], "1");  // FE
  EXPECT_NEAR(Number(f[6]), 0.5, 3e-7);
  EXPECT_EQ(f[7], "0");  // D
  EXPECT_EQ(f[8], "1");
  EXPECT_EQ(f[9], "0");  // D+
  EXPECT_EQ(f[10], "1");
  EXPECT_EQ(f[11], "0");  // T
  EXPECT_EQ(f[12], "0.5");
}

// The number of pair lines and their order, with column i as the null hypothesis of pair (i, j).
TEST_F(TestToolTest, PairsInOrder) {
  struct Case {
    int columns;
    std::vector<std::pair<std::string, std::string>> pairs;
  };
  const Case cases[] = {
      {1, {}},
      {2, {{"c1", "c2"}}},
      {3, {{"c1", "c2"}, {"c1", "c3"}, {"c2", "c3"}}},
      {4, {{"c1", "c2"}, {"c1", "c3"}, {"c1", "c4"}, {"c2", "c3"}, {"c2", "c4"}, {"c3", "c4"}}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    TColumns columns;
    for (int j = 1; j <= c.columns; ++j) {
      names.push_back("c" + std::to_string(j));
      columns.push_back(Ramp(6, 0.3 + 0.05 * j, 0.1));
    }
    WriteScores("cols.csv", names, columns);
    if (c.columns == 1) {  // nothing to compare: refused, no table
      tool_.OpenFile("cols.csv");
      EXPECT_FALSE(tool_.Go());
      EXPECT_FALSE(FileExists("Test cols.csv"));
      continue;
    }
    const std::vector<std::string> lines = RunGo("cols.csv", "Test cols.csv");
    ASSERT_EQ(lines.size(), 6 + c.pairs.size()) << c.columns << " columns";
    for (size_t k = 0; k < c.pairs.size(); ++k) {
      const std::vector<std::string> f = SplitCsvItems(lines[6 + k]);
      ASSERT_EQ(f.size(), 13u);
      EXPECT_EQ(f[0], c.pairs[k].first) << c.columns << " columns, pair " << k;
      EXPECT_EQ(f[1], c.pairs[k].second) << c.columns << " columns, pair " << k;
    }
  }
}

// Data that "Go" refuses (a score that is not positive, a single row) or on which it meets a
// floating-point fault: no file is written and the caption keeps its text.
TEST_F(TestToolTest, RefusalsAndFaultsEndGoWithoutAFile) {
  struct Case {
    const char* name;
    TColumns columns;
    const char* problem;  // the warning of a refusal, or the fault
    bool fault;
  };
  const Case cases[] = {
      {"zero score",
       {{0.5, 0.0, 0.9}, {0.6, 0.7, 0.8}},
       "The score 0 of unit u2 (row 2) in column a",
       false},
      {"negative in the alternative",
       {{0.5, 0.4, 0.9}, {0.6, 0.7, -0.1}},
       "The score -0.1 of unit u3 (row 3) in column b",
       false},
      {"single row", {{0.5}, {0.6}}, "has scores of one unit", false},
      // A tiny score's inefficiency squared overflows.
      {"tiny score", {{0.5, 1e-200, 0.9}, {0.6, 0.7, 0.8}}, "Floating point overflow", true},
  };
  for (const Case& c : cases) {
    WriteScores("bad.csv", {"a", "b"}, c.columns);
    tool_.OpenFile("bad.csv");
    const std::string caption = tool_.Caption();
    port_.messages.clear();
    try {
      EXPECT_FALSE(tool_.Go()) << c.name;
      EXPECT_FALSE(c.fault) << c.name << ": no fault";
      ASSERT_FALSE(port_.messages.empty()) << c.name;
      EXPECT_NE(port_.messages[0].find(c.problem), std::string::npos) << port_.messages[0];
    } catch (const EMathError& fault) {
      EXPECT_TRUE(c.fault) << c.name;
      EXPECT_EQ(std::string(fault.what()).rfind(c.problem, 0), 0u) << c.name << ": " << fault.what();
    }
    EXPECT_FALSE(FileExists("Test bad.csv")) << c.name;
    EXPECT_EQ(tool_.Caption(), caption) << c.name;
  }
}

// Statistics the scores leave undefined are empty cells, named in a warning, and the rest is
// computed: a column of all 1 has no inefficiency, so the F tests with it as HAlt divide by zero
// (as H0 it gives F = 0); two constant columns have no spread for the t test.
TEST_F(TestToolTest, UndefinedStatisticsAreEmptyCells) {
  WriteScores("ones.csv", {"a", "ones", "c"}, {{0.5, 0.4, 0.9}, {1, 1, 1}, {0.8, 0.8, 0.8}});
  const std::vector<std::string> lines = RunGo("ones.csv", "Test ones.csv");
  ASSERT_EQ(lines.size(), 9u);
  const std::vector<std::string> a_ones = SplitCsvItems(lines[6]);
  const std::vector<std::string> a_c = SplitCsvItems(lines[7]);
  const std::vector<std::string> ones_c = SplitCsvItems(lines[8]);
  ASSERT_EQ(a_ones.size(), 13u);
  for (int f : {3, 4, 5, 6}) EXPECT_EQ(a_ones[f], "") << f;
  for (int f : {2, 7, 8, 9, 10, 11, 12}) EXPECT_NE(a_ones[f], "") << f;
  for (int f = 2; f < 13; ++f) EXPECT_NE(a_c[f], "") << f;
  EXPECT_EQ(ones_c[3], "0");  // FH: no inefficiency over some
  EXPECT_EQ(ones_c[5], "0");  // FE
  EXPECT_EQ(ones_c[11], "");
  EXPECT_EQ(ones_c[12], "");
  EXPECT_EQ(tool_.UndefinedStatistics(), 2);
  ASSERT_EQ(port_.messages.size(), 2u);
  EXPECT_EQ(port_.messages[0],
            "Every score of ones is 1 (no inefficiency): the F tests divide by the inefficiency "
            "of the alternative, so FH, P(FH), FE and P(FE) of the pairs with that column as HAlt "
            "are left empty; the other tests are computed");
  EXPECT_EQ(port_.messages[1],
            "Both columns of ones and c are constant (no spread): the t test divides by their "
            "spread, so T and P(T) of that pair are left empty; the other tests are computed");
}

// A score above 1 gives a negative inefficiency, which is used as it comes.
TEST_F(TestToolTest, ScoreAboveOneIsUsed) {
  WriteScores("super.csv", {"a", "b"}, {{1.25, 0.5, 0.8}, {0.6, 0.7, 0.9}});
  const std::vector<std::string> lines = RunGo("super.csv", "Test super.csv");
  ASSERT_EQ(lines.size(), 7u);
  const double ux2 = 0.2 * 0.2 + 1 + 0.25 * 0.25;
  const double uy2 = std::pow(1 / 0.6 - 1, 2) + std::pow(1 / 0.7 - 1, 2) + std::pow(1 / 0.9 - 1, 2);
  ExpectRelative(Number(SplitCsvItems(lines[6])[3]), ux2 / uy2, 1e-12, "FH");
}

// With a comma as the decimal mark, every number cell holds a comma and is quoted.
TEST_F(TestToolTest, DecimalCommaCellsAreQuoted) {
  SetDecimalSeparator(',');
  WriteFile("comma.csv",
            "scores\r\nunit,a,b\r\nu1,\"0,5\",\"0,6\"\r\nu2,\"0,8\",\"0,75\"\r\nu3,1,\"0,9\"\r\n");
  const std::vector<std::string> lines = RunGo("comma.csv", "Test comma.csv");
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[5],
            "adj/d.f.,\" \",\" \",\"3,3\",\" \",\"6,6\",\" \",\"1,22474487139159\",\" \","
            "\"1,22474487139159\",\" \",4,\" \"");
  // DiffE = 0.75 - 0.7666... in its quoted cell.
  EXPECT_EQ(lines[6].rfind("a,b,\"-0,01666666666666", 0), 0u) << lines[6];
  EXPECT_EQ(SplitCsvItems(lines[6]).size(), 13u);
}

// The tidy table holds the table's numbers, one row per pair and statistic, each value a plain
// number with a point as decimal mark (a comma-decimal locale here, as the table's own cells
// are then quoted "0,5"): the degrees of freedom "3,3" of the table become two numeric rows.
TEST_F(TestToolTest, TidyTableHoldsTheTablesNumbersOneARow) {
  WriteScores("three.csv", {"vrs", "crs", "fdh"},
              {{0.5, 0.8, 1, 0.6}, {0.4, 0.7, 0.9, 0.55}, {1, 0.9, 1, 0.8}});
  tool_.OpenFile("three.csv");
  SetDecimalSeparator(',');
  tool_.TidyFile = "tidy.csv";
  ASSERT_TRUE(tool_.Go());
  const std::vector<std::string> table = CrLfLines(ReadFile("Test three.csv"));
  EXPECT_EQ(tool_.FilesWritten(), (std::vector<std::string>{"Test three.csv", "tidy.csv"}));
  const std::vector<std::string> tidy = CrLfLines(ReadFile("tidy.csv"));
  ASSERT_EQ(tidy.size(), 1u + 3 * 10 + 3 * 18);
  EXPECT_EQ(tidy[0], "H0,HAlt,statistic,value");
  std::map<std::string, std::string> value_of;  // "H0|HAlt|statistic" -> value
  for (size_t k = 1; k < tidy.size(); ++k) {
    const std::vector<std::string> cells = SplitCsvItems(tidy[k]);
    ASSERT_EQ(cells.size(), 4u) << tidy[k];
    Number(cells[3]);  // a plain number, whatever the locale
    value_of[cells[0] + "|" + cells[1] + "|" + cells[2]] = cells[3];
  }
  auto comma = [](std::string text) {
    for (char& c : text)
      if (c == '.') c = ',';
    return text;
  };
  // Every number of every pair line (and of the critical lines) is the table's, cell by cell.
  const std::vector<std::string> header = SplitCsvItems(table[1]);
  for (size_t line = 2; line < table.size(); ++line) {
    if (line == 5) continue;  // the degrees of freedom, below
    const std::vector<std::string> cells = SplitCsvItems(table[line]);
    // The levels "0.950" and "0.990" of the table are "0.95" and "0.99" in the tidy table.
    const std::string alt = cells[0] == "Critical" ? cells[1].substr(0, 4) : cells[1];
    for (size_t j = 2; j < header.size(); ++j) {
      if (cells[j] == " ") continue;
      const auto at = value_of.find(cells[0] + "|" + alt + "|" + header[j]);
      ASSERT_NE(at, value_of.end()) << table[line] << " " << header[j];
      EXPECT_EQ(comma(at->second), cells[j]) << header[j];
    }
  }
  EXPECT_EQ(SplitCsvItems(table[5])[3], "4,4");
  for (const auto& [statistic, value] :
       std::map<std::string, std::string>{{"df1(FH)", "4"},
                                          {"df2(FH)", "4"},
                                          {"df1(FE)", "8"},
                                          {"df2(FE)", "8"},
                                          {"df(T)", "6"},
                                          {"adj(D)", "1.4142135623731"}})
    EXPECT_EQ(value_of["crs|fdh|" + statistic], value) << statistic;
  // Without TidyFile only the table is written.
  tool_.TidyFile.clear();
  ASSERT_TRUE(tool_.Go());
  EXPECT_EQ(tool_.FilesWritten(), (std::vector<std::string>{"Test three.csv"}));
}

// The table file stays in the current folder under a valid name whatever the data file is called.
TEST(TestFileNameTest, SafeNames) {
  EXPECT_EQ(TestFileName("farms"), "Test farms.csv");
  EXPECT_EQ(TestFileName("tab\there"), "Test tab_here.csv");
  EXPECT_EQ(TestFileName(FileBaseName("../up/farms.2004.csv")), "Test farms.2004.csv");
}

// A file that was already there is replaced, not appended to.
TEST_F(TestToolTest, GoOverwritesTheTable) {
  WriteFile("Test old.csv",
            "stale line\r\nstale line\r\nstale\r\nstale\r\nstale\r\nstale\r\n"
            "stale\r\nstale\r\nstale\r\n");
  WriteScores("old.csv", {"a", "b"}, {{0.5, 0.8, 1}, {0.6, 0.7, 0.9}});
  const std::vector<std::string> lines = RunGo("old.csv", "Test old.csv");
  EXPECT_EQ(lines.size(), 7u);
}

}  // namespace

/*
 * Exercises TDataset reading and writing and the file and text helpers around it. ReadData hands
 * each file to the PRN or CSV reader by its ending; both readers must refuse unusable values with
 * the file, line and column named, and a failed read leaves an empty dataset. The writers are
 * checked against byte-exact output, a read-back under both decimal marks, descriptive rows and
 * the split of very wide files. Smaller tests cover FloatText, SafeFileName, descriptive and
 * average rows, CopyCreate, FileInUse and warnings sent through the installed user port.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "dmatrix/Dmatrix.h"
#include "test_support.h"

namespace {

const double kNaN = std::nan("");

using DatasetFiles = ScratchFolderTest;

TEST_F(DatasetFiles, ReadDataPicksTheReaderByTheLastThreeCharacters) {
  const std::string prn = "title\r\n1 1\r\nx\r\nu1 2\r\n";
  const std::string csv = "title\r\n,x\r\nu1,2\r\n";
  struct Case {
    std::string name;
    bool is_csv;
  };
  // The ending is compared without regard to letter case: .CSV, .csv and .Csv go to the CSV
  // reader, and every other ending goes to PRN.
  for (const Case& c : std::vector<Case>{{"a.CSV", true},
                                         {"a.csv", true},
                                         {"a.Csv", true},
                                         {"a.prn", false},
                                         {"a.dat", false},
                                         {"a.txt", false}}) {
    // Each file holds the format its name does not announce, so only the right reader succeeds.
    WriteFile(c.name, c.is_csv ? csv : prn);
    TDataset d;
    d.ReadData(c.name);
    EXPECT_EQ(d.m(), 1) << c.name;
    EXPECT_EQ(d.E(1, 1), 2) << c.name;
    // The PRN reader records the file name; after a CSV read FileName stays empty.
    EXPECT_EQ(d.FileName, c.is_csv ? "" : c.name);
  }
}

TEST_F(DatasetFiles, PrnCasesQuotedNamesAndShortLines) {
  WriteFile("f.prn",
            "Farms 2004\r\n3 5 rest ignored\r\nx1 x2 y\r\n\"Firm A\" 1 2.5 3e2\r\nB 4 5\r\n"
            "C -1 +2 1.5E-1\r\nD\r\n   E    7 \"8\"junk   9\r\n");
  TDataset d;
  d.ReadPRN("f.prn");
  EXPECT_EQ(d.Name, "Farms 2004");
  EXPECT_EQ(d.m(), 5);
  EXPECT_EQ(d.n(), 3);
  EXPECT_EQ(d.mNet, 5);
  EXPECT_EQ(d.VarNames, (TNameList{"x1", "x2", "y"}));
  EXPECT_EQ(d.CaseNames, (TNameList{"Firm A", "B", "C", "D", "E"}));
  EXPECT_EQ(d.Row(1).CoreForm(), (std::vector<double>{1, 2.5, 300}));
  EXPECT_EQ(d.Row(2).CoreForm(), (std::vector<double>{4, 5, 0}));
  EXPECT_EQ(d.Row(3).CoreForm(), (std::vector<double>{-1, 2, 0.15}));
  EXPECT_EQ(d.Row(4).CoreForm(), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(d.Row(5).CoreForm(), (std::vector<double>{7, 8, 9}));
  // After a PRN read the global field separator is a blank.
  EXPECT_EQ(FieldSeparator(), ' ');
}

TEST_F(DatasetFiles, PrnReadsWholeWideLines) {
  // Each name takes about 20 characters, so the header line runs past 2,000.
  const int n = 120;  // far more than 400 characters per line
  std::string names, values;
  for (int j = 1; j <= n; ++j) {
    names += " variable_number_" + std::to_string(j);
    // The .125 fractions are exact in binary, so comparing with n + 0.125 needs no tolerance.
    values += " " + std::to_string(j) + ".125";
  }
  WriteFile("wide.prn", "wide\n" + std::to_string(n) + " 1\n" + names + "\nunit" + values + "\n");
  TDataset d;
  d.ReadPRN("wide.prn");
  EXPECT_EQ(d.VarNames[n - 1], "variable_number_" + std::to_string(n));
  EXPECT_EQ(d.E(1, n), n + 0.125);
}

TEST_F(DatasetFiles, PrnFaultsStopTheRead) {
  struct Case {
    std::string content;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"t\n2 3\na b\nu1 1 2\nu2 3 4\n", "announces 3 cases on line 2 but holds 2 case lines"},
      {"t\n2 1\na b\nu1 1 x2\n", "'x2' is not a valid floating point value"},
      {"t\n2 1\na b\nu1 1,5 2\n", "'1,5' is not a valid floating point value"},
      {"t\ntwo one\n", "must hold the number of variables and the number of cases"},
      {"t\n", "must hold the number of variables and the number of cases"},
      {"t\n2 1\na b\nu1 1 2 3\n", "Line 4 of file \"bad.prn\" holds a value ('3', column 4)"},
      // The announced sizes are checked against the lines before anything is allocated.
      {"t\n200000000 1\na b\nu1 1 2\n", "announces 200000000 variables on line 2 but its lines "
                                         "hold at most 2"},
  };
  for (const Case& c : cases) {
    WriteFile("bad.prn", c.content);
    // The dataset starts as 2×2, so the check below shows that a failed read empties it rather
    // than keeping the old shape.
    TDataset d(2, 2);
    try {
      d.ReadPRN("bad.prn");
      ADD_FAILURE() << "no error for " << c.content;
    } catch (const EPlatformError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(d.m(), 0);  // no dataset is produced
  }
  TDataset d;
  EXPECT_THROW(d.ReadPRN("no such file.prn"), EInOutError);
}

// Every value that is not a usable (finite) number stops the read of either format with the file,
// line and column named.
TEST_F(DatasetFiles, UnusableValuesNameFileLineAndColumn) {
  struct Case {
    std::string file, content, message;
  };
  // 1e309 and -1e309 overflow a double and are refused as not finite, like a spelled-out INF;
  // "12abc" shows that a number followed by other text is refused too.
  const std::vector<Case> cases = {
      {"v.csv", "t\n,a,b\nu1,1,2\nu2,3,NaN\n", "Line 4, column 3 (b) of file \"v.csv\": 'NaN' is not"},
      {"v.csv", "t\n,a,b\nu1,12abc,2\n", "Line 3, column 2 (a) of file \"v.csv\": '12abc' is not"},
      {"v.csv", "t\n,a,b\nu1,inf,2\n", "Line 3, column 2 (a) of file \"v.csv\": 'inf' is not a finite"},
      {"v.csv", "t\n,a,b\nu1,1,1e309\n", "Line 3, column 3 (b) of file \"v.csv\": '1e309' is not a "
                                          "finite"},
      {"v.prn", "t\n2 1\na b\nu1 NaN 2\n", "Line 4, column 2 (a) of file \"v.prn\": 'NaN' is not"},
      {"v.prn", "t\n2 1\na b\nu1 1 -1e309\n", "Line 4, column 3 (b) of file \"v.prn\": '-1e309' is "
                                              "not a finite"},
      {"v.prn", "t\n2 1\na b\nu1 1 -INF\n", "Line 4, column 3 (b) of file \"v.prn\": '-INF' is not a "
                                            "finite"},
  };
  for (const Case& c : cases) {
    WriteFile(c.file, c.content);
    TDataset d;
    try {
      d.ReadData(c.file);
      ADD_FAILURE() << "no error for " << c.content;
    } catch (const EConvertError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // A folder is no data file: a read error, not a crash.
  ASSERT_EQ(mkdir("folder.csv", 0755), 0);
  TDataset d;
  try {
    d.ReadData("folder.csv");
    ADD_FAILURE() << "a folder was read";
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("it is a folder"), std::string::npos) << e.what();
  }
}

// Only a writer makes a file in use: a file that is read-only for the user, or open for
// reading elsewhere, is not; one that another program locks to write it, or that a run owns as
// its output, is.
TEST_F(DatasetFiles, FileInUseOnlyWhileWritten) {
  WriteFile("r.csv", "t\n,a\nu,1\n");
  ASSERT_EQ(chmod("r.csv", 0444), 0);
  // Mode 0444 makes the file read-only, and the missing write permission alone must not count as
  // use.
  EXPECT_FALSE(FileInUse("r.csv"));
  int reader = open("r.csv", O_RDONLY);
  ASSERT_GE(reader, 0);
  // A shared lock is a reader's lock and does not count.
  ASSERT_EQ(flock(reader, LOCK_SH), 0);
  EXPECT_FALSE(FileInUse("r.csv"));
  close(reader);
  WriteFile("w.csv", "old");
  int writer = open("w.csv", O_WRONLY);
  ASSERT_GE(writer, 0);
  // An exclusive lock counts until closing the descriptor releases it.
  ASSERT_EQ(flock(writer, LOCK_EX), 0);
  EXPECT_TRUE(FileInUse("w.csv"));
  close(writer);
  EXPECT_FALSE(FileInUse("w.csv"));
  {
    // While the session object lives it holds w.csv as an output, so the file counts as in use;
    // leaving the scope releases it.
    TOutputSession run({}, {"w.csv"}, {"test", false});
    EXPECT_TRUE(FileInUse("w.csv"));
  }
  EXPECT_FALSE(FileInUse("w.csv"));
  EXPECT_FALSE(FileInUse("none.csv"));
}

TEST_F(DatasetFiles, CsvItemSplitting) {
  struct Case {
    std::string line;
    std::vector<std::string> items;
  };
  // The first item is empty for the case-name column. Unquoted blanks split items while quotes
  // keep them together, a trailing comma gives a last empty item, a doubled quote inside quotes is
  // one quote, an unclosed quote runs to the line end, and an empty line yields no items.
  const std::vector<Case> cases = {
      {",x1,x2", {"", "x1", "x2"}},
      {"u1, 1.5, 2", {"u1", "1.5", "2"}},
      {",\"input one\"", {"", "input one"}},
      {",input one", {"", "input", "one"}},
      {"a,,b,", {"a", "", "b", ""}},
      {"  \t a ,\"say \"\"hi\"\", ok\" ", {"a", "say \"hi\", ok"}},
      {"\"open", {"open"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCsvItems(c.line), c.items) << c.line;
}

TEST_F(DatasetFiles, CsvReadsCasesAndChecksEachLine) {
  // The title line is taken whole despite its comma; in the "u 2" line the two trailing empty
  // cells are allowed.
  WriteFile("a.csv", "Title, with comma\r\n,x1,\"input one\"\r\nu1, 1.5, 2\r\n\"u 2\",-3e-2,4,,\r\n");
  TDataset d;
  d.ReadCSV("a.csv");
  EXPECT_EQ(d.Name, "Title, with comma");
  EXPECT_EQ(d.VarNames, (TNameList{"x1", "input one"}));
  EXPECT_EQ(d.CaseNames, (TNameList{"u1", "u 2"}));
  EXPECT_EQ(d.CoreForm(), (std::vector<double>{1.5, 2, -0.03, 4}));
  // IndexOf ignores letter case and counts from 0, so the second name is at 1.
  EXPECT_EQ(d.VarNames.IndexOf("INPUT ONE"), 1);

  struct Case {
    std::string content;
    std::string message;
  };
  const std::vector<Case> failures = {
      {"t\n,a,b\nu1,1\n", "Line 3 of file"},
      {"t\n,a,b\nu1,1,2\n\nu3,1,2\n", "Line 4 of file"},
      {"t\n,a\nu1,abc\n", "'abc' is not a valid floating point value"},
      {"t\n,a\nu1,\n", "Line 3, column 2 (a) of file \"bad.csv\": the value is empty"},
      // A value beyond the named variables is an error; trailing empty cells are not.
      {"t\n,a\nu1,1,,7\n", "Line 3 of file \"bad.csv\" holds a value ('7', column 4) beyond the 1 "
                          "variables"},
  };
  for (const Case& c : failures) {
    WriteFile("bad.csv", c.content);
    TDataset bad;
    try {
      bad.ReadCSV("bad.csv");
      ADD_FAILURE() << c.content;
    } catch (const EPlatformError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST_F(DatasetFiles, CsvByteOrderMarksAndLineEnds) {
  // The title ends in a lone CR, which must count as a line end just like LF and CR LF.
  const std::string body = "t\r,x\nu1,2\r\n";
  std::string utf16le = "\xFF\xFE", utf16be = "\xFE\xFF";
  // "été" as the variable name in UTF-16 both ways.
  const std::u16string text = u"t\r\n,\u00e9t\u00e9\r\nu1,2\r\n";
  // Each UTF-16 unit is split into its two bytes, low byte first for little-endian and high byte
  // first for big-endian, after the byte order mark.
  for (char16_t u : text) {
    utf16le.push_back(static_cast<char>(u & 0xFF));
    utf16le.push_back(static_cast<char>(u >> 8));
    utf16be.push_back(static_cast<char>(u >> 8));
    utf16be.push_back(static_cast<char>(u & 0xFF));
  }
  struct Case {
    std::string bytes;
    std::string var;
  };
  // The plain body, the body with a UTF-8 byte order mark, and the two UTF-16 files must all read
  // the same, with the UTF-16 name returned in UTF-8.
  for (const Case& c : std::vector<Case>{{body, "x"},
                                         {"\xEF\xBB\xBF" + body, "x"},
                                         {utf16le, "\xC3\xA9t\xC3\xA9"},
                                         {utf16be, "\xC3\xA9t\xC3\xA9"}}) {
    WriteFile("b.csv", c.bytes);
    TDataset d;
    d.ReadCSV("b.csv");
    EXPECT_EQ(d.Name, "t");
    EXPECT_EQ(d.VarNames, (TNameList{c.var}));
    EXPECT_EQ(d.m(), 1);
    EXPECT_EQ(d.E(1, 1), 2);
  }
}

TEST(TextForm, GeneralFormOfNumbers) {
  struct Case {
    double value;
    std::string point, comma;
  };
  // Numbers print with at most 15 significant digits: 0.1 + 0.2 gives 0.3, and 2/3 ends in 667.
  // The plain form runs from 0.0001 up to 15 integer digits; beyond that, the E form has no plus
  // sign and no leading zeros in the exponent. Negative zero prints as 0, infinities as INF, and
  // NaN as empty text.
  const std::vector<Case> cases = {
      {0.0001, "0.0001", "0,0001"},
      {1e-5, "1E-5", "1E-5"},
      {1.5e20, "1.5E20", "1,5E20"},
      {-2.5e-7, "-2.5E-7", "-2,5E-7"},
      {1.25e-300, "1.25E-300", "1,25E-300"},
      {-1e100, "-1E100", "-1E100"},
      {1e15, "1E15", "1E15"},
      {999999999999999.0, "999999999999999", "999999999999999"},
      {123456.789, "123456.789", "123456,789"},
      {0.1 + 0.2, "0.3", "0,3"},
      {2.0 / 3, "0.666666666666667", "0,666666666666667"},
      {-0.0, "0", "0"},
      {100, "100", "100"},
      {HUGE_VAL, "INF", "INF"},
      {-HUGE_VAL, "-INF", "-INF"},
      {kNaN, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FloatText(c.value, '.'), c.point);
    EXPECT_EQ(FloatText(c.value, ','), c.comma);
  }
}

TEST(TextForm, SafeFileNamesStayInTheFolder) {
  struct Case {
    std::string in, out;
  };
  // A run of two or more dots becomes one underscore, as does each slash, backslash and tab, while
  // single dots stay: "../../" gives four underscores and "..." gives one.
  for (const Case& c : std::vector<Case>{{"DEBUG ../../etc/x.csv", "DEBUG ____etc_x.csv"},
                                         {"a\\b\tc", "a_b_c"},
                                         {"farms.2004.csv", "farms.2004.csv"},
                                         {"...", "_"}}) {
    EXPECT_EQ(SafeFileName(c.in), c.out);
  }
}

// A written dataset must read back with the same names and values, whatever the names hold and
// whichever decimal mark is in use.
TEST_F(DatasetFiles, WrittenCsvReadsBackUnchanged) {
  for (char mark : {'.', ','}) {
    SetDecimalSeparator(mark);
    TDataset d(3, 3);
    d.Name = "Results, first run";
    d.VarNames = {"plain", "with, comma", "say \"x\" now"};
    d.CaseNames = {"Firm A", "tab\there", "u3"};
    // These values test the 15-digit text: a 15-digit integer, 1e20 and 1e300 in E form, a tiny
    // negative, and 0.1 + 0.2.
    const double values[] = {1.5, -2.25e-9, 123456789012345.0, 1e20, 0.1 + 0.2, 7, 1e300, 0, -3};
    for (int k = 1; k <= 9; ++k) d.SetE1(k, values[k - 1]);
    d.Descriptives = false;
    d.WriteCSV("out.csv");
    TDataset back;
    back.ReadCSV("out.csv");
    EXPECT_EQ(back.Name, d.Name);
    EXPECT_EQ(back.VarNames, d.VarNames);
    EXPECT_EQ(back.CaseNames, d.CaseNames);
    ASSERT_EQ(back.m(), 3);
    ASSERT_EQ(back.n(), 3);
    // Values are compared by their text, since one written with 15 significant digits need not
    // read back bit for bit (0.1 + 0.2 reads back as 0.3).
    for (int k = 1; k <= 9; ++k)
      EXPECT_EQ(FloatText(back.E1(k)), FloatText(d.E1(k))) << "mark " << mark << " k " << k;
  }
}

TEST_F(DatasetFiles, CsvLayoutWithDescriptiveRows) {
  TDataset d(2, 2);
  d.Name = "T";
  d.VarNames = {"a", "b"};
  d.CaseNames = {"u1", "u2"};
  d.SetE(1, 1, 1);
  // A missing value is written as an empty cell and left out of its column's statistics.
  d.SetE(1, 2, kNaN);
  d.SetE(2, 1, 3);
  d.SetE(2, 2, 4);
  d.WriteCSV("o.csv");
  // Column a holds 1 and 3: mean 2, sample SD sqrt(2), median 2, geometric mean sqrt(3). Column b
  // holds only 4, so its SD is NaN and its cell is empty.
  const std::string sd_a = FloatText(std::sqrt(2.0));
  EXPECT_EQ(ReadFile("o.csv"),
            "T\r\n,a,b\r\nu1,1,\r\nu2,3,4\r\n\r\nMean,2,4\r\nSD," + sd_a +
                ",\r\nCount,2,1\r\nMedian,2,4\r\nGeoMean," + FloatText(std::sqrt(3.0)) +
                ",4\r\nMin,1,4\r\nMax,3,4\r\n");
  // Only after the empty line and the descriptive rows are removed does it read back.
  TDataset back;
  // The blank line after the cases and the named statistic rows make the file fail as data.
  EXPECT_THROW(back.ReadCSV("o.csv"), EPlatformError);
}

TEST(Descriptives, RowsOfAColumnAndOfGroups) {
  TDataset d(4, 1);
  const double col[] = {1, 2, kNaN, 4};
  for (int i = 1; i <= 4; ++i) d.SetE(i, 1, col[i - 1]);
  // Seven rows come in the order Mean, SD, Count, Median, GeoMean, Min, Max. Over 1, 2 and 4 (the
  // NaN skipped) that gives mean 7/3, count 3, median 2 (the 2nd of three), min 1 and max 4.
  TDataset s = d.DescriptivesSet();
  EXPECT_EQ(s.m(), 7);
  EXPECT_EQ(s.mNet, 7);
  EXPECT_DOUBLE_EQ(s.E(1, 1), 7.0 / 3);
  EXPECT_EQ(s.E(3, 1), 3);
  EXPECT_EQ(s.E(4, 1), 2);
  EXPECT_EQ(s.E(6, 1), 1);
  EXPECT_EQ(s.E(7, 1), 4);
  EXPECT_EQ(s.Name, "");

  TDataset g(3, 1);
  g.VarNames = {"x"};
  // With groups, three rows per group follow the seven: group 1 holds 2 and 4 (mean 3, SD sqrt(2),
  // count 2), and group 2 holds only 5.
  g.Groups = {"1", "2"};
  g.GroupOf.Dim(3);
  const int groups[] = {1, 2, 1};
  const double x[] = {2, 5, 4};
  for (int i = 1; i <= 3; ++i) {
    g.GroupOf.SetE1(i, groups[i - 1]);
    g.SetE(i, 1, x[i - 1]);
  }
  TDataset gs = g.DescriptivesSet();
  EXPECT_EQ(gs.CaseNames, (TNameList{"Mean", "SD", "Count", "Median", "GeoMean", "Min", "Max",
                                     "GroupMean_1", "GroupSD_1", "GroupCount_1", "GroupMean_2",
                                     "GroupSD_2", "GroupCount_2"}));
  EXPECT_EQ(gs.E(8, 1), 3);
  EXPECT_DOUBLE_EQ(gs.E(9, 1), std::sqrt(2.0));
  EXPECT_EQ(gs.E(10, 1), 2);
  EXPECT_EQ(gs.E(11, 1), 5);
  EXPECT_TRUE(std::isnan(gs.E(12, 1)));  // the SD of one value
  EXPECT_EQ(gs.E(13, 1), 1);
}

TEST(Descriptives, AverageUnitsAfterTheRealCases) {
  TDataset d(5, 1);  // two cases, then room for AU and two group averages
  d.mNet = 2;
  d.CaseNames = {"u1", "u2"};
  d.SetE(1, 1, 2);
  d.SetE(2, 1, 4);
  d.Groups = {"north", "south"};
  d.GroupOf.Dim(2);
  d.GroupOf.SetE1(1, 1);
  d.GroupOf.SetE1(2, 1);
  // AddAU writes the mean of the mNet real cases, (2+4)/2 = 3, into row 3 and names that row AU.
  d.AddAU(3);
  // AddGroupAU writes one row per group from row 4 on: north holds both cases and gets mean 3,
  // while south holds none and gets NaN.
  d.AddGroupAU(4);
  EXPECT_EQ(d.CaseNames, (TNameList{"u1", "u2", "AU", "GAU_north", "GAU_south"}));
  EXPECT_EQ(d.E(3, 1), 3);
  EXPECT_EQ(d.E(4, 1), 3);
  EXPECT_TRUE(std::isnan(d.E(5, 1)));  // an empty group
}

TEST(Datasets, PutCopyTakesNamesAndGroups) {
  TDataset d(2, 1);
  d.Name = "n";
  d.FileName = "f.prn";
  d.IDName = "id";
  d.mNet = 1;
  d.Descriptives = false;
  d.VarNames = {"x"};
  d.CaseNames = {"a", "AU"};
  d.Groups = {"g"};
  d.GroupOf.Dim(1);
  d.GroupOf.SetE1(1, 1);
  // CopyCreate takes the names, mNet, the Descriptives flag and the group assignment along with
  // the values.
  TDataset c = TDataset::CopyCreate(d);
  EXPECT_EQ(c.Name, "n");
  EXPECT_EQ(c.FileName, "f.prn");
  EXPECT_EQ(c.IDName, "id");
  EXPECT_EQ(c.mNet, 1);
  EXPECT_FALSE(c.Descriptives);
  EXPECT_EQ(c.CaseNames, d.CaseNames);
  EXPECT_EQ(c.GroupOf.m(), 1);
  d.Groups.clear();
  EXPECT_EQ(TDataset::CopyCreate(d).GroupOf.m(), 0);  // no groups: GroupOf left empty
  TDoubleMatrix plain(3, 2);
  // From a plain matrix every row counts as a real case, so mNet equals m.
  TDataset from_plain = TDataset::CopyCreate(plain);
  EXPECT_EQ(from_plain.m(), 3);
  EXPECT_EQ(from_plain.mNet, 3);
}

TEST_F(DatasetFiles, WriteBigCsvSplitsBeyond16383Columns) {
  // kMaxCsvColumns columns fit one file; a single column more splits the output into numbered
  // files.
  for (int32_t n : {kMaxCsvColumns, kMaxCsvColumns + 1}) {
    TDataset d(1, n);
    d.Name = "big";
    d.CaseNames = {"u"};
    for (int32_t j = 1; j <= n; ++j) d.VarNames.Add("v" + std::to_string(j));
    d.SetE(1, n, 42);
    d.Descriptives = false;
    d.WriteBigCSV("inp.csv");
    if (n == kMaxCsvColumns) {
      EXPECT_TRUE(FileExists("inp.csv"));
      EXPECT_FALSE(FileExists("inp_1.csv"));
    } else {
      // The second part repeats the title and case names and holds only the 16384th column with
      // its value.
      EXPECT_EQ(ReadFile("inp_2.csv"), "big\r\n,v16384\r\nu,42\r\n");
      TDataset first;
      first.ReadCSV("inp_1.csv");
      EXPECT_EQ(first.n(), kMaxCsvColumns);
    }
  }
}

TEST_F(DatasetFiles, DebugWriteNamesAreSafe) {
  TDataset d(1, 1);
  d.VarNames = {"x"};
  d.CaseNames = {"u"};
  d.Name = "../escape/attempt";
  // The name goes through SafeFileName behind a "DEBUG " prefix with .csv appended; once FileName
  // is set, it is used instead of Name.
  EXPECT_EQ(d.DebugWrite(), "DEBUG __escape_attempt.csv");
  EXPECT_TRUE(FileExists("DEBUG __escape_attempt.csv"));
  d.FileName = "data/farms.prn";
  EXPECT_EQ(d.DebugWrite(), "DEBUG data_farms.prn.csv");
}

TEST_F(DatasetFiles, WritersReportFailures) {
  TDataset d(1, 1);
  d.VarNames = {"x"};
  d.CaseNames = {"u"};
  // A missing folder and a dataset with fewer case names than rows (2 rows, 1 name) both raise
  // EInOutError.
  EXPECT_THROW(d.WriteCSV("no/such/folder/x.csv"), EInOutError);
  TDataset nameless(2, 1);
  nameless.VarNames = {"x"};
  nameless.CaseNames = {"only one"};
  EXPECT_THROW(nameless.WriteCSV("n.csv"), EInOutError);
}

TEST_F(DatasetFiles, ServiceRoutines) {
  struct Case {
    std::string path, base;
  };
  // Only the last extension goes, so that farms.2004 and farms.2005 stay apart.
  for (const Case& c : std::vector<Case>{{"/data/farms.2004.prn", "farms.2004"},
                                         {"plain", "plain"},
                                         {"a.b.c", "a.b"},
                                         {"dir.v2/x", "x"},
                                         {".hidden.csv", ".hidden"},
                                         {"d/.hidden", ".hidden"}})
    EXPECT_EQ(FileBaseName(c.path), c.base);
  // CopyChars counts positions from 0: start 2 with three characters gives "cde", and a start at
  // the end gives an empty text.
  EXPECT_EQ(CopyChars("abcdef", 2, 3), "cde");
  EXPECT_EQ(CopyChars("abc", 3, 2), "");
  std::string s = "  a b  ";
  TrimBlanks(s);
  EXPECT_EQ(s, "a b");
  SetFieldSeparator(',');
  // ExtractField counts fields from 1; a quoted field keeps its comma and drops the text after the
  // closing quote, and a field beyond the last is empty.
  EXPECT_EQ(ExtractField(2, "a, \"b,c\" x ,d"), "b,c");
  EXPECT_EQ(ExtractField(3, "a, \"b,c\" x ,d"), "d");
  EXPECT_EQ(ExtractField(5, "a,b"), "");
  // The separator is shared state, set back to a blank here; with a blank separator, a run of
  // blanks counts as one split.
  SetFieldSeparator(' ');
  EXPECT_EQ(ExtractField(2, "a    b c"), "b");

  EXPECT_FALSE(FileInUse("absent.csv"));
}

TEST(Messages, WarningsGoThroughTheInstalledPort) {
  TRecordingPort port;
  // The scope installs the recording port on this thread and restores the previous one when the
  // test ends.
  TScopedUserPort scope(&port);
  // ShowWarning returns false every time, so a caller can assign its result to an ok flag.
  bool ok = ShowWarning("No inputs");
  EXPECT_FALSE(ok);
  EXPECT_EQ(port.messages, (std::vector<std::string>{"No inputs"}));
}

}  // namespace

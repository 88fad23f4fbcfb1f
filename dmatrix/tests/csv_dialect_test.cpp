// The CSV reader takes the files spreadsheets write in other locales (semicolons, tabs, decimal
// commas, names with blanks, a separator ending every line) and still reads older files as
// before; what it cannot read it refuses with a message that says how it split the lines.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "dmatrix/CsvDialect.h"
#include "dmatrix/Dmatrix.h"
#include "test_support.h"

namespace {

using ::testing::HasSubstr;

using CsvDialects = ScratchFolderTest;

std::string Fixture(const std::string& name) { return std::string(TEST_DATA_DIR) + "/" + name; }

TEST_F(CsvDialects, SpreadsheetFilesRead) {
  struct Case {
    std::string file;
    TNameList vars;
    TNameList cases;
    std::vector<std::vector<double>> rows;
  };
  const std::vector<Case> cases = {
      {"semicolon_decimal_comma.csv",
       {"Ärzte-", "Betten-", "Fälle+"},
       {"St Anne", "Riverside", "Nord; Tal"},
       {{52.4, 199, 2861}, {56.6, 198, 2931.5}, {27, 120, 1898}}},
      {"tab_separated.csv",
       {"doctors-", "beds-", "inpatients+"},
       {"St Anne", "Riverside"},
       {{52.4, 199, 2861}, {56.6, 198, 2931}}},
      {"unquoted_names_with_blanks.csv",
       {"doctors-", "inpatients+"},
       {"St Anne", "River side North"},
       {{52.4, 2861}, {56.6, 2931}}},
      // A separator at the end of every line names no variable and holds no value.
      {"trailing_separators.csv",
       {"doctors-", "inpatients+"},
       {"StAnne", "Riverside"},
       {{52.4, 2861}, {56.6, 2931}}},
      // An older file whose header is split by blanks reads as it always did.
      {"blanks_separate.csv",
       {"doctors-", "inpatients+"},
       {"StAnne", "Riverside"},
       {{52.4, 2861}, {56.6, 2931}}},
  };
  for (const Case& c : cases) {
    TDataset d;
    ASSERT_NO_THROW(d.ReadData(Fixture(c.file))) << c.file;
    EXPECT_EQ(d.VarNames, c.vars) << c.file;
    EXPECT_EQ(d.CaseNames, c.cases) << c.file;
    ASSERT_EQ(d.m(), static_cast<int32_t>(c.rows.size())) << c.file;
    for (int32_t i = 1; i <= d.m(); ++i)
      EXPECT_EQ(d.Row(i).CoreForm(), c.rows[i - 1]) << c.file << " row " << i;
  }
}

// A comma-separated file keeps the locale's decimal mark (quoted values may hold it), whatever
// another dialect would make of it.
TEST_F(CsvDialects, CommaFilesKeepTheLocaleMark) {
  SetDecimalSeparator(',');
  WriteFile("de.csv", "t\n,x,y\nu1,\"1,5\",2\n");
  TDataset d;
  d.ReadData("de.csv");
  EXPECT_EQ(d.Row(1).CoreForm(), (std::vector<double>{1.5, 2}));
}

TEST_F(CsvDialects, UnreadableFilesNameTheSeparator) {
  struct Case {
    std::string file;
    std::string content;
    std::vector<std::string> parts;
  };
  const std::vector<Case> cases = {
      {Fixture("semicolon_mixed_marks.csv"),
       "",
       {"Line 4, column 2 (x-)", "'1.5' is not a valid floating point value",
        "values separated by \";\", decimal comma"}},
      {"short.csv",
       "t\n;x;y\nu1;1\n",
       {"Line 3", "holds 2 items where a case name and 2 values are expected",
        "values separated by \";\""}},
      {"tabs.csv",
       "t\n\tx\ty\nu1\t1\t2\t3\n",
       {"Line 3", "holds a value ('3', column 4) beyond the 2 variables",
        "values separated by tabs"}},
      {"comma.csv",
       "t\n,x\nu 1,2\nu2,3,4\n",
       {"Line 3", "holds a value ('2', column 3)", "values separated by \",\" or blanks"}},
  };
  for (const Case& c : cases) {
    if (!c.content.empty()) WriteFile(c.file, c.content);
    TDataset d;
    try {
      d.ReadData(c.file);
      ADD_FAILURE() << c.file << " was read";
    } catch (const EPlatformError& e) {
      for (const std::string& part : c.parts) EXPECT_THAT(e.what(), HasSubstr(part)) << c.file;
    }
  }
}

TEST(CsvDialect, Detection) {
  struct Case {
    std::vector<std::string> lines;
    char separator;
    char mark;
    bool blanks_separate;
  };
  const std::vector<Case> cases = {
      {{"t", ",a,b", "u,1,2"}, ',', '.', false},
      {{"t", "a b c", "u 1 2"}, ',', '.', true},
      // A row that does not split like the header: the older reading for the whole file.
      {{"t", ",a,b", "u,1,2", "v w,1"}, ',', '.', true},
      {{"t", "id;a;b", "u;1;2"}, ';', '.', false},
      {{"t", "id;a;b", "u;1;2,5"}, ';', ',', false},
      {{"t", "id\ta\tb", "u\t1,5\t2"}, '\t', ',', false},
      // A comma inside quotes does not count, nor does it split.
      {{"t", "\"a,b\";c;d", "u;1;2"}, ';', '.', false},
      {{"t", "u,a;b,c", "u,1,2"}, ',', '.', false},
  };
  for (const Case& c : cases) {
    const TCsvDialect dialect = DetectCsvDialect(c.lines, '.');
    EXPECT_EQ(dialect.separator, c.separator) << c.lines[1];
    EXPECT_EQ(dialect.decimal_mark, c.mark) << c.lines[1];
    EXPECT_EQ(dialect.blanks_separate, c.blanks_separate) << c.lines[1];
  }
}

TEST(CsvDialect, SplittingBySeparatorAlone) {
  const TCsvDialect semicolon{';', ',', false};
  EXPECT_EQ(SplitCsvLine(" St Anne ; 1,5 ;\"a;\"\"b\"\" c\" ;", semicolon),
            (std::vector<std::string>{"St Anne", "1,5", "a;\"b\" c", ""}));
  const TCsvDialect tab{'\t', '.', false};
  EXPECT_EQ(SplitCsvLine("a b\t\t c", tab), (std::vector<std::string>{"a b", "", "c"}));
  const TCsvDialect loose{';', '.', true};
  EXPECT_EQ(SplitCsvLine("a b;c", loose), (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace

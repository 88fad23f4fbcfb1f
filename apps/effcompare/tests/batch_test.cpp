// Tests of the batch command line: called in-process as a function, compared with a direct call
// of the core, and once as the built program to see its exit code.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "effcompare/cli/RunBatch.h"
#include "effcompare/core/TestU.h"
#include "test_support.h"

namespace {

const char kScores[] =
    "scores\r\nunit,vrs,crs,fdh\r\nu1,0.5,0.4,1\r\nu2,0.8,0.7,0.9\r\nu3,1,0.9,1\r\n"
    "u4,0.6,0.55,0.8\r\n";

class BatchTest : public ScratchFolderTest {
 protected:
  int Run(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    return RunBatch(args, out_, err_);
  }
  std::ostringstream out_;
  std::ostringstream err_;
};

// The help, also asked of run (where it reads no file), goes to stdout with exit 0.
TEST_F(BatchTest, HelpPrintsUsage) {
  const std::vector<std::vector<std::string>> cases = {
      {"--help"}, {"run", "--help"}, {"run", "scores.csv", "-h"}};
  for (const auto& args : cases) {
    EXPECT_EQ(Run(args), kExitFinished);
    EXPECT_NE(out_.str().find("Usage: effcompare run FILE"), std::string::npos);
    EXPECT_NE(out_.str().find("--tidy TIDYFILE"), std::string::npos);
    EXPECT_EQ(err_.str(), "");
  }
}

TEST_F(BatchTest, WrongCommandLinesPrintUsageToStderr) {
  const std::vector<std::vector<std::string>> cases = {{},
                                                       {"run"},
                                                       {"go", "scores.csv"},
                                                       {"run", "a.csv", "b.csv"},
                                                       {"--help", "x"},
                                                       {"run", "a.csv", "--tidy"},
                                                       {"run", "a.csv", "--tidy", ""},
                                                       {"run", "a.csv", "--bogus"}};
  for (const auto& args : cases) {
    EXPECT_EQ(Run(args), kExitUsage) << args.size() << " arguments";
    EXPECT_NE(err_.str().find("Usage: effcompare run FILE"), std::string::npos);
    EXPECT_EQ(out_.str(), "");
  }
}

// The command line writes the very file the core writes for the same data set.
TEST_F(BatchTest, RunWritesTheCoresTable) {
  WriteFile("farms.csv", kScores);
  ASSERT_EQ(Run({"run", "farms.csv"}), kExitFinished) << err_.str();
  EXPECT_EQ(out_.str(), "Test farms.csv\n");
  EXPECT_EQ(err_.str(), "");
  const std::string from_batch = ReadFile("Test farms.csv");
  std::filesystem::remove("Test farms.csv");

  TTestTool tool;
  tool.OpenFile("farms.csv");
  ASSERT_TRUE(tool.Go());
  EXPECT_EQ(ReadFile("Test farms.csv"), from_batch);
  EXPECT_EQ(CrLfLines(from_batch).size(), 9u);

  // --tidy, before or after the file, writes the core's tidy table and lists it second.
  ASSERT_EQ(Run({"run", "--tidy", "farms tidy.csv", "farms.csv"}), kExitFinished) << err_.str();
  EXPECT_EQ(out_.str(), "Test farms.csv\nfarms tidy.csv\n");
  EXPECT_EQ(ReadFile("Test farms.csv"), from_batch);
  const std::string tidy = ReadFile("farms tidy.csv");
  tool.TidyFile = "core tidy.csv";
  ASSERT_TRUE(tool.Go());
  EXPECT_EQ(ReadFile("core tidy.csv"), tidy);
  EXPECT_EQ(CrLfLines(tidy).size(), 1u + 30 + 3 * 18);
}

// Failures: a message naming the problem on stderr, the exit code of its kind (1 a check of the
// scores, 3 a file that cannot be read), and no table file.
TEST_F(BatchTest, FailuresExitNonZero) {
  struct Case {
    const char* name;
    const char* content;  // nullptr: no file
    int exit_code;
    const char* message;
  };
  const Case cases[] = {
      {"missing.csv", nullptr, kExitFileError, "effcompare: cannot read missing.csv: "},
      {"words.csv", "t\r\nunit,a,b\r\nu1,0.5,high\r\n", kExitFileError,
       "effcompare: cannot read words.csv: Line 3, column 3 (b) of file \"words.csv\": 'high' is "
       "not a valid floating point value"},
      {"dir.csv", "", kExitFileError, "effcompare: cannot read dir.csv: Cannot read file"},
      {"empty.csv", "", kExitChecksFailed, "effcompare: The file empty.csv has no scores"},
      {"header.csv", "t\r\nunit,a,b\r\n", kExitChecksFailed,
       "effcompare: The file header.csv has no scores"},
      {"single.csv", "t\r\nunit,a\r\nu1,0.5\r\nu2,0.7\r\n", kExitChecksFailed,
       "effcompare: The file single.csv has one score column; the tests compare pairs of columns"},
      {"negative.csv", "t\r\nunit,a,b\r\nu1,0.5,0.4\r\nu2,0.8,-0.7\r\n", kExitChecksFailed,
       "effcompare: The score -0.7 of unit u2 (row 2) in column b is not positive"},
      {"zero.csv", "t\r\nunit,a,b\r\nu1,0.5,0\r\nu2,0.8,0.7\r\n", kExitChecksFailed,
       "effcompare: The score 0 of unit u1 (row 1) in column b is not positive"},
      {"one.csv", "t\r\nunit,a,b\r\nu1,0.5,0.6\r\n", kExitChecksFailed,
       "effcompare: The file one.csv has scores of one unit"},
  };
  for (const Case& c : cases) {
    if (std::string(c.name) == "dir.csv") {
      ASSERT_EQ(mkdir(c.name, 0755), 0);
    } else if (c.content != nullptr) {
      WriteFile(c.name, c.content);
    }
    EXPECT_EQ(Run({"run", c.name}), c.exit_code) << c.name;
    EXPECT_EQ(err_.str().rfind(c.message, 0), 0u) << c.name << ": " << err_.str();
    EXPECT_EQ(out_.str(), "") << c.name;
    const std::string base = std::string(c.name).substr(0, std::string(c.name).find('.'));
    EXPECT_FALSE(FileExists("Test " + base + ".csv")) << c.name;
  }
}

// The table never replaces the score file, however it is linked, and waits for (or with
// --no-wait refuses) another run writing it; a table that cannot be written is named as such,
// not as a failed computation, and the previous table stays whole.
TEST_F(BatchTest, TheScoreFileAndThePreviousTableAreSafe) {
  WriteFile("farms.csv", kScores);
  ASSERT_EQ(symlink("farms.csv", "Test farms.csv"), 0);
  EXPECT_EQ(Run({"run", "farms.csv"}), kExitUsage);
  EXPECT_EQ(err_.str(),
            "effcompare: The output file \"Test farms.csv\" is the input file \"farms.csv\" (the "
            "same file under another name): the run would replace it; nothing was written\n");
  EXPECT_EQ(ReadFile("farms.csv"), kScores);
  ASSERT_EQ(unlink("Test farms.csv"), 0);

  ASSERT_EQ(Run({"run", "farms.csv"}), kExitFinished);
  const std::string table = ReadFile("Test farms.csv");
  {
    TOutputSession other({}, {"Test farms.csv"}, {"effcompare run", false});
    EXPECT_EQ(Run({"run", "--no-wait", "farms.csv"}), kExitFileError);
    EXPECT_EQ(err_.str().rfind("effcompare: Another run is writing \"Test farms.csv\": effcompare "
                               "run (process ",
                               0),
              0u)
        << err_.str();
  }
  // A full disk, as the built program meets it (a file size limit with SIGXFSZ ignored; the
  // messages go through a pipe, which the limit does not touch).
  WriteFile("full.sh", std::string("trap '' XFSZ\n(ulimit -f 0; exec '") + EFFCOMPARE_EXECUTABLE +
                           "' run farms.csv) 2>&1 >/dev/null | cat >err.txt\n"
                           "exit ${PIPESTATUS[0]}\n");
  const int status = std::system("bash full.sh");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kExitFileError);
  EXPECT_EQ(ReadFile("err.txt"),
            "effcompare: Cannot write file \"Test farms.csv\": File too large; the file is left "
            "as it was\n");
  EXPECT_EQ(ReadFile("Test farms.csv"), table);
}

// Scores that leave a statistic undefined still give the table, with exit code 4 and the cause.
TEST_F(BatchTest, UndefinedStatisticsExitWithFour) {
  WriteFile("ones.csv", "t\r\nunit,a,b\r\nu1,0.5,1\r\nu2,0.8,1\r\nu3,0.7,1\r\n");
  EXPECT_EQ(Run({"run", "ones.csv"}), kExitNoValue);
  EXPECT_EQ(out_.str(), "Test ones.csv\n");
  EXPECT_NE(err_.str().find("effcompare: Every score of b is 1 (no inefficiency)"),
            std::string::npos)
      << err_.str();
  EXPECT_TRUE(FileExists("Test ones.csv"));
}

// A message of several lines (routine and problem) becomes one line on the error stream; a
// numerical routine's note reads as a warning.
TEST(StreamPortTest, OneLinePerMessage) {
  std::ostringstream err;
  TStreamPort port(err);
  port.ShowMessage("pause in routine ZBRENT\nroot must be bracketed");
  port.ShowMessage("pause in routine BETAI");
  port.ShowMessage("The file x.csv has no scores");
  EXPECT_EQ(err.str(),
            "effcompare: warning: numerical problem in ZBRENT: root must be bracketed (the "
            "computation went on)\n"
            "effcompare: warning: numerical problem in BETAI (the computation went on)\n"
            "effcompare: The file x.csv has no scores\n");
}

// The built program returns RunBatch's exit codes to the shell and is not killed by a
// floating-point fault.
TEST_F(BatchTest, ProgramExitCodes) {
  WriteFile("farms.csv", kScores);
  WriteFile("one.csv", "t\r\nunit,a,b\r\nu1,0.5,0.6\r\n");
  auto exit_code = [](const std::string& args) {
    const std::string command =
        std::string("'") + EFFCOMPARE_EXECUTABLE + "' " + args + " >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status)) << command;
    return WEXITSTATUS(status);
  };
  EXPECT_EQ(exit_code("run farms.csv"), kExitFinished);
  EXPECT_TRUE(FileExists("Test farms.csv"));
  EXPECT_EQ(exit_code("run one.csv"), kExitChecksFailed);
  EXPECT_NE(ReadFile("err.txt").find("scores of one unit"), std::string::npos);
  EXPECT_FALSE(FileExists("Test one.csv"));
  EXPECT_EQ(exit_code("--help"), kExitFinished);
  EXPECT_EQ(exit_code("bogus"), kExitUsage);
}

}  // namespace

/*
 * Drives the effscope command line through the fixture's Run, which takes an argument list and
 * returns an exit code while out_ and err_ collect what went to stdout and stderr. Each test then
 * checks the exit code, the message text and the result files written into the working folder.
 * Most tests are table-driven: a vector of cases runs in a loop, and the case's label or file name
 * is streamed into failing expectations so the failing row can be found. One test sets the same
 * choices on TDeaProgram directly and compares its files byte for byte with the command line's.
 * The last test checks SolverCodeText alone, without the fixture.
 */
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <sstream>

#include "effscope/cli/RunBatch.h"
#include "fixtures.h"

namespace {

using ::testing::HasSubstr;

using Cli = EffscopeCliTest;

TEST_F(Cli, UsageErrors) {
  // A valid one-unit file, so that in the cases that reach it only the options can be at fault,
  // never the data.
  WriteFile("d.csv", "t\n,x-,y+\nu1,1,1\n");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{}, "Usage: effscope run DATAFILE"},
      {{"go"}, "unknown command 'go'"},
      {{"run"}, "run needs a DATAFILE"},
      {{"run", "d.csv", "--dgp", "vrs"}, "--dgp takes SCALE:ORIENT"},
      {{"run", "d.csv", "--dgp", "xrs:inp"}, "unknown scale type 'xrs'"},
      {{"run", "d.csv", "--measures", "E1,E9"}, "unknown measure 'E9'"},
      {{"run", "d.csv", "--report", "everything"}, "unknown report 'everything'"},
      {{"run", "d.csv", "--input"}, "--input needs a value"},
      {{"run", "d.csv", "--fixed", "z"}, "no variable named 'z'"},
      {{"run", "d.csv", "--bogus"}, "unknown option --bogus"},
      {{"run", "d.csv", "--threads", "-1"}, "--threads takes a whole number"},
      {{"run", "d.csv", "--threads", "2x"}, "--threads takes a whole number"},
  };
  // Each case's message is streamed into the exit-code check, so a failing row names itself in the
  // test output.
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args), kExitUsage) << c.message;
    EXPECT_THAT(err_.str(), HasSubstr(c.message));
  }
  // Plain --help ends with kExitFinished, and its text must name every option of both commands,
  // including test-only ones such as --alt-input.
  EXPECT_EQ(Run({"--help"}), kExitFinished);
  for (const char* option :
       {"--obs", "--prices", "--input", "--output", "--exclude", "--fixed", "--group-by", "--dgp",
        "--measures", "--report", "--average-unit", "--threads", "--alt-input", "--bootstrap"})
    EXPECT_THAT(out_.str(), HasSubstr(option));
}

// `run --help` and `test --help` (anywhere among the command's arguments) give that command's
// help on stdout with exit 0 and read no file: run's without the test's options, test's without
// run's.
TEST_F(Cli, HelpOfEachCommand) {
  // has and lacks hold substrings that must, or must not, appear in the help text.
  struct Case {
    std::vector<std::string> args;
    std::string usage;
    std::vector<std::string> has, lacks;
  };
  const std::vector<Case> cases = {
      {{"run", "--help"},
       "Usage: effscope run DATAFILE [options]\n",
       {"--measures", "--report", "--tidy", "--bootstrap", "--seed", "--obs", "Exit codes:"},
       {"--alt-input", "or:"}},
      {{"run", "missing.csv", "--measures", "E1", "-h"},
       "Usage: effscope run DATAFILE [options]\n",
       {"--measures"},
       {"--alt-dgp"}},
      {{"test", "missing.csv", "--help"},
       "Usage: effscope test DATAFILE [options]\n",
       {"--alt-input", "--alt-not-fixed", "--alt-dgp", "--obs", "--iterations", "--plots",
        "Exit codes:"},
       {"--measures LIST", "--tidy FILE", "--bootstrap  "}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Run(c.args), kExitFinished) << c.args[0];
    // rfind with position 0 only matches at the start, so this is a prefix check: the help must
    // begin with the usage line.
    EXPECT_EQ(out_.str().rfind(c.usage, 0), 0u) << out_.str().substr(0, 80);
    for (const std::string& text : c.has) EXPECT_THAT(out_.str(), HasSubstr(text));
    for (const std::string& text : c.lacks)
      EXPECT_THAT(out_.str(), ::testing::Not(HasSubstr(text)));
    // An empty err_ shows that help stops before missing.csv is read, since a missing file would
    // give an error.
    EXPECT_EQ(err_.str(), "");
  }
}

// The exit code depends on the kind of failure: a file that cannot be read or parsed gives
// kExitFileError, and data that parses but fails a model check gives kExitChecksFailed.
TEST_F(Cli, ExitCodesForFilesAndChecks) {
  WriteFile("bad.csv", "t\n,x-,y+\nu1,1,abc\n");
  EXPECT_EQ(Run({"run", "bad.csv"}), kExitFileError);
  EXPECT_THAT(err_.str(), HasSubstr("'abc' is not a valid floating point value"));
  EXPECT_EQ(Run({"run", "missing.csv"}), kExitFileError);

  WriteFile("d.csv", "t\n,x-,y+\nu1,1,1\nu2,2,3\n");
  // X- matches the file's only input x- regardless of case, as the dup.csv case below treats x-
  // and X- as one name. Turning it into an output leaves no inputs.
  EXPECT_EQ(Run({"run", "d.csv", "--output", "X-"}), kExitChecksFailed);
  EXPECT_THAT(err_.str(), HasSubstr("effscope: No inputs"));
  // A run that fails its checks must not write result files.
  EXPECT_FALSE(FileExists("d Summary vrs inputsaving results.csv"));
  // EC is asked for without --prices, which fails the checks.
  EXPECT_EQ(Run({"run", "d.csv", "--measures", "EC"}), kExitChecksFailed);
}

// The command line writes the same files as a direct run of the core with the same choices.
TEST_F(Cli, SameFilesAsTheCore) {
  // Four units with columns a, b, c and g; the options make a an output, b an input, c fixed, and
  // g excluded while grouping by it.
  WriteFile("d.csv", "t\n,a,b,c,g\nu1,1,1,5,1\nu2,2,3,5,2\nu3,4,4,6,1\nu4,4,3.5,5,2\n");
  ASSERT_EQ(Run({"run", "d.csv", "--output", "A", "--input", "b", "--exclude", "g", "--group-by",
                 "G", "--fixed", "c", "--dgp", "nirs:outp", "--measures", "E2,E3,E5",
                 "--report", "slacks,super", "--average-unit", "--threads", "2"}),
            kExitFinished);
  // stdout lists each file written, one per line and in writing order, so the whole string is
  // compared.
  const std::string listed = out_.str();
  EXPECT_EQ(listed,
            "d nirs outputincreasing results.csv\nd crs outputincreasing results.csv\n"
            "d Summary nirs outputincreasing results.csv\nd Run record.csv\n"
            "d Run record.sha256\n");
  const std::string cli_summary = ReadFile("d Summary nirs outputincreasing results.csv");
  const std::string cli_model = ReadFile("d nirs outputincreasing results.csv");

  // The same choices are set by hand; VarArray indices follow the column order a, b, c, g.
  TDeaProgram program;
  program.MainModel.OpenDataFile("d.csv");
  std::vector<TVariables>& rows = program.MainModel.VarArray;
  rows[0].Role = TRole::Output;
  rows[1].Role = TRole::Input;
  rows[2].Fixed = true;
  rows[3].Role = TRole::Excluded;
  rows[3].GroupBy = true;
  // The pair is given orientation first, so {outp, nirs} matches --dgp nirs:outp.
  program.MainModel.SetDGP({outp, nirs});
  program.Settings.Include = {MeasureType::E2, MeasureType::E3, MeasureType::E5};
  program.Settings.ReportSlacks = program.Settings.ReportSuper = true;
  program.Settings.AverageUnit = true;
  // The core writes under the same names and overwrites the command line's files, which is why
  // their contents were read into strings first.
  ASSERT_EQ(program.RunButtonClick(), TRunOutcome::kFinished);
  EXPECT_EQ(ReadFile("d Summary nirs outputincreasing results.csv"), cli_summary);
  EXPECT_EQ(ReadFile("d nirs outputincreasing results.csv"), cli_model);
  // Result files end lines with CRLF.
  EXPECT_THAT(cli_model, HasSubstr("Fixed: ,c\r\n"));
  EXPECT_THAT(cli_summary, HasSubstr("GAU_2"));
}

// The shipped example with every measure and every report.
TEST_F(Cli, ExampleWithAllMeasuresAndReports) {
  // The path of the shipped examples comes from the EXAMPLES_DIR macro.
  const std::string examples = EXAMPLES_DIR;
  ASSERT_EQ(Run({"run", examples + "/hospitals.csv", "--prices", examples + "/hospital_prices.csv",
                 "--exclude", "region", "--group-by", "region", "--measures",
                 "E1,E2,E3,E4,E5,EC,EA,EO,LA,Slack,Eps1,Eps2,Eps3", "--report",
                 "reference,adjusted,super,torgersen,slacks,shadow,optimal,lambda",
                 "--average-unit"}),
            kExitFinished)
      << err_.str();
  // The exact list and order of files for this choice of measures and reports. Any file added,
  // dropped or reordered fails the test.
  EXPECT_EQ(out_.str(),
            "hospitals vrs additive_pareto results.csv\n"
            "hospitals vrs inputsaving results.csv\n"
            "hospitals vrs outputincreasing results.csv\n"
            "hospitals vrs cost results.csv\n"
            "hospitals crs additive_pareto results.csv\n"
            "hospitals crs inputsaving results.csv\n"
            "hospitals crs cost results.csv\n"
            "hospitals Summary vrs inputsaving results.csv\n"
            "hospitals Run record.csv\n"
            "hospitals Run record.sha256\n");
  // Each block title must stand alone on a line, bounded by CRLF on both sides, so a title found
  // inside some other cell does not count.
  for (const char* block : {"Efficiency", "Lambda", "Shadows", "Slacks",
                            "Input saving potential referencing shares (Torgersen's rho)",
                            "SuperEfficiency", "Slack adjusted efficiency"})
    EXPECT_THAT(ReadFile("hospitals vrs inputsaving results.csv"), HasSubstr(std::string("\r\n") + block + "\r\n"));
  EXPECT_THAT(ReadFile("hospitals vrs cost results.csv"), HasSubstr("\r\nOptimal Input Quantities\r\n"));
}

// Input that once gave a wrong or empty result with exit 0, or a crash: each now gives a clear
// message and the exit code of its kind (1 a data check, 3 a file that cannot be read). The
// fixture files are small; every case runs under the sanitizers in CI.
TEST_F(Cli, BadInputGetsAClearMessage) {
  // Shared data for several cases: three units, two inputs and one output.
  const std::string data = "t\n,x1-,x2-,y+\nu1,1,2,1\nu2,2,1,2\nu3,2,2,1\n";
  struct Case {
    std::string file, content;
    std::vector<std::string> options;
    int exit_code;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"dup.csv", "t\n,x-,X-,y+\nu1,1,2,1\nu2,2,1,2\n", {}, kExitChecksFailed,
       "The data file dup.csv names the variable x- more than once"},
      {"fixin.csv", data, {"--fixed", "x1-", "--fixed", "x2-"}, kExitChecksFailed,
       "Every input is fixed: nothing is left to scale radially"},
      {"fixout.csv", data, {"--fixed", "y+", "--dgp", "vrs:outp", "--measures", "E2"},
       kExitChecksFailed, "Every output is fixed: nothing is left to scale radially"},
      {"negp.csv", data, {"--prices", "negp_prices.csv", "--measures", "EC"}, kExitChecksFailed,
       "Input price file holds a negative price -1 of input x1- for unit u3"},
      {"inf.csv", "t\n,x-,y+\nu1,inf,1\n", {}, kExitFileError,
       "Line 3, column 2 (x-) of file \"inf.csv\": 'inf' is not a finite number"},
      {"over.csv", "t\n,x-,y+\nu1,1,1e309\n", {}, kExitFileError,
       "Line 3, column 3 (y+) of file \"over.csv\": '1e309' is not a finite number"},
      {"nan.csv", "t\n,x-,y+\nu1,1,2\nu2,NaN,1\n", {}, kExitFileError,
       "Line 4, column 2 (x-) of file \"nan.csv\": 'NaN' is not a valid floating point value"},
      {"abc.csv", "t\n,x-,y+\nu1,12abc,2\n", {}, kExitFileError,
       "Line 3, column 2 (x-) of file \"abc.csv\": '12abc' is not a valid"},
      {"cell.csv", "t\n,x-,y+\nu1,1,\n", {}, kExitFileError,
       "Line 3, column 3 (y+) of file \"cell.csv\": the value is empty"},
      {"nan.prn", "t\n2 1\nx- y+\nu1 NaN 1\n", {}, kExitFileError,
       "Line 4, column 2 (x-) of file \"nan.prn\": 'NaN' is not a valid"},
      {"nounits.csv", "t\n,x-,y+\n", {}, kExitChecksFailed, "The data file nounits.csv holds no units"},
      {"big.csv", "t\n,x-,y+\nu1,1e308,1\nu2,2e307,2\n", {}, kExitChecksFailed,
       "The value 1E308 of variable x- for unit u1 in the data file is too large"},
      {"folder.csv", "", {}, kExitFileError, "Cannot read file \"folder.csv\": it is a folder"},
      {"extra.csv", "t\n,x-,y+\nu1,1,1,,5\n", {}, kExitFileError,
       "Line 3 of file \"extra.csv\" holds a value ('5', column 5) beyond the 2 variables"},
      {"huge.prn", "t\n200000000 2\nx- y+\nu1 1 2\nu2 2 3\n", {}, kExitFileError,
       "announces 200000000 variables on line 2 but its lines hold at most 2"},
      {"obsmiss.csv", data, {"--obs", "obsmiss_obs.csv"}, kExitChecksFailed,
       "Observation file does not contain variable heading x2-"},
      {"noprices.csv", data, {"--measures", "EA"}, kExitChecksFailed,
       "give the input prices with --prices FILE"},
  };
  // Helper files named in the cases' options are written before the loop. The price file gives u3
  // the price -1 for x1-.
  WriteFile("negp_prices.csv", "p\n,x1-,x2-\nu1,1,1\nu2,1,1\nu3,-1,1\n");
  // The observation file lacks x2-, which the data file has.
  WriteFile("obsmiss_obs.csv", "o\n,y+,x1-\nv1,1,1\n");
  for (const Case& c : cases) {
    // The folder case needs a directory under the data file's name, so its empty content is never
    // used.
    if (c.file == "folder.csv")
      ASSERT_EQ(mkdir(c.file.c_str(), 0755), 0);
    else
      WriteFile(c.file, c.content);
    // Every case runs "run FILE" followed by its own options.
    std::vector<std::string> args = {"run", c.file};
    args.insert(args.end(), c.options.begin(), c.options.end());
    EXPECT_EQ(Run(args), c.exit_code) << c.file << ": " << err_.str();
    EXPECT_THAT(err_.str(), HasSubstr(c.message)) << c.file;
    // Empty stdout means no file was listed, so a rejected input writes nothing.
    EXPECT_EQ(out_.str(), "") << c.file << ": no file is written";
  }
}

// Cases that run, with the sound result: columns matched by name, a unit with zero cost left
// empty and named, a read-only data file read without an in-use warning, names that keep all
// but the last extension, and the tidy file.
TEST_F(Cli, SoundResultsForOddInput) {
  // The two dots check that output names drop only the last extension, giving "a.2004 …".
  WriteFile("a.2004.csv", "t\n,x1-,x2-,y+\nu1,1,2,1\nu2,2,1,2\nu3,2,2,1\n");
  // Mode 0444 makes the data file read-only; the run must still read it without an "in use"
  // warning.
  ASSERT_EQ(chmod("a.2004.csv", 0444), 0);
  // The observations list the variables in another order: matched by name.
  WriteFile("obs.csv", "o\n,y+,x2-,x1-\nv1,1,2,2\n");
  // Both prices for v1 are zero, so v1 has zero cost and its EC, EA and EO must be left empty
  // rather than computed.
  WriteFile("p.csv", "p\n,x2-,x1-\nv1,0,0\n");
  ASSERT_EQ(Run({"run", "a.2004.csv", "--obs", "obs.csv", "--prices", "p.csv", "--measures",
                 "E1,EC,EA,EO", "--tidy", "tidy.csv"}),
            kExitFinished)
      << err_.str();
  EXPECT_THAT(err_.str(), ::testing::Not(HasSubstr("in use")));
  EXPECT_THAT(err_.str(), HasSubstr("Unit v1 has zero cost at its input prices: its EC, EA and EO "
                                    "are left empty"));
  const std::string summary = ReadFile("a.2004 Summary vrs inputsaving results.csv");
  // v1 (x1 2, x2 2, y 1) against u1..u3: E1 = 0.75; no cost efficiency at zero cost.
  EXPECT_THAT(summary, HasSubstr("\r\nv1,0.75,0,0,0,0,,,,0,0,0,0,0\r\n"));
  // The cost file holds v1's name with nothing after it.
  EXPECT_THAT(ReadFile("a.2004 vrs cost results.csv"), HasSubstr("\r\nv1,\r\n"));
  const std::vector<std::string> tidy = CrLfLines(ReadFile("tidy.csv"));
  ASSERT_FALSE(tidy.empty());
  // The first line of the tidy file is its header.
  EXPECT_EQ(tidy[0], "unit,group,model,quantity,variable,value");
  // The model name "vrs inputsaving" holds a space and is quoted, while Summary is not. An empty
  // group field shows that no grouping was asked for.
  EXPECT_THAT(tidy, ::testing::Contains("v1,,\"vrs inputsaving\",Efficiency,E,0.75"));
  EXPECT_THAT(tidy, ::testing::Contains("v1,,Summary,E1,,0.75"));
  // The zero-cost unit's EC appears in the tidy file with an empty value, matching the summary.
  EXPECT_THAT(tidy, ::testing::Contains("v1,,Summary,EC,,"));
  // The tidy file is listed on stdout along with the result files.
  EXPECT_THAT(out_.str(), HasSubstr("tidy.csv\n"));

  // For a name that starts with a dot, the dot belongs to the stem, so the output names start with
  // ".hidden" and not with an empty stem.
  WriteFile(".hidden.csv", "t\n,x-,y+\nu1,1,1\nu2,2,3\n");
  ASSERT_EQ(Run({"run", ".hidden.csv"}), kExitFinished);
  EXPECT_TRUE(FileExists(".hidden Summary vrs inputsaving results.csv"));
}

TEST(SolverCodes, EachBitInWords) {
  // Code 3 sets two bits, and each bit must add its own phrase to the text.
  const std::string both = SolverCodeText(3);
  EXPECT_THAT(both, HasSubstr("infeasible"));
  EXPECT_THAT(both, HasSubstr("could not certify an optimum"));
  // The negative code -2 gets its own wording, separate from the bit phrases.
  EXPECT_THAT(SolverCodeText(-2), HasSubstr("out of memory"));
}

}  // namespace

#include <gmock/gmock.h>

#include <sstream>

#include "RunBatch.h"
#include "fixtures.h"

namespace {

using ::testing::HasSubstr;

class Cli : public EffscopeTest {
 protected:
  int Run(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    return RunBatch(args, out_, err_);
  }
  std::ostringstream out_, err_;
};

TEST_F(Cli, UsageErrors) {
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
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args), kExitUsage) << c.message;
    EXPECT_THAT(err_.str(), HasSubstr(c.message));
  }
  EXPECT_EQ(Run({"--help"}), kExitFinished);
  for (const char* option : {"--obs", "--prices", "--input", "--output", "--exclude", "--fixed",
                             "--group-by", "--dgp", "--measures", "--report", "--average-unit",
                             "--threads"})
    EXPECT_THAT(out_.str(), HasSubstr(option));
}

TEST_F(Cli, ExitCodesForFilesAndChecks) {
  WriteFile("bad.csv", "t\n,x-,y+\nu1,1,abc\n");
  EXPECT_EQ(Run({"run", "bad.csv"}), kExitFileError);
  EXPECT_THAT(err_.str(), HasSubstr("'abc' is not a valid floating point value"));
  EXPECT_EQ(Run({"run", "missing.csv"}), kExitFileError);

  WriteFile("d.csv", "t\n,x-,y+\nu1,1,1\nu2,2,3\n");
  EXPECT_EQ(Run({"run", "d.csv", "--output", "X-"}), kExitChecksFailed);
  EXPECT_THAT(err_.str(), HasSubstr("effscope: No inputs"));
  EXPECT_FALSE(FileExists("d Summary vrs inputsaving results.csv"));
  EXPECT_EQ(Run({"run", "d.csv", "--measures", "EC"}), kExitChecksFailed);
}

// The command line writes the same files as a direct run of the core with the same choices.
TEST_F(Cli, SameFilesAsTheCore) {
  WriteFile("d.csv", "t\n,a,b,c,g\nu1,1,1,5,1\nu2,2,3,5,2\nu3,4,4,6,1\nu4,4,3.5,5,2\n");
  ASSERT_EQ(Run({"run", "d.csv", "--output", "A", "--input", "b", "--exclude", "g", "--group-by",
                 "G", "--fixed", "c", "--dgp", "nirs:outp", "--measures", "E2,E3,E5",
                 "--report", "slacks,super", "--average-unit", "--threads", "2"}),
            kExitFinished);
  const std::string listed = out_.str();
  EXPECT_EQ(listed,
            "d nirs outputincreasing results.csv\nd crs outputincreasing results.csv\n"
            "d Summary nirs outputincreasing results.csv\nd Run record.csv\n");
  const std::string cli_summary = ReadFile("d Summary nirs outputincreasing results.csv");
  const std::string cli_model = ReadFile("d nirs outputincreasing results.csv");

  TDeaProgram program;
  program.MainModel.OpenDataFile("d.csv");
  std::vector<TVariables>& rows = program.MainModel.VarArray;
  rows[0].Role = TRole::Output;
  rows[1].Role = TRole::Input;
  rows[2].Fixed = true;
  rows[3].Role = TRole::Excluded;
  rows[3].GroupBy = true;
  program.MainModel.SetDGP({outp, nirs});
  program.Settings.Include = {MeasureType::E2, MeasureType::E3, MeasureType::E5};
  program.Settings.ReportSlacks = program.Settings.ReportSuper = true;
  program.Settings.AverageUnit = true;
  ASSERT_EQ(program.RunButtonClick(), TRunOutcome::kFinished);
  EXPECT_EQ(ReadFile("d Summary nirs outputincreasing results.csv"), cli_summary);
  EXPECT_EQ(ReadFile("d nirs outputincreasing results.csv"), cli_model);
  EXPECT_THAT(cli_model, HasSubstr("Fixed: ,c\r\n"));
  EXPECT_THAT(cli_summary, HasSubstr("GAU_2"));
}

// The shipped example with every measure and every report.
TEST_F(Cli, ExampleWithAllMeasuresAndReports) {
  const std::string examples = EXAMPLES_DIR;
  ASSERT_EQ(Run({"run", examples + "/hospitals.csv", "--prices", examples + "/hospital_prices.csv",
                 "--exclude", "region", "--group-by", "region", "--measures",
                 "E1,E2,E3,E4,E5,EC,EA,EO,LA,Slack,Eps1,Eps2,Eps3", "--report",
                 "reference,adjusted,super,torgersen,slacks,shadow,optimal,lambda",
                 "--average-unit"}),
            kExitFinished)
      << err_.str();
  EXPECT_EQ(out_.str(),
            "hospitals vrs additive_pareto results.csv\n"
            "hospitals vrs inputsaving results.csv\n"
            "hospitals vrs outputincreasing results.csv\n"
            "hospitals vrs cost results.csv\n"
            "hospitals crs additive_pareto results.csv\n"
            "hospitals crs inputsaving results.csv\n"
            "hospitals crs cost results.csv\n"
            "hospitals Summary vrs inputsaving results.csv\n"
            "hospitals Run record.csv\n");
  for (const char* block : {"Efficiency", "Lambda", "Shadows", "Slacks",
                            "Input saving potential referencing shares (Torgersen's rho)",
                            "SuperEfficiency", "Slack adjusted efficiency"})
    EXPECT_THAT(ReadFile("hospitals vrs inputsaving results.csv"), HasSubstr(std::string("\r\n") + block + "\r\n"));
  EXPECT_THAT(ReadFile("hospitals vrs cost results.csv"), HasSubstr("\r\nOptimal Input Quantities\r\n"));
}

}  // namespace

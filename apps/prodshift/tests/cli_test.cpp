/*
 * Tests the batch command line through RunBatch, with out and err captured in string streams. They
 * cover usage errors and help, exit codes for bad files, failed checks and infeasible values, and
 * whether the files match a direct core run and each thread count. They also check that the run
 * record's command line repeats a run, that outputs clashing with inputs are refused, and that
 * every written file is listed and checksummed. Two more run the installed program as a process
 * and use a cluster whose other rank fails.
 */
#include <gmock/gmock.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "effsolve.h"
#include "prodshift/cli/RunBatch.h"
#include "prodshift/core/mainmalm.h"
#include "test_support.h"

namespace {

using ::testing::HasSubstr;

// Each test builds its period files with WritePanel, runs one argument list through Run, and reads
// the listed files back from the working folder.
class Cli : public ScratchFolderTest {
 protected:
  // Both streams are cleared first, so each assertion sees only this call's output.
  int Run(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    return RunBatch(args, out_, err_);
  }
  // Three periods of one input x-, one output y+ and a third variable g; prod1999 has no unit C,
  // so C is in 1998 and 2000 only. Every written file name below begins with the stem "prod".
  void WritePanel() {
    WriteFile("prod1998.csv", "t\n,x-,y+,g\nA,1,1,1\nB,2,1,2\nC,3,2,1\n");
    WriteFile("prod1999.csv", "t\n,x-,y+,g\nA,1,2,1\nB,2,2,2\n");
    WriteFile("prod2000.csv", "t\n,x-,y+,g\nA,1,3,1\nB,1,1,2\nC,2,3,1\n");
  }
  std::ostringstream out_, err_;
};

TEST_F(Cli, UsageErrors) {
  WritePanel();
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Each argument list must fail with kExitUsage and put its message on err; the expected texts
  // are prefixes, so the seed case does not depend on the upper bound of seeds.
  const std::vector<Case> cases = {
      {{}, "Usage: prodshift run PERIODFILE..."},
      {{"go"}, "unknown command 'go'"},
      {{"run"}, "run needs at least one PERIODFILE"},
      {{"run", "prod1998.csv", "--model", "vrs"}, "--model takes SCALE:ORIENT"},
      {{"run", "prod1998.csv", "--model", "fdh:inp"}, "the FDH models have no Malmquist run"},
      {{"run", "prod1998.csv", "--model", "vrs:add"}, "unknown orientation 'add'"},
      {{"run", "prod1998.csv", "--profile", "yearly"}, "unknown profile 'yearly'"},
      {{"run", "prod1998.csv", "--reference", "x"}, "unknown reference 'x'"},
      {{"run", "prod1998.csv", "--base-period", "98"}, "--base-period needs --reference base"},
      {{"run", "prod1998.csv", "--reference", "base", "--base-period", "97"},
       "no period is labelled '97'"},
      {{"run", "prod1998.csv", "prod1999.csv", "--labels", "1"}, "--labels gives 1 labels for 2"},
      {{"run", "prod1998.csv", "prod1999.csv", "--prices", "p.csv"},
       "The number of input price files must equal the number of data files"},
      {{"run", "prod1998.csv", "--report", "everything"}, "unknown report 'everything'"},
      {{"run", "prod1998.csv", "--summaries", "all"}, "unknown summary 'all'"},
      {{"run", "prod1998.csv", "--decomposition", "size"}, "unknown decomposition 'size'"},
      {{"run", "prod1998.csv", "--fixed", "z"}, "no variable named 'z'"},
      {{"run", "prod1998.csv", "--threads", "-1"}, "--threads takes a whole number"},
      {{"run", "prod1998.csv", "--bogus"}, "unknown option --bogus"},
      {{"run", "prod1998.csv", "--iterations", "19"},
       "--iterations takes a whole number from 20 to 10000, not '19'"},
      {{"run", "prod1998.csv", "--procedure", "jackknife"},
       "--procedure takes smoothed or subsample"},
      {{"run", "prod1998.csv", "--seed", "-1"}, "--seed takes a whole number from 0 to"},
      {{"run", "prod1998.csv", "--smoothing"}, "--smoothing needs a value"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args), kExitUsage) << c.message;
    EXPECT_THAT(err_.str(), HasSubstr(c.message));
  }
  // The help text on out must name every option, the exit code 130 of a cancelled bootstrap, and
  // the captions of the profiles, references, summaries and decompositions in quotes.
  EXPECT_EQ(Run({"--help"}), kExitFinished);
  for (const char* text : {"--prices",
                           "--input",
                           "--output",
                           "--exclude",
                           "--fixed",
                           "--group-by",
                           "--model",
                           "--profile",
                           "--reference",
                           "--base-period",
                           "--labels",
                           "--report",
                           "--no-average-unit",
                           "--summaries",
                           "--decomposition",
                           "--threads",
                           "--tidy",
                           "--bootstrap",
                           "--procedure",
                           "--iterations",
                           "--sample-share",
                           "--smoothing",
                           "--full-report",
                           "--draw-files",
                           "--debug-files",
                           "--seed",
                           "\"Bootstrap measures\"",
                           "130  the bootstrap was cancelled",
                           "\"Contemporaneous (annual)\"",
                           "\"Sequential (accumulated)\"",
                           "\"Intertemporal (common)\"",
                           "\"Pooled base\"",
                           "\"Base period\"",
                           "\"Scale Decomposition\"",
                           "\"Pairwise Sample",
                           "vrs:inp]"})
    EXPECT_THAT(out_.str(), HasSubstr(text));
  // `run --help`, also after period files that are not there, gives the same help and reads
  // nothing.
  const std::string help = out_.str();
  // Help is answered before any period file is read, so "missing.csv" gives no error here and err
  // stays empty.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"run", "--help"}, {"run", "missing.csv", "-h"}}) {
    EXPECT_EQ(Run(args), kExitFinished);
    EXPECT_EQ(out_.str(), help);
    EXPECT_EQ(err_.str(), "");
  }
}

TEST_F(Cli, ExitCodesForFilesChecksAndMissingValues) {
  WritePanel();
  // A non-numeric cell and a missing file are file errors (kExitFileError), not usage errors.
  WriteFile("bad1997.csv", "t\n,x-,y+\nA,1,abc\n");
  EXPECT_EQ(Run({"run", "bad1997.csv"}), kExitFileError);
  EXPECT_THAT(err_.str(), HasSubstr("'abc' is not a valid floating point value"));
  EXPECT_EQ(Run({"run", "missing.csv"}), kExitFileError);
  // A cost model needs one price file per period; without them the run stops at its checks.
  EXPECT_EQ(Run({"run", "prod1998.csv", "prod1999.csv", "--model", "crs:cost"}), kExitChecksFailed);
  EXPECT_THAT(err_.str(), HasSubstr("give the input prices with --prices FILE"));
  // Declaring the only input x- an output leaves the model with no inputs.
  EXPECT_EQ(Run({"run", "prod1998.csv", "--output", "x-"}), kExitChecksFailed);
  EXPECT_THAT(err_.str(), HasSubstr("prodshift: No inputs"));

  // The label order differs from the file order: a warning that points to --labels.
  ASSERT_EQ(Run({"run", "prod1998.csv", "prod1999.csv", "prod2000.csv", "--exclude", "g", "--model",
                 "crs:inp"}),
            kExitFinished)
      << err_.str();
  // The labels given to these three files sort as text to 00, 98, 99, so the 2000 file would run
  // first; the warning says so and points to --labels.
  EXPECT_THAT(err_.str(), HasSubstr("ordered by their labels as text (00, 98, 99)"));
  EXPECT_THAT(err_.str(), HasSubstr("--labels"));
  // The default run writes the panel index of the crs input model, annual profile, pooled
  // reference.
  EXPECT_THAT(out_.str(), HasSubstr("prod M Panel crs inputsaving Annual Pooled.csv\n"));
  // Labels given in sorted path order run the periods in time order.
  ASSERT_EQ(Run({"run", "prod2000.csv", "prod1998.csv", "prod1999.csv", "--exclude", "g", "--model",
                 "crs:inp", "--labels", "1998,1999,2000", "--reference", "base", "--base-period",
                 "1999"}),
            kExitFinished)
      << err_.str();
  EXPECT_THAT(err_.str(), ::testing::Not(HasSubstr("ordered by their labels")));
  const std::string m = ReadFile("prod M Panel crs inputsaving Annual BasePeriod 1999.csv");
  // Base-period column names put the base label first and then the pair, e.g. M_1999_1998_1999.
  EXPECT_THAT(m, HasSubstr(",M_1999_1998_1998,M_1999_1998_1999,"));

  // A unit outside another period's variable-returns technology has no efficiency there: a
  // normal outcome, counted on standard error, not a failed run.
  EXPECT_EQ(Run({"run", "prod1998.csv", "prod1999.csv", "prod2000.csv", "--exclude", "g",
                 "--decomposition", "main,scale"}),
            kExitFinished);
  EXPECT_THAT(err_.str(), HasSubstr("cross-period efficiencies are infeasible"));
  EXPECT_THAT(out_.str(), HasSubstr("prod ME Panel vrs inputsaving Annual Pooled.csv\n"));
}

// The command line writes the same files as a direct run of the core with the same choices, and
// the same files on one thread as on two.
TEST_F(Cli, SameFilesAsTheCoreOnAnyThreadCount) {
  WritePanel();
  // Thread count is the last argument so the second run can swap it with two.back().
  const std::vector<std::string> args = {"run",
                                         "prod1998.csv",
                                         "prod1999.csv",
                                         "prod2000.csv",
                                         "--exclude",
                                         "G",
                                         "--group-by",
                                         "g",
                                         "--model",
                                         "nirs:outp",
                                         "--profile",
                                         "sequential",
                                         "--summaries",
                                         "panel,sample",
                                         "--decomposition",
                                         "main,bias,scale,group",
                                         "--tidy",
                                         "tidy.csv",
                                         "--threads",
                                         "1"};
  const int code = Run(args);
  // kExitNoValue is accepted as well as kExitFinished; the two-thread run must then give the same
  // code.
  ASSERT_TRUE(code == kExitFinished || code == kExitNoValue) << err_.str();
  std::vector<std::string> files;
  std::stringstream listed(out_.str());
  // Out lists one written file per line, the run record included.
  for (std::string line; std::getline(listed, line);) files.push_back(line);
  ASSERT_GT(files.size(), 20u);
  std::map<std::string, std::string> one_thread;
  for (const std::string& file : files)
    if (file.find("Run record") == std::string::npos) one_thread[file] = ReadFile(file);
  // The tidy file is long form; "sequential" and "nirs:outp" appear in model names as
  // "Accumulated" and "nirs outputincreasing".
  EXPECT_THAT(one_thread["tidy.csv"], HasSubstr("unit,group,model,quantity,variable,value\r\n"));
  EXPECT_THAT(one_thread["tidy.csv"],
              HasSubstr("A,1,\"Panel nirs outputincreasing Accumulated Pooled\",M,M_Pool_00_98,"));

  std::vector<std::string> two = args;
  two.back() = "2";
  ASSERT_EQ(Run(two), code);
  // Every file of the one-thread run, read back after the two-thread run, must be byte for byte
  // the same.
  for (const auto& [file, text] : one_thread) EXPECT_EQ(ReadFile(file), text) << file;

  // The same choices set directly on the core: the third variable is g, excluded and grouped by;
  // sample summaries map to Pairwise, and the bias, scale and group decompositions to their flags.
  TMalmquistProgram program;
  ASSERT_TRUE(program.OpenDataFiles({"prod1998.csv", "prod1999.csv", "prod2000.csv"}));
  program.VarArray[2].Role = TRole::Excluded;
  program.VarArray[2].GroupBy = true;
  program.Settings.ModelScale = nirs;
  program.Settings.ModelOrient = outp;
  program.Settings.Profile = TProfile::Accumulated;
  program.Settings.Pairwise = true;
  program.Settings.Bias = program.Settings.Scale = program.Settings.GroupFront = true;
  ASSERT_EQ(program.RunButtonClick(), TRunOutcome::kFinished);
  for (const std::string& file : program.FilesWritten()) {
    if (file.find("Run record") == std::string::npos) {
      // A file the command line did not write reads as an empty entry of one_thread, so a file
      // written only by the core fails this comparison.
      EXPECT_EQ(ReadFile(file), one_thread[file]) << file;
    }
  }
  // Resets the solver's thread setting, which the runs above set through --threads, so later tests
  // do not start from it.
  effsolve_set_threads(0);
}

// The run record names the files and choices, and its command line repeats the run.
TEST_F(Cli, RunRecordRepeatsTheRun) {
  WritePanel();
  WriteFile("price1998.csv", "t\n,x-\nA,1\nB,2\nC,1\n");
  WriteFile("price1999.csv", "t\n,x-\nA,1\nB,1\n");
  WriteFile("price2000.csv", "t\n,x-\nA,2\nB,1\nC,1\n");
  // The period files and their price files are given out of order but in matching positions; after
  // sorting, label a goes to prod1998 and label b to prod1999 with price1999, as the record lines
  // check.
  ASSERT_EQ(Run({"run",      "prod1999.csv",  "prod1998.csv",     "prod2000.csv",
                 "--prices", "price1999.csv", "--prices",         "price1998.csv",
                 "--prices", "price2000.csv", "--exclude",        "g",
                 "--model",  "crs:cost",      "--reference",      "base",
                 "--labels", "a,b,c",         "--base-period",    "b",
                 "--report", "efficiencies",  "--no-average-unit"}),
            kExitFinished)
      << err_.str();
  EXPECT_THAT(out_.str(), HasSubstr("prod Run record.csv\n"));
  const std::string first_run = out_.str();
  const std::string record = ReadFile("prod Run record.csv");
  for (const char* line :
       {"program,prodshift\r\n", "\"period file a\",prod1998.csv\r\n",
        "\"input price file b\",price1999.csv\r\n", "\"variable g\",excluded\r\n",
        "Models,crs:cost\r\n", "\"Enveloping reference\",\"Base period\"\r\n", "Base,b\r\n",
        "Efficiencies,on\r\n", "\"Average unit\",off\r\n"})
    EXPECT_THAT(record, HasSubstr(line));
  // The command line is quoted in the record; it is cut from after the opening quote to the quote
  // before the CR.
  const std::string key = "\"command line\",\"";
  const size_t at = record.find(key);
  ASSERT_NE(at, std::string::npos);
  std::string command = record.substr(at + key.size());
  command = command.substr(0, command.find("\"\r"));
  std::map<std::string, std::string> files;
  std::stringstream listed(first_run);
  for (std::string line; std::getline(listed, line);)
    if (line.find("Run record") == std::string::npos) files[line] = ReadFile(line);
  std::vector<std::string> args;
  std::stringstream words(command);
  // Splitting on blanks works only because no argument of these runs contains a space.
  for (std::string word; words >> word;) args.push_back(word);
  ASSERT_EQ(args[0], "prodshift");
  // The first word names the program and is dropped, so the rest can be handed to RunBatch.
  args.erase(args.begin());
  ASSERT_EQ(Run(args), kExitFinished) << command << "\n" << err_.str();
  // The repeat must list the same files in the same order and write the same contents; the run
  // record itself is left out of the comparison.
  EXPECT_EQ(out_.str(), first_run);
  for (const auto& [file, text] : files) EXPECT_EQ(ReadFile(file), text) << file;
}

// A bootstrapped cost run with the seed from the clock: the run record names the seed used, and
// its command line repeats the run file for file; the tidy file holds every report's columns.
TEST_F(Cli, BootstrapRunRecordRepeatsTheRun) {
  WritePanel();
  WriteFile("price1998.csv", "t\n,x-\nA,1\nB,2\nC,1\n");
  WriteFile("price1999.csv", "t\n,x-\nA,1\nB,1\n");
  WriteFile("price2000.csv", "t\n,x-\nA,2\nB,1\nC,1\n");
  ASSERT_EQ(Run({"run",
                 "prod1998.csv",
                 "prod1999.csv",
                 "prod2000.csv",
                 "--prices",
                 "price1998.csv",
                 "--prices",
                 "price1999.csv",
                 "--prices",
                 "price2000.csv",
                 "--exclude",
                 "g",
                 "--model",
                 "crs:cost",
                 "--labels",
                 "1998,1999,2000",
                 "--summaries",
                 "panel,sample",
                 "--bootstrap",
                 "--iterations",
                 "20",
                 "--seed",
                 "0",
                 "--full-report",
                 "--debug-files",
                 "--tidy",
                 "tidy.csv"}),
            kExitFinished)
      << err_.str();
  const std::string first_run = out_.str();
  for (const char* file :
       {"P M_Pool_1998_2000 Boot.csv\n", "S MC_1999_2000 Boot.csv\n",
        "P M_Pool_1998_1999 FullBootest.csv\n", "RadialSet 1999.csv\n", "RandomTheta 2000.csv\n",
        "DEBUG prod bootstrap front Pool iteration 1.csv\n"})
    EXPECT_THAT(first_run, HasSubstr(file));
  const std::string record = ReadFile("prod Run record.csv");
  // "Seed,0" records the choice of a seed from the clock; the seed actually drawn is recorded as
  // "seed used" and must not be 0.
  EXPECT_THAT(record, HasSubstr("Seed,0\r\n"));
  EXPECT_THAT(record, ::testing::Not(HasSubstr("\"seed used\",0\r\n")));
  EXPECT_THAT(
      ReadFile("tidy.csv"),
      HasSubstr("\r\nA,,\"Bootstrap Panel crs cost Annual Pooled\",M_Pool_1998_2000,Lo0.025,"));
  const std::string key = "\"command line\",\"";
  const size_t at = record.find(key);
  ASSERT_NE(at, std::string::npos);
  std::string command = record.substr(at + key.size());
  command = command.substr(0, command.find("\"\r"));
  // The recorded command spells out the default procedure along with the iteration count.
  EXPECT_THAT(command, HasSubstr(" --bootstrap --procedure smoothed --iterations 20 "));
  EXPECT_THAT(command, HasSubstr(" --debug-files"));
  EXPECT_THAT(record, HasSubstr("\"Debug files\",on\r\n"));
  std::map<std::string, std::string> files;
  std::stringstream listed(first_run);
  for (std::string line; std::getline(listed, line);)
    if (line.find("Run record") == std::string::npos) files[line] = ReadFile(line);
  std::vector<std::string> args;
  std::stringstream words(command);
  for (std::string word; words >> word;) args.push_back(word);
  // Unlike the run above, the program name is dropped without checking it.
  args.erase(args.begin());
  ASSERT_EQ(Run(args), kExitFinished) << command << "\n" << err_.str();
  EXPECT_EQ(out_.str(), first_run);
  for (const auto& [file, text] : files) EXPECT_EQ(ReadFile(file), text) << file;
}

// A period or price file named as an output, through a link or another spelling, stops the run
// before anything is written (exit 2); so does a file the run would write twice.
TEST_F(Cli, AnOutputThatIsAnInputIsRefused) {
  // Each price file holds one price per unit A, B and C, so the price checks pass and only the
  // tidy target is wrong.
  WritePanel();
  for (const char* year : {"1998", "1999", "2000"})
    WriteFile(std::string("price") + year + ".csv", "t\n,x-\nA,1\nB,1\nC,1\n");
  std::filesystem::create_symlink("price1999.csv", "soft.csv");
  const std::string before = ReadFile("prod1999.csv");
  // Tidy targets: an input by name, an input spelled with "./", a link to a price file, a file the
  // run writes anyway, and the run's own checksum file.
  for (const std::string& tidy :
       {std::string("prod1999.csv"), std::string("./prod2000.csv"), std::string("soft.csv"),
        std::string("PanelIndex.csv"), std::string("prod Run record.sha256")}) {
    EXPECT_EQ(
        Run({"run", "prod1998.csv", "prod1999.csv", "prod2000.csv", "--prices", "price1998.csv",
             "--prices", "price1999.csv", "--prices", "price2000.csv", "--tidy", tidy}),
        kExitUsage)
        << tidy;
    // The clash is found before the first write, so even PanelIndex.csv, always written by a
    // normal run, must be absent.
    EXPECT_THAT(err_.str(), HasSubstr("nothing was written")) << tidy;
    EXPECT_FALSE(FileExists("PanelIndex.csv"));
  }
  // The period file named as tidy output is unchanged.
  EXPECT_EQ(ReadFile("prod1999.csv"), before);
}

// Whatever the choices, a run writes exactly the files it named before its first write (the
// fixed index files included), lists each once and checks them all in its checksum file.
TEST_F(Cli, EveryFileIsNamedListedAndChecked) {
  WritePanel();
  // Three runs with few and many choices; options[1] serves as each run's trace label.
  const std::vector<std::vector<std::string>> runs = {
      {"--report", "efficiencies,reference,slacks,shadow", "--decomposition",
       "main,bias,scale,group", "--group-by", "g", "--exclude", "g", "--summaries", "panel,sample",
       "--tidy", "t.csv", "--bootstrap", "--iterations", "20", "--seed", "7", "--full-report"},
      // The scale decomposition under crs solves the constant-returns front twice: one file.
      {"--model", "crs:outp", "--profile", "common", "--report", "efficiencies,reference",
       "--decomposition", "main,scale", "--exclude", "g", "--bootstrap", "--iterations", "20",
       "--seed", "8"},
      {"--reference", "base", "--base-period", "99", "--profile", "sequential", "--exclude", "g",
       "--no-average-unit"},
  };
  for (const std::vector<std::string>& options : runs) {
    // Each run works in an empty "out" folder and reads its inputs from "..", so everything found
    // there was written by the run.
    std::filesystem::remove_all("out");
    std::filesystem::create_directory("out");
    std::filesystem::current_path("out");
    std::vector<std::string> args = {"run", "../prod1998.csv", "../prod1999.csv",
                                     "../prod2000.csv"};
    args.insert(args.end(), options.begin(), options.end());
    const int code = Run(args);
    EXPECT_TRUE(code == kExitFinished || code == kExitNoValue) << options[1] << err_.str();
    std::vector<std::string> listed;
    std::stringstream stream(out_.str());
    for (std::string line; std::getline(stream, line);) listed.push_back(line);
    std::set<std::string> present, hidden;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      const std::string name = entry.path().filename().string();
      (name[0] == '.' ? hidden : present).insert(name);
    }
    EXPECT_EQ(present, std::set<std::string>(listed.begin(), listed.end())) << options[1];
    // Equal sets but more listed lines than files would mean a file was listed twice.
    EXPECT_EQ(present.size(), listed.size()) << "a file listed twice";
    EXPECT_TRUE(hidden.empty()) << *hidden.begin();
    ASSERT_FALSE(listed.empty());
    // The checksum file is written last, after every file it covers.
    EXPECT_EQ(listed.back(), "prod Run record.sha256");
    // Verification needs the sha256sum tool and is skipped without it; --quiet -c fails if any
    // listed file differs.
    if (std::system("command -v sha256sum >/dev/null") == 0) {
      EXPECT_EQ(std::system("sha256sum --quiet -c 'prod Run record.sha256'"), 0) << options[1];
    }
    std::filesystem::current_path("..");
  }
}

// The installed program, run as a process on the shipped example.
TEST_F(Cli, ExampleAsAProcess) {
  // EXAMPLES_DIR and PRODSHIFT_EXE come from the build; every path is in single quotes for the
  // shell.
  const std::string dir = EXAMPLES_DIR "/farms/";
  const std::string command =
      std::string("'") + PRODSHIFT_EXE + "' run '" + dir + "farms2019.csv' '" + dir +
      "farms2020.csv' '" + dir + "farms2021.csv' --prices '" + dir +
      "farm_prices2019.csv' --prices '" + dir + "farm_prices2020.csv' --prices '" + dir +
      "farm_prices2021.csv' --exclude region --group-by region --model "
      "vrs:cost --summaries panel,sample > out.txt 2> err.txt";
  const int status = std::system(command.c_str());
  // WIFEXITED holds only when the process ended through exit, not a signal; only then is
  // WEXITSTATUS meaningful.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kExitFinished) << ReadFile("err.txt");
  // The output stem "farms" comes from the example file names, and "vrs cost" from --model
  // vrs:cost.
  EXPECT_THAT(ReadFile("out.txt"), HasSubstr("farms M Sample vrs cost Annual Pooled.csv\n"));
  EXPECT_THAT(ReadFile("err.txt"), HasSubstr("Finished running"));
  EXPECT_TRUE(FileExists("farms MF Panel vrs cost Annual Pooled.csv"));
}

}  // namespace

namespace {

// Rank 0 of a two-rank job whose other rank passes or fails the checks of the data, and fails in
// its share of the iterations.
class TFailingRankCluster : public TBootCluster {
 public:
  // checks_pass decides whether rank 1 passes the data checks; it always fails in its iterations.
  explicit TFailingRankCluster(bool checks_pass) : checks_pass_(checks_pass) {}
  int32_t Ranks() const override { return 2; }
  // The job passes its checks only if this rank and the other both pass.
  bool AllTrue(bool ok) override { return ok && checks_pass_; }

 protected:
  // Returns this rank's status as rank 0 and a failed rank 1 with the message "not enough memory".
  std::vector<TShareStatus> ExchangeStatus(const TShareStatus& mine) override {
    TShareStatus other;
    other.failed = true;
    other.message = "not enough memory";
    return {mine, other};
  }

 private:
  bool checks_pass_;
};

}  // namespace

// A job's rank 0 writes no bootstrap report when another rank failed its checks or its
// iterations, and says which; the exit code is 1 or 3.
TEST_F(Cli, AnotherRankThatFailsStopsTheJobWithoutReports) {
  WritePanel();
  const std::vector<std::string> args = {"run",          "prod1998.csv", "prod1999.csv",
                                         "prod2000.csv", "--exclude",    "g",
                                         "--bootstrap",  "--iterations", "20"};
  // Failed checks on rank 1 give kExitChecksFailed; passed checks with failed iterations give
  // kExitFileError and name rank 1 of 2 with its message.
  for (const bool checks_pass : {false, true}) {
    TFailingRankCluster cluster(checks_pass);
    out_.str("");
    err_.str("");
    EXPECT_EQ(RunBatch(args, out_, err_, cluster),
              checks_pass ? kExitFileError : kExitChecksFailed);
    EXPECT_THAT(err_.str(), HasSubstr(checks_pass ? "failed on rank 1 of 2: not enough memory; no "
                                                    "reports were written"
                                                  : "failed on another rank"));
    // In both cases no bootstrap report may be in the folder.
    for (const auto& entry : std::filesystem::directory_iterator("."))
      EXPECT_THAT(entry.path().filename().string(),
                  ::testing::Not(::testing::EndsWith("Boot.csv")));
  }
  // The same run alone writes them.
  ASSERT_EQ(Run(args), kExitFinished) << err_.str();
  EXPECT_THAT(out_.str(), HasSubstr(" Boot.csv\n"));
}

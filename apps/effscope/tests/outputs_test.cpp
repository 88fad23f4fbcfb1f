// The researcher's files are safe: a run never writes over one of its inputs or writes one file
// twice, two runs in one folder never mix their files, a run killed or stopped by a full disk
// never leaves a cut-off file under a result's name, and the checksum file beside the run record
// tells a whole run from a mixed one.
#include <gmock/gmock.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "fixtures.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

using Outputs = EffscopeCliTest;

const std::string kData = "t\n,x1-,x2-,y+\nu1,1,2,1\nu2,2,1,2\nu3,2,2,1\nu4,3,3,2\n";
const std::string kPrices = "t\n,x1-,x2-\nu1,1,1\nu2,1,2\nu3,2,1\nu4,1,1\n";

// The files of the current folder that a user sees (hidden ones left out), and all of them.
std::set<std::string> VisibleFiles(const std::string& folder = ".") {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name[0] != '.' && entry.is_regular_file()) names.insert(name);
  }
  return names;
}
std::set<std::string> HiddenFiles(const std::string& folder = ".") {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name[0] == '.') names.insert(name);
  }
  return names;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

bool ChecksumsPass(const std::string& folder, const std::string& file) {
  const std::string command =
      "cd '" + folder + "' && sha256sum --quiet -c '" + file + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// An output named like an input, through another spelling or a link, or like another output of
// the run, stops the run before anything is written: exit 2, the inputs as they were.
TEST_F(Outputs, AnOutputThatIsAnInputIsRefused) {
  WriteFile("d.csv", kData);
  WriteFile("p.csv", kPrices);
  fs::create_directory("sub");
  ASSERT_EQ(link("d.csv", "hard.csv"), 0);
  fs::create_symlink("p.csv", "soft.csv");
  struct Case {
    std::string tidy;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"d.csv", "The output file \"d.csv\" is the input file \"d.csv\""},
      {"./sub/../p.csv", "is the input file \"p.csv\" (the same file under another name)"},
      {"hard.csv", "The output file \"hard.csv\" is the input file \"d.csv\""},
      {"soft.csv", "The output file \"soft.csv\" is the input file \"p.csv\""},
      {"d Run record.csv", "would write \"d Run record.csv\" twice"},
      {"./d Summary vrs inputsaving results.csv", "twice"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run({"run", "d.csv", "--prices", "p.csv", "--measures", "E1,EC", "--tidy", c.tidy}),
              kExitUsage)
        << c.tidy;
    EXPECT_THAT(err_.str(), HasSubstr(c.message)) << c.tidy;
    EXPECT_THAT(err_.str(), HasSubstr("nothing was written")) << c.tidy;
    EXPECT_EQ(out_.str(), "") << c.tidy;
  }
  EXPECT_EQ(ReadFile("d.csv"), kData);
  EXPECT_EQ(ReadFile("p.csv"), kPrices);
  EXPECT_EQ(VisibleFiles(), (std::set<std::string>{"d.csv", "p.csv", "hard.csv", "soft.csv"}));
  EXPECT_EQ(HiddenFiles(), std::set<std::string>{}) << "no lock left behind";
}

// Whatever the choices, a run writes exactly the files it named before its first write, lists
// them, names them in its record and in the checksum file that `sha256sum -c` checks.
TEST_F(Outputs, EveryFileIsNamedListedAndChecked) {
  const std::string examples = EXAMPLES_DIR;
  const std::vector<std::vector<std::string>> runs = {
      {"run",
       examples + "/hospitals.csv",
       "--prices",
       examples + "/hospital_prices.csv",
       "--exclude",
       "region",
       "--group-by",
       "region",
       "--measures",
       "E1,E2,E3,EC,EO,Eps1,Eps2",
       "--report",
       "reference,adjusted,super,torgersen,slacks,shadow,optimal,lambda",
       "--average-unit",
       "--bootstrap",
       "--iterations",
       "20",
       "--seed",
       "3",
       "--full-report",
       "--tidy",
       "sub/tidy.csv"},
      {"run", examples + "/hospitals.csv", "--exclude", "region", "--dgp", "fdh:outp", "--measures",
       "E2,E5", "--bootstrap", "--procedure", "subsample", "--iterations", "20", "--seed", "4"},
      {"test", examples + "/hospitals.csv", "--exclude", "region", "--alt-dgp", "crs:inp",
       "--iterations", "20", "--seed", "5", "--full-report"},
  };
  for (const std::vector<std::string>& args : runs) {
    fs::remove_all("out");
    fs::create_directories("out/sub");
    fs::current_path("out");
    const int code = Run(args);
    EXPECT_EQ(code, kExitFinished) << args[0] << " " << args[5] << "\n" << err_.str();
    std::vector<std::string> listed = Lines(out_.str());
    ASSERT_GE(listed.size(), 3u);
    // The record and then the checksums come last.
    const std::string record = listed[listed.size() - 2];
    EXPECT_EQ(record, "hospitals Run record.csv");
    EXPECT_EQ(listed.back(), "hospitals Run record.sha256");
    std::set<std::string> present = VisibleFiles();
    for (const std::string& name : VisibleFiles("sub")) present.insert("sub/" + name);
    EXPECT_EQ(present, std::set<std::string>(listed.begin(), listed.end()));
    EXPECT_EQ(HiddenFiles(), std::set<std::string>{}) << "no lock or temporary file left";
    EXPECT_EQ(HiddenFiles("sub"), std::set<std::string>{});
    std::vector<std::string> recorded;
    for (const std::string& line : SplitLines(ReadFile(record))) {
      const std::vector<std::string> items = SplitCsvItems(line);
      if (items.size() == 2 && items[0] == "result file") recorded.push_back(items[1]);
    }
    EXPECT_EQ(recorded, std::vector<std::string>(listed.begin(), listed.end() - 2));
    std::vector<std::string> checked;
    for (const std::string& line : Lines(ReadFile(listed.back())))
      checked.push_back(line.substr(66));
    EXPECT_EQ(checked, std::vector<std::string>(listed.begin(), listed.end() - 1));
    if (std::system("command -v sha256sum >/dev/null") == 0) {
      EXPECT_TRUE(ChecksumsPass(".", listed.back()));
    }
    fs::current_path("..");
  }
}

// A run that finds another run writing one of its files waits for it, or with --no-wait stops at
// once (exit 3) naming the run; the window's core (WaitForOutputs off) stops likewise.
TEST_F(Outputs, ARunOwnsItsFiles) {
  WriteFile("d.csv", kData);
  {
    TOutputSession other({}, {"d Summary vrs inputsaving results.csv"}, {"effscope run", false});
    EXPECT_EQ(Run({"run", "d.csv", "--no-wait"}), kExitFileError);
    EXPECT_THAT(err_.str(),
                HasSubstr("Another run is writing \"d Summary vrs inputsaving results.csv\": "
                          "effscope run (process " +
                          std::to_string(getpid()) + ", started "));
    EXPECT_EQ(out_.str(), "");
    TDeaProgram window;
    window.MainModel.OpenDataFile("d.csv");
    EXPECT_THROW(window.RunButtonClick(), EOutputBusy);
    EXPECT_EQ(VisibleFiles(), std::set<std::string>{"d.csv"});
  }
  // Without --no-wait the run waits until the other is done.
  auto other = std::make_unique<TOutputSession>(std::vector<std::string>{},
                                                std::vector<std::string>{"d Run record.csv"},
                                                TOutputOptions{"effscope run", false});
  std::thread finish([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    other.reset();
  });
  EXPECT_EQ(Run({"run", "d.csv"}), kExitFinished);
  finish.join();
  EXPECT_THAT(err_.str(),
              HasSubstr("Waiting for another run to finish writing \"d Run record.csv\""));
  EXPECT_TRUE(FileExists("d Run record.sha256"));
}

// A full disk (here a file size limit of 0 in a process of its own, SIGXFSZ ignored so that a
// write beyond it fails as on a full disk) stops the run with the file named, and the previous
// run's files stay as they were.
TEST_F(Outputs, AFullDiskLeavesThePreviousFiles) {
  WriteFile("d.csv", kData);
  const std::vector<std::string> args = {"run",   "d.csv",    "--measures",
                                         "E1,E2", "--report", "slacks"};
  ASSERT_EQ(Run(args), kExitFinished);
  std::map<std::string, std::string> before;
  for (const std::string& name : VisibleFiles()) before[name] = ReadFile(name);
  int messages[2];
  ASSERT_EQ(pipe(messages), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(messages[0]);
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{0, 0};
    setrlimit(RLIMIT_FSIZE, &limit);
    const int code = Run(args);
    const std::string text = err_.str();
    if (write(messages[1], text.data(), text.size()) < 0) _exit(100);
    _exit(code);
  }
  close(messages[1]);
  std::string err;
  char buffer[4096];
  for (ssize_t got; (got = read(messages[0], buffer, sizeof buffer)) > 0;)
    err.append(buffer, static_cast<size_t>(got));
  close(messages[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kExitFileError);
  EXPECT_THAT(err, HasSubstr("effscope: Cannot write file \"d vrs inputsaving results.csv\": File "
                             "too large; the file is left as it was"));
  for (const auto& [name, text] : before) EXPECT_EQ(ReadFile(name), text) << name;
  EXPECT_EQ(HiddenFiles(), std::set<std::string>{});
}

// Two runs started together on the same data in the same folder, many times: one waits for the
// other, both succeed, and the folder holds one whole run (its checksums pass).
TEST_F(Outputs, TwoRunsStartedTogetherNeverMixFiles) {
  if (std::system("command -v sha256sum >/dev/null") != 0) GTEST_SKIP() << "no sha256sum";
  const std::string examples = EXAMPLES_DIR;
  // Seed 0: each run takes its own seed from the clock, so the two runs' files differ.
  const std::string run = std::string("'") + EFFSCOPE_EXE + "' run '" + examples +
                          "/hospitals.csv' --exclude region --measures E1,E3 --report slacks "
                          "--bootstrap --iterations 40 --full-report --tidy tidy.csv";
  WriteFile("both.sh", run + " >a.txt 2>&1 &\nfirst=$!\n" + run +
                           " >b.txt 2>&1 &\nsecond=$!\nwait $first || exit 1\nwait $second\n");
  for (int round = 0; round < 6; ++round) {
    ASSERT_EQ(std::system("bash both.sh"), 0) << ReadFile("a.txt") << ReadFile("b.txt");
    EXPECT_TRUE(ChecksumsPass(".", "hospitals Run record.sha256")) << "round " << round;
    EXPECT_EQ(HiddenFiles(), std::set<std::string>{});
  }
}

// A run killed at random moments: every file under a result's name is the previous run's whole
// file or the new run's whole file, and the checksums pass only when no files of the two runs
// are mixed.
TEST_F(Outputs, AKilledRunLeavesWholeFiles) {
  if (std::system("command -v sha256sum >/dev/null") != 0) GTEST_SKIP() << "no sha256sum";
  const std::string examples = EXAMPLES_DIR;
  const std::string args = " run '" + examples +
                           "/hospitals.csv' --exclude region --measures E1,E2,E3 --report "
                           "reference,slacks,shadow --bootstrap --iterations 60 --full-report "
                           "--tidy tidy.csv --seed ";
  const std::string program = std::string("'") + EFFSCOPE_EXE + "'";
  // The files of a whole run with seed 2 (the new one), then the previous run (seed 1) in place.
  fs::create_directory("new");
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(std::system(("cd new && " + program + args + "2 >/dev/null 2>&1").c_str()), 0);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(std::system((program + args + "1 >/dev/null 2>&1").c_str()), 0);
  const std::set<std::string> names = VisibleFiles();
  ASSERT_EQ(names, VisibleFiles("new"));
  std::map<std::string, std::string> old_files, new_files;
  for (const std::string& name : names) {
    old_files[name] = ReadFile(name);
    new_files[name] = ReadFile("new/" + name);
  }
  const std::string record = "hospitals Run record.csv", sums = "hospitals Run record.sha256";
  std::mt19937 random(20250101);
  std::uniform_real_distribution<double> moment(0.0, 1.2 * seconds);
  int mixed_folders = 0;
  for (int trial = 0; trial < 10; ++trial) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      execl("/bin/sh", "sh", "-c", ("exec " + program + args + "2 >/dev/null 2>&1").c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(moment(random)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    bool any_old = false, any_new = false;
    for (const std::string& name : names) {
      const std::string text = ReadFile(name);
      if (name == record || name == sums) {
        // The record and the checksums hold the run's date: the new ones are whole when they end
        // as the whole run's do and hold as many lines.
        const std::string& whole = new_files[name];
        const bool whole_new = text.size() >= 2 && Lines(text).size() == Lines(whole).size() &&
                               Lines(text).back().substr(name == record ? 0 : 64) ==
                                   Lines(whole).back().substr(name == record ? 0 : 64);
        EXPECT_TRUE(text == old_files[name] || whole_new) << "trial " << trial << ": " << name;
        continue;
      }
      const bool is_old = text == old_files[name], is_new = text == new_files[name];
      EXPECT_TRUE(is_old || is_new) << "trial " << trial << ": " << name << " is cut off";
      any_old = any_old || (is_old && !is_new);
      any_new = any_new || (is_new && !is_old);
    }
    if (any_old && any_new) {
      ++mixed_folders;
      EXPECT_FALSE(ChecksumsPass(".", sums)) << "trial " << trial;
    } else if (ReadFile(record) == old_files[record]) {
      EXPECT_EQ(ChecksumsPass(".", sums), !any_new) << "trial " << trial;
    }
  }
  // The next whole run clears what the killed runs left (their temporary and lock files).
  ASSERT_EQ(std::system((program + args + "1 >/dev/null 2>&1").c_str()), 0);
  EXPECT_EQ(HiddenFiles(), std::set<std::string>{});
  EXPECT_TRUE(ChecksumsPass(".", sums));
  RecordProperty("mixed_folders", mixed_folders);
}

}  // namespace

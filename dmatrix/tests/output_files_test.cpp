// A run's files: an output never replaces an input or another output, a file appears under its
// name only when complete, two runs never write the same file at once, and the checksum file
// tells a whole run from a mixed one.
#include <gmock/gmock.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "dmatrix/Dmatrix.h"
#include "dmatrix/Sha256.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

using OutputFiles = ScratchFolderTest;

// Every entry of the current folder, hidden ones included.
std::vector<std::string> FolderEntries() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator("."))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string ClashMessage(const std::vector<std::string>& inputs,
                         const std::vector<std::string>& outputs) {
  try {
    CheckOutputPaths(inputs, outputs);
  } catch (const EOutputClash& e) {
    return e.what();
  }
  return "";
}

TEST_F(OutputFiles, AnOutputThatIsAnInputOrRepeatsAnotherIsRefused) {
  WriteFile("data.csv", "t\n,x\nu,1\n");
  WriteFile("prices.csv", "t\n,x\nu,1\n");
  fs::create_directory("sub");
  ASSERT_EQ(link("data.csv", "hard.csv"), 0);
  fs::create_symlink("prices.csv", "soft.csv");
  const std::vector<std::string> inputs = {"data.csv", "prices.csv", "", "absent.csv"};
  struct Case {
    std::vector<std::string> outputs;
    std::vector<std::string> parts;  // none: accepted
  };
  const std::vector<Case> cases = {
      {{"r.csv", "data.csv"}, {"\"data.csv\" is the input file \"data.csv\""}},
      {{"./sub/../data.csv"}, {"is the input file \"data.csv\"", "under another name"}},
      {{fs::absolute("prices.csv").string()}, {"is the input file \"prices.csv\""}},
      {{"hard.csv"}, {"\"hard.csv\" is the input file \"data.csv\""}},
      {{"soft.csv"}, {"\"soft.csv\" is the input file \"prices.csv\""}},
      {{"r.csv", "s.csv", "./r.csv"}, {"would write \"./r.csv\" twice", "\"r.csv\""}},
      {{"sub/../r.csv", "r.csv"}, {"twice"}},
      // Two names of one existing file are one output.
      {{"data2.csv", "x.csv", "link2.csv"}, {"are the same file"}},
      {{"r.csv", "sub/r.csv", "absent.csv", "sub/data.csv"}, {}},
  };
  WriteFile("data2.csv", "x");
  ASSERT_EQ(link("data2.csv", "link2.csv"), 0);
  for (const Case& c : cases) {
    const std::string message = ClashMessage(inputs, c.outputs);
    if (c.parts.empty()) {
      EXPECT_EQ(message, "") << c.outputs[0];
    }
    for (const std::string& part : c.parts) EXPECT_THAT(message, HasSubstr(part)) << c.outputs[0];
  }
  EXPECT_EQ(ReadFile("data.csv"), "t\n,x\nu,1\n");
}

// Until Close the old file keeps its name and contents; a writer given up (an exception, a
// failure) leaves no temporary file behind.
TEST_F(OutputFiles, AFileAppearsWholeOrNotAtAll) {
  WriteFile("r.csv", "old");
  ASSERT_EQ(chmod("r.csv", 0640), 0);
  {
    TTextWriter out("r.csv");
    out.WriteLine("new");
    EXPECT_EQ(ReadFile("r.csv"), "old");
    EXPECT_EQ(FolderEntries().size(), 2u) << "a hidden temporary file beside r.csv";
  }
  EXPECT_EQ(ReadFile("r.csv"), "old");
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"r.csv"}));
  {
    TTextWriter out("r.csv");
    out.WriteLine("new");
    out.Close();
  }
  EXPECT_EQ(ReadFile("r.csv"), "new\r\n");
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"r.csv"}));
  struct stat info {};
  ASSERT_EQ(stat("r.csv", &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u) << "a replaced file keeps its permissions";

  // A link names the file written; a folder or a read-only file is refused.
  fs::create_directory("sub");
  WriteFile("sub/target.csv", "old");
  fs::create_symlink("sub/target.csv", "link.csv");
  {
    TTextWriter out("link.csv");
    out.Write("new");
    out.Close();
  }
  EXPECT_TRUE(fs::is_symlink("link.csv"));
  EXPECT_EQ(ReadFile("sub/target.csv"), "new");
  EXPECT_THROW(TTextWriter("sub"), EInOutError);
  WriteFile("locked.csv", "old");
  ASSERT_EQ(chmod("locked.csv", 0444), 0);
  if (access("locked.csv", W_OK) != 0) {  // root may write anything
    EXPECT_THROW(TTextWriter("locked.csv"), EInOutError);
    EXPECT_EQ(ReadFile("locked.csv"), "old");
  }
}

// A full disk: the error names the file, and the file keeps its old contents. A device is written
// in place, never replaced.
TEST_F(OutputFiles, AFullDiskLeavesTheOldFile) {
  try {
    TTextWriter out("/dev/full");
    out.Write("x");
    out.Close();
    ADD_FAILURE() << "writing /dev/full succeeded";
  } catch (const EInOutError& e) {
    EXPECT_THAT(e.what(), HasSubstr("Cannot write file \"/dev/full\": No space left on device"));
  }
  struct stat info {};
  ASSERT_EQ(stat("/dev/full", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));

  // A file size limit fails the write of a regular file the way a full disk does.
  WriteFile("r.csv", "old");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
      TTextWriter out("r.csv");
      for (int k = 0; k < 1000; ++k) out.WriteLine(std::string(100, 'x'));
      out.Close();
    } catch (const EInOutError& e) {
      WriteFile("message.txt", e.what());
      _exit(3);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_THAT(ReadFile("message.txt"), HasSubstr("Cannot write file \"r.csv\": File too large"));
  EXPECT_EQ(ReadFile("r.csv"), "old");
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"message.txt", "r.csv"}));
}

TEST_F(OutputFiles, ARunWritesOnlyTheFilesItNamed) {
  TOutputSession run({}, {"a.csv"}, {"test run", false});
  EXPECT_THROW(TTextWriter("b.csv"), EInOutError);
  EXPECT_FALSE(FileExists("b.csv"));
  TTextWriter out("./a.csv");
  out.Close();
  EXPECT_EQ(run.Written(), (std::vector<std::string>{"./a.csv"}));
}

TEST_F(OutputFiles, ASecondRunNeedingTheSameFileIsRefusedOrWaits) {
  {
    TOutputSession first({}, {"a.csv", "b.csv"}, {"effscope run", false});
    try {
      TOutputSession second({}, {"c.csv", "b.csv"}, {"prodshift run", false});
      ADD_FAILURE() << "both runs own b.csv";
    } catch (const EOutputBusy& e) {
      EXPECT_THAT(e.what(), HasSubstr("Another run is writing \"b.csv\": effscope run (process " +
                                      std::to_string(getpid()) + ", started "));
    }
    // Runs without a file in common go side by side.
    TOutputSession other({}, {"c.csv"}, {"prodshift run", false});
    // A waiting run that the user stops.
    struct TCancelAtOnce : TRecordingPort {
      bool CancelRequested() override { return true; }
    } cancel;
    TScopedUserPort scope(&cancel);
    EXPECT_THROW(TOutputSession({}, {"a.csv"}, {"effscope run", true}), EOutputWaitCancelled);
    ASSERT_EQ(cancel.messages.size(), 1u);
    EXPECT_THAT(cancel.messages[0],
                HasSubstr("Waiting for another run to finish writing \"a.csv\""));
  }
  // The locks went with the runs, and so did their files.
  EXPECT_TRUE(FolderEntries().empty());

  // A waiting run goes on once the first is done.
  std::atomic<bool> released{false};
  auto first = std::make_unique<TOutputSession>(std::vector<std::string>{},
                                                std::vector<std::string>{"a.csv"},
                                                TOutputOptions{"effscope run", false});
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    released = true;
    first.reset();
  });
  {
    TOutputSession second({}, {"a.csv"}, {"effscope run", true});
    EXPECT_TRUE(released.load());
  }
  release.join();
}

// A run killed while it wrote leaves its lock file (whose lock died with it) and a temporary
// file; the next run takes the lock at once and clears both.
TEST_F(OutputFiles, AKilledRunsLockAndTemporaryFilesAreTakenOver) {
  WriteFile("a.csv", "old");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TOutputSession run({}, {"a.csv"}, {"effscope run", false});
    TTextWriter out("a.csv");
    out.Write("half a file");
    std::fflush(nullptr);
    raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(ReadFile("a.csv"), "old");
  EXPECT_EQ(FolderEntries().size(), 3u) << "a.csv, its lock file and its temporary file";
  {
    TOutputSession run({}, {"a.csv"}, {"effscope run", false});
    EXPECT_EQ(FolderEntries().size(), 2u) << "a.csv and the lock";
  }
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"a.csv"}));
}

TEST_F(OutputFiles, TheChecksumFileTellsAWholeRun) {
  {
    TOutputSession run({}, {"a b.csv", "c.csv", "run.sha256"}, {"effscope run", false});
    for (const char* name : {"a b.csv", "c.csv"}) {
      TTextWriter out(name);
      out.WriteLine(name);
      out.Close();
    }
    EXPECT_EQ(run.WriteChecksums("run.sha256"), "run.sha256");
  }
  EXPECT_EQ(ReadFile("run.sha256"),
            Sha256Hex("a b.csv\r\n") + "  a b.csv\n" + Sha256Hex("c.csv\r\n") + "  c.csv\n");
  if (std::system("command -v sha256sum >/dev/null") != 0) GTEST_SKIP() << "no sha256sum";
  EXPECT_EQ(std::system("sha256sum --quiet -c run.sha256"), 0);
  WriteFile("c.csv", "another run's c.csv\r\n");
  EXPECT_NE(std::system("sha256sum --quiet -c run.sha256 2>/dev/null >/dev/null"), 0);
}

TEST(Sha256, KnownDigests) {
  // Both ways of compressing a block: the processor's SHA instructions (where it has them) and
  // the portable code.
  for (bool hardware : {true, false}) {
    SCOPED_TRACE(hardware ? "hardware" : "portable");
    auto digest = [hardware](std::string_view bytes) {
      TSha256 sha(hardware);
      sha.Update(bytes);
      return sha.HexDigest();
    };
    EXPECT_EQ(digest(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(digest("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(digest("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(digest(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  }
  // Fed in pieces of every size, across the block boundaries, the digest is the same.
  std::string message;
  for (int k = 0; k < 300; ++k) message.push_back(static_cast<char>(k * 7));
  const std::string whole = Sha256Hex(message);
  for (size_t piece = 1; piece <= 130; ++piece) {
    TSha256 sha;
    for (size_t at = 0; at < message.size(); at += piece)
      sha.Update(std::string_view(message).substr(at, piece));
    EXPECT_EQ(sha.HexDigest(), whole) << piece;
  }
}

}  // namespace

// A reader takes memory in proportion to what a file holds, never to what its header announces:
// a 24 KB file whose header implies hundreds of millions of values is refused at the line that
// gives it away, having taken hardly more memory than a file of a few lines.
#include <gmock/gmock.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "dmatrix/Dmatrix.h"
#include "test_support.h"

namespace {

using ::testing::HasSubstr;

using ReaderMemory = ScratchFolderTest;

struct TProbe {
  long peak_kb = 0;
  std::string outcome;
};

// Reads `file` in a process of its own (the probe) and returns its peak memory and outcome.
TProbe Probe(const std::string& file) {
  TProbe probe;
  const std::string command = std::string(READ_PROBE) + " '" + file + "'";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return probe;
  char line[4096] = {};
  if (std::fgets(line, sizeof line, pipe) != nullptr) {
    char* rest = nullptr;
    probe.peak_kb = std::strtol(line, &rest, 10);
    probe.outcome = rest + 1;
  }
  pclose(pipe);
  return probe;
}

TEST_F(ReaderMemory, AHeaderAnnouncingHugeSizesCostsLittle) {
  WriteFile("small.csv", "t\n,x,y\nu1,1,2\nu2,3,4\n");
  // A header of 8000 variables over 8000 empty lines: 64 million values implied.
  std::string csv = "t\nUnit";
  for (int k = 0; k < 8000; ++k) csv += ",v";
  csv += "\n" + std::string(8000, '\n');
  WriteFile("huge.csv", csv);
  // A count line announcing 6000 variables (all named) and 6000 cases of a name each.
  std::string prn = "t\n6000 6000\n";
  for (int k = 0; k < 6000; ++k) prn += "v ";
  prn += "\n";
  for (int k = 0; k < 6000; ++k) prn += "u\n";
  WriteFile("huge.prn", prn);
  ASSERT_LE(csv.size(), 25000u);
  ASSERT_LE(prn.size(), 25000u);

  const TProbe small = Probe("small.csv");
  ASSERT_EQ(small.outcome, "read\n");
  const TProbe huge_csv = Probe("huge.csv");
  EXPECT_THAT(huge_csv.outcome, HasSubstr("Line 3 of file \"huge.csv\" holds 0 items"));
  const TProbe huge_prn = Probe("huge.prn");
  EXPECT_THAT(huge_prn.outcome,
              HasSubstr("announces 6000 variables and 6000 cases on line 2, but its case lines "
                        "write only 0 of those 36000000 values"));
  // 8 MB is some three hundred times the file; the header's sizes would need 288 MB and more.
  EXPECT_LT(huge_csv.peak_kb - small.peak_kb, 8 * 1024) << huge_csv.outcome;
  EXPECT_LT(huge_prn.peak_kb - small.peak_kb, 8 * 1024) << huge_prn.outcome;
}

}  // namespace

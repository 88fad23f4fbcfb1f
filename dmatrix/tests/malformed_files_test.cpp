// Malformed data files must give a clear error or a dataset: never a crash, a hang or a huge
// allocation.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "dmatrix/Dmatrix.h"
#include "test_support.h"

namespace {

using MalformedFiles = ScratchFolderTest;

std::vector<std::string> Seeds() {
  return {
      "t\r\n3 2\r\na b c\r\nu1 1 2 3\r\nu2 4 5 6\r\n",
      "t\r\n,a,b\r\nu1,1,2\r\n\"u 2\",3,4\r\n",
      "",
      "\"\"\"",
      "t\n999999999 999999999\nx\n",
      "t\n2000000 2000\n",
      "t\n-1 -1\n",
      "t\n,a\n\"unterminated,1\n",
      std::string("t\n,a,b\nu\0,1,2\n", 15),
      "t\n1 1\n\"open quote\nu \"1\n",
      "t\n" + std::string(100000, 'x') + "\n",
      "t\n,a\nu," + std::string(5000, '9') + "\n",
  };
}

std::string Mutate(std::string s, std::mt19937& rng) {
  std::uniform_int_distribution<int> op(0, 4);
  std::uniform_int_distribution<int> byte(0, 255);
  int edits = 1 + static_cast<int>(rng() % 4);
  for (int e = 0; e < edits; ++e) {
    size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
    switch (op(rng)) {
      case 0:  // truncate
        s.resize(at);
        break;
      case 1:  // insert a random byte
        s.insert(s.begin() + static_cast<std::ptrdiff_t>(at), static_cast<char>(byte(rng)));
        break;
      case 2:  // a stray quote
        s.insert(at, "\"");
        break;
      case 3:  // delete a byte
        if (at < s.size()) s.erase(at, 1);
        break;
      default:  // duplicate a chunk
        s.insert(at, s.substr(at / 2, 16));
        break;
    }
  }
  return s;
}

TEST_F(MalformedFiles, EveryInputGivesAnErrorOrADataset) {
  std::mt19937 rng(20261215);
  int datasets = 0, errors = 0;
  for (const std::string& seed : Seeds()) {
    for (int round = 0; round < 60; ++round) {
      std::string content = round == 0 ? seed : Mutate(seed, rng);
      for (const char* name : {"f.prn", "f.csv"}) {
        WriteFile(name, content);
        TDataset d;
        try {
          d.ReadData(name);
          ++datasets;
          // What was read is consistent and can be written.
          ASSERT_EQ(d.VarNames.Count(), d.n());
          ASSERT_EQ(d.CaseNames.Count(), d.m());
          d.WriteCSV("echo.csv");
        } catch (const EPlatformError& e) {
          ++errors;
          EXPECT_NE(std::string(e.what()), "");
        }
      }
    }
  }
  EXPECT_GT(datasets, 0);
  EXPECT_GT(errors, 0);
}

}  // namespace

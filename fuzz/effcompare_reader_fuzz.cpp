// libFuzzer target: what effcompare does with a score file, short of writing the table: the CSV
// reader, the checks of the scores and the tests of every pair of columns. Messages go to a
// recording port; a refused file or a floating-point fault is a normal end.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dmatrix/Dmatrix.h"
#include "effcompare/core/TestU.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TRecordingPort port;
  TScopedUserPort scope(&port);
  SetDecimalSeparator('.');
  TDataset scores;
  try {
    scores.ReadCSVText(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.csv");
    // The tests grow with the square of the columns: a few columns show every path.
    if (scores.n() > 6 || scores.m() > 200) return 0;
    if (CheckScores(scores, "fuzz.csv")) BuildTestTable(scores, "effcompare - fuzz");
  } catch (const EPlatformError&) {
  }
  return 0;
}

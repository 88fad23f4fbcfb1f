// libFuzzer target: the CSV data-file reader on any bytes. A read ends in a dataset whose names
// match its shape, or in a platform error; never a crash, a hang or a huge allocation. The first
// byte's lowest bit picks the locale's decimal mark.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "dmatrix/Dmatrix.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetDecimalSeparator(size > 0 && (data[0] & 1) ? ',' : '.');
  TDataset set;
  try {
    set.ReadCSVText(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.csv");
  } catch (const EPlatformError&) {
    return 0;
  }
  if (set.VarNames.Count() != set.n() || set.CaseNames.Count() != set.m()) std::abort();
  return 0;
}

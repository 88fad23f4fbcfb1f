// libFuzzer target: the blank-separated data-file reader (count line, names, cases) on any bytes.
// A read ends in a dataset whose names match its shape, or in a platform error; never a crash, a
// hang or an allocation beyond what the file holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "dmatrix/Dmatrix.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TDataset set;
  try {
    set.ReadPRNText(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.prn");
  } catch (const EPlatformError&) {
    return 0;
  }
  if (set.VarNames.Count() != set.n() || set.CaseNames.Count() != set.m()) std::abort();
  return 0;
}

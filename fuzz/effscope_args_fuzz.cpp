// libFuzzer target: effscope's command-line parser. The input is split at NUL bytes into the
// arguments after the program name; a wrong command line is a usage error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "effscope/cli/RunBatch.h"
#include "shared/cli/CliCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args(1);
  for (size_t k = 0; k < size; ++k) {
    if (data[k] == 0)
      args.emplace_back();
    else
      args.back().push_back(static_cast<char>(data[k]));
  }
  try {
    CheckCommandLine(args);
  } catch (const TUsageError&) {
  }
  return 0;
}

// Shared fixture of the effscope tests: a fresh folder with a recording message port.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "bootstrap/BootForm.h"
#include "effscope/cli/RunBatch.h"
#include "effscope/core/maindea.h"
#include "test_support.h"

using EffscopeTest = ScratchFolderTest;

// A run of the command line in the scratch folder, keeping what it writes to standard output and
// error; the bootstrap settings a run leaves behind are reset after each test.
class EffscopeCliTest : public EffscopeTest {
 protected:
  void TearDown() override {
    BootParams = TBootParameters{};
    EffscopeTest::TearDown();
  }
  int Run(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    return RunBatch(args, out_, err_);
  }
  std::ostringstream out_, err_;
};

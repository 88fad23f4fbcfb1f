// Shared helpers of the test suites: a fresh working folder per test with a recording message
// port, and small file helpers.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dmatrix/UserPort.h"

// The message of the programming error (EFatalError) that `action` raises, or "(no fatal
// error)" when it raises none.
std::string FatalMessage(const std::function<void()>& action);

// Runs each test in a fresh empty folder with `port_` installed, the decimal mark a point; the
// working directory, the port and the decimal mark are restored afterwards.
class ScratchFolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  TRecordingPort port_;

 private:
  std::string old_dir_;
  std::string dir_;
};

void WriteFile(const std::string& name, const std::string& bytes);
std::string ReadFile(const std::string& name);
bool FileExists(const std::string& name);
// The lines of a text whose lines all end in CR LF; a line ending otherwise fails the test.
std::vector<std::string> CrLfLines(const std::string& text);

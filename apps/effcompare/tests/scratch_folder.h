// A fresh empty working folder per test, a recording message port, and small file helpers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UserPort.h"

class ScratchFolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  TRecordingPort port_;

 private:
  std::string old_dir_;
  std::string dir_;
  TUserPort* previous_port_ = nullptr;
};

void WriteFile(const std::string& name, const std::string& bytes);
std::string ReadFile(const std::string& name);
bool FileExists(const std::string& name);
// The lines of a text whose lines all end in CR LF; a line ending otherwise fails the test.
std::vector<std::string> CrLfLines(const std::string& text);
// The CSV items of a table line (quoted items unquoted).
std::vector<std::string> Items(const std::string& line);

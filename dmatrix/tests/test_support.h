// Shared helpers of the dmatrix tests: a scratch folder as working directory and file helpers.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "UserPort.h"

// Writes every message to stderr, so that death tests can match the fatal message.
class TStderrPort : public TUserPort {
 public:
  void ShowMessage(const std::string& text) override;
};

// Runs each test in a fresh empty folder and restores the working directory and the decimal mark
// afterwards.
class ScratchFolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string old_dir_;
  std::string dir_;
};

void WriteFile(const std::string& name, const std::string& bytes);
std::string ReadFile(const std::string& name);
bool FileExists(const std::string& name);

#include "test_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "TextForm.h"

void TStderrPort::ShowMessage(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

void ScratchFolderTest::SetUp() {
  old_dir_ = std::filesystem::current_path().string();
  std::string pattern = (std::filesystem::temp_directory_path() / "dmatrix-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  dir_ = pattern;
  std::filesystem::current_path(dir_);
  SetDecimalSeparator('.');
}

void ScratchFolderTest::TearDown() {
  std::filesystem::current_path(old_dir_);
  std::filesystem::remove_all(dir_);
  SetDecimalSeparator('.');
}

void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary);
  out << bytes;
}

std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& name) { return std::filesystem::exists(name); }

/*
 * Shared test helpers: SetUp creates a unique temporary folder with mkdtemp, moves the working
 * directory into it, sets the decimal mark to a point and installs the recording port. TearDown
 * undoes these in reverse order and deletes the folder, ignoring removal errors. The file helpers
 * use binary streams, so no newline translation happens.
 */
#include "test_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "dmatrix/TextForm.h"

void ScratchFolderTest::SetUp() {
  old_dir_ = std::filesystem::current_path().string();
  std::string pattern = (std::filesystem::temp_directory_path() / "eff-test-XXXXXX").string();
  // mkdtemp fills in the trailing XXXXXX in place, so pattern must be a writable buffer. If it
  // fails, the assertion ends SetUp before the working directory changes.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  dir_ = pattern;
  std::filesystem::current_path(dir_);
  SetDecimalSeparator('.');
  InstallUserPort(&port_);
}

void ScratchFolderTest::TearDown() {
  InstallUserPort(nullptr);
  SetDecimalSeparator('.');
  // The working directory is restored before remove_all so it never points into the deleted
  // folder.
  std::filesystem::current_path(old_dir_);
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary);
  out << bytes;
  ASSERT_TRUE(out.good()) << name;
}

std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& name) { return std::filesystem::exists(name); }

std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // For example, "a\r\nb\r\n" gives "a" and "b". Text after the last CR LF is still returned as a
  // final line, but the test fails.
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "text does not end in CR LF: " << text.substr(start);
      lines.push_back(text.substr(start));
      break;
    }
    std::string line = text.substr(start, end - start);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "bare CR or LF in: " << line;
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

std::string FatalMessage(const std::function<void()>& action) {
  try {
    action();
  } catch (const EFatalError& e) {
    return e.what();
  }
  return "(no fatal error)";
}

/*
 * Gives each test a fresh, empty working folder under the system's temporary directory, made the
 * current directory for the test's run, and routes user messages to the fixture's recording port.
 * SetUp and TearDown bracket every test; the free helpers read and write files relative to that
 * folder and split CR LF text and CSV lines.
 */
#include "scratch_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Dataset.h"
#include "TextForm.h"

// mkdtemp replaces the trailing XXXXXX in place, so `pattern` then holds the created folder's
// name; the separator is reset because a test may switch it to a comma.
void ScratchFolderTest::SetUp() {
  old_dir_ = std::filesystem::current_path().string();
  std::string pattern = (std::filesystem::temp_directory_path() / "effcompare_XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  dir_ = pattern;
  std::filesystem::current_path(dir_);
  SetDecimalSeparator('.');
  InstallUserPort(&port_);
}

// The old directory is restored before remove_all, so the scratch folder is not the current
// directory when it is deleted; errors during removal are ignored rather than thrown.
void ScratchFolderTest::TearDown() {
  InstallUserPort(nullptr);
  SetDecimalSeparator('.');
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
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool FileExists(const std::string& name) { return std::filesystem::exists(name); }

// Each line is cut at its CR LF, so "a\r\nb\r\n" gives {"a", "b"}; "a\r\nb" also gives {"a", "b"}
// but records a failure, and empty text gives no lines.
std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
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

std::vector<std::string> Items(const std::string& line) { return SplitCsvItems(line); }

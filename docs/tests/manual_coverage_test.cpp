// Every setting and measure a command line's --help names must appear in the manual: its options,
// the captions and file names it quotes, and the words and labels of its lists (measure codes,
// report words, profiles). A setting added to a program without a word in the manual fails here.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

std::string Collapse(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\r';
    if (blank) {
      if (!out.empty() && out.back() != ' ') out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string HelpOf(const std::string& program) {
  FILE* pipe = popen(("'" + program + "' --help").c_str(), "r");
  std::string text;
  if (pipe == nullptr) return text;
  char buffer[4096];
  size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
  pclose(pipe);
  return text;
}

std::string Manual() {
  std::string text;
  for (const auto& entry : std::filesystem::directory_iterator(MANUAL_SOURCE_DIR)) {
    if (entry.path().extension() != ".md") continue;
    std::ifstream in(entry.path());
    std::ostringstream page;
    page << in.rdbuf();
    text += page.str() + "\n";
  }
  return Collapse(text);
}

std::string Trim(std::string text) {
  const size_t paren = text.find(" (");
  if (paren != std::string::npos) text.erase(paren);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The names --help gives: options, quoted texts, and the word and label of each list entry.
std::set<std::string> NamedSettings(const std::string& help) {
  std::set<std::string> names;
  const std::regex option("--[a-z][a-z-]*");
  for (std::sregex_iterator it(help.begin(), help.end(), option), end; it != end; ++it)
    names.insert(it->str());
  const std::string collapsed = Collapse(help);
  const std::regex quoted("\"([^\"]+)\"");
  for (std::sregex_iterator it(collapsed.begin(), collapsed.end(), quoted), end; it != end; ++it)
    names.insert((*it)[1].str());
  // List entries stand alone on lines indented by 25 blanks (wrapped prose by fewer or more): "E1    E1 Input ...",
  // "reference  Reference Sets     torgersen  Torgersens Rho", "Slack S Additive slacks".
  std::istringstream lines(help);
  std::string line;
  const std::regex entry("^ {25}([A-Za-z][A-Za-z0-9]*)( +)(.*)$");
  const std::regex columns(" {2,}");
  std::smatch match;
  while (std::getline(lines, line)) {
    if (!std::regex_match(line, match, entry)) continue;
    std::string rest = match[3].str();
    std::vector<std::string> parts = {match[1].str()};
    for (std::sregex_token_iterator it(rest.begin(), rest.end(), columns, -1), end; it != end; ++it)
      parts.push_back(it->str());
    for (size_t k = 0; k + 1 < parts.size(); k += 2) {
      names.insert(parts[k]);
      const std::string label = Trim(parts[k + 1]);
      if (!label.empty() && label[0] != '"' && label.find(':') == std::string::npos &&
          label.find('[') == std::string::npos)
        names.insert(label);
    }
  }
  return names;
}

bool Mentions(const std::string& manual, const std::string& name) {
  size_t at = 0;
  while ((at = manual.find(name, at)) != std::string::npos) {
    const auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; };
    const bool starts = at == 0 || !word(manual[at - 1]) || !word(name.front());
    const size_t after = at + name.size();
    const bool ends = after >= manual.size() || !word(manual[after]) || !word(name.back());
    if (starts && ends) return true;
    ++at;
  }
  return false;
}

class ManualCoverage : public testing::TestWithParam<const char*> {};

TEST_P(ManualCoverage, EverySettingOfHelpIsInTheManual) {
  const std::string help = HelpOf(GetParam());
  ASSERT_NE(help.find("Usage:"), std::string::npos) << GetParam() << " gave no --help";
  const std::set<std::string> names = NamedSettings(help);
  EXPECT_FALSE(names.empty());
  const std::string manual = Manual();
  for (const std::string& name : names)
    EXPECT_TRUE(Mentions(manual, name)) << "the manual never mentions " << name << " (from "
                                        << GetParam() << " --help)";
}

INSTANTIATE_TEST_SUITE_P(Programs, ManualCoverage,
                         testing::Values(EFFSCOPE_EXECUTABLE, PRODSHIFT_EXECUTABLE,
                                         EFFCOMPARE_EXECUTABLE));

// The extraction itself: a measure list, a two-column report list and options are all seen.
TEST(ManualCoverageParser, ReadsListsQuotesAndOptions) {
  const std::string help =
      "  --measures LIST      measures [\"Measures (if applicable)\"; E1]:\n"
      "                         E1    E1 Input technical efficiency\n"
      "                         EC    EC Cost efficiency (needs --prices)\n"
      "                         Slack S Additive slacks\n"
      "                         reference  Reference Sets     torgersen  Torgersens Rho\n"
      "                       the units of it and all\n";
  const std::set<std::string> names = NamedSettings(help);
  for (const char* name : {"--measures", "--prices", "Measures (if applicable)", "E1",
                           "E1 Input technical efficiency", "EC Cost efficiency", "Slack",
                           "S Additive slacks", "reference", "Reference Sets", "torgersen",
                           "Torgersens Rho"})
    EXPECT_EQ(names.count(name), 1u) << name;
  EXPECT_EQ(names.count("the"), 0u);
  EXPECT_TRUE(Mentions("use E1 here", "E1"));
  EXPECT_FALSE(Mentions("use E12 here", "E1"));
  EXPECT_FALSE(Mentions("--seeds", "--seed"));
}

}  // namespace

#include "dmatrix/CsvDialect.h"

#include <array>

namespace {

bool IsControlOrBlank(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 1 && u <= ' ';
}

// Reads a quoted item from its opening quote at p into item ("" stands for one quote) and
// leaves p after the closing quote (or at the end of an unclosed item).
void ReadQuoted(std::string_view line, size_t& p, std::string& item) {
  ++p;
  while (p < line.size()) {
    if (line[p] == '"') {
      if (p + 1 < line.size() && line[p + 1] == '"') {
        item.push_back('"');
        p += 2;
        continue;
      }
      ++p;
      return;
    }
    item.push_back(line[p++]);
  }
}

// Items separated by blanks too: the reading of older files.
std::vector<std::string> SplitLoose(std::string_view line, char separator) {
  std::vector<std::string> items;
  size_t p = 0;
  while (p < line.size() && IsControlOrBlank(line[p]) && line[p] != separator) ++p;
  while (p < line.size()) {
    std::string item;
    if (line[p] == '"') {
      ReadQuoted(line, p, item);
    } else {
      const size_t start = p;
      while (p < line.size() && !IsControlOrBlank(line[p]) && line[p] != separator) ++p;
      item.assign(line.substr(start, p - start));
    }
    items.push_back(std::move(item));
    while (p < line.size() && IsControlOrBlank(line[p]) && line[p] != separator) ++p;
    if (p < line.size() && line[p] == separator) {
      if (p + 1 == line.size()) items.emplace_back();
      do {
        ++p;
      } while (p < line.size() && IsControlOrBlank(line[p]) && line[p] != separator);
    }
  }
  return items;
}

// Items separated by the separator alone; blanks around an item are trimmed.
std::vector<std::string> SplitStrict(std::string_view line, char separator) {
  auto blank = [separator](char c) { return (c == ' ' || c == '\t') && c != separator; };
  std::vector<std::string> items;
  size_t p = 0;
  for (;;) {
    while (p < line.size() && blank(line[p])) ++p;
    std::string item;
    bool quoted = false;
    if (p < line.size() && line[p] == '"') {
      quoted = true;
      ReadQuoted(line, p, item);
    }
    // Text after a closing quote, or an unquoted item, runs to the separator.
    const size_t start = p;
    while (p < line.size() && line[p] != separator) ++p;
    std::string rest(line.substr(start, p - start));
    while (!rest.empty() && blank(rest.back())) rest.pop_back();
    if (quoted) {
      size_t lead = 0;
      while (lead < rest.size() && blank(rest[lead])) ++lead;
      rest.erase(0, lead);
    }
    item += rest;
    items.push_back(std::move(item));
    if (p >= line.size()) break;
    ++p;  // past the separator; a separator at the end gives an empty last item
  }
  return items;
}

size_t MeaningfulCount(std::vector<std::string> items) {
  DropTrailingEmptyItems(items);
  return items.size();
}

}  // namespace

void DropTrailingEmptyItems(std::vector<std::string>& items) {
  while (!items.empty() && items.back().empty()) items.pop_back();
}

char CsvSeparatorOf(std::string_view header) {
  std::array<size_t, 3> counts{};  // comma, semicolon, tab
  bool quoted = false;
  for (char c : header) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == ',') ++counts[0];
    if (c == ';') ++counts[1];
    if (c == '\t') ++counts[2];
  }
  if (counts[1] > counts[0] && counts[1] >= counts[2]) return ';';
  if (counts[2] > counts[0] && counts[2] > counts[1]) return '\t';
  return ',';
}

std::vector<std::string> SplitCsvLine(std::string_view line, const TCsvDialect& dialect) {
  // A NUL ends the line's text.
  line = line.substr(0, line.find('\0'));
  return dialect.blanks_separate ? SplitLoose(line, dialect.separator)
                                 : SplitStrict(line, dialect.separator);
}

TCsvDialect DetectCsvDialect(const std::vector<std::string>& lines, char locale_mark) {
  TCsvDialect dialect;
  if (lines.size() < 2) {
    dialect.decimal_mark = locale_mark;
    return dialect;
  }
  dialect.separator = CsvSeparatorOf(lines[1]);
  TCsvDialect strict = dialect;
  strict.blanks_separate = false;
  const std::vector<std::string> header = SplitCsvLine(lines[1], strict);
  const size_t wanted = header.size(), meaningful = MeaningfulCount(header);
  bool fits = meaningful >= 2;
  for (size_t i = 2; fits && i < lines.size(); ++i) {
    const std::vector<std::string> items = SplitCsvLine(lines[i], strict);
    fits = items.size() == wanted || MeaningfulCount(items) == meaningful;
  }
  dialect.blanks_separate = !fits;
  if (dialect.separator == ',') {
    dialect.decimal_mark = locale_mark;
    return dialect;
  }
  // The comma is free to be the decimal mark: spreadsheets of comma-decimal locales write it.
  dialect.decimal_mark = '.';
  for (size_t i = 2; i < lines.size() && dialect.decimal_mark == '.'; ++i) {
    const std::vector<std::string> items = SplitCsvLine(lines[i], dialect);
    for (size_t k = 1; k < items.size(); ++k)
      if (items[k].find(',') != std::string::npos) dialect.decimal_mark = ',';
  }
  return dialect;
}

std::string DescribeCsvDialect(const TCsvDialect& dialect) {
  std::string text = dialect.separator == '\t'
                         ? "values separated by tabs"
                         : std::string("values separated by \"") + dialect.separator + "\"";
  if (dialect.separator != ',')
    text += dialect.decimal_mark == ',' ? ", decimal comma" : ", decimal point";
  if (dialect.blanks_separate && dialect.separator != '\t') text += " or blanks";
  return text;
}

// The dialects of comma-separated data files that the CSV reader takes: the separator (a comma,
// or a semicolon or tab as spreadsheets in comma-decimal locales write them), the decimal mark of
// the values, and whether blanks separate items too. The dialect is found from the file itself:
// the separator from the header line, the decimal mark from the values.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct TCsvDialect {
  char separator = ',';
  // The decimal mark of the values.
  char decimal_mark = '.';
  // Outside quotes, runs of blanks and control characters separate items too (the reading of
  // older files); otherwise only the separator does, and a name may hold blanks unquoted.
  bool blanks_separate = true;
};

// The separator of a header line: the comma, semicolon or tab found most often outside double
// quotes (a tie goes to the comma, then the semicolon); a comma when there is none.
char CsvSeparatorOf(std::string_view header);

// Splits a line into items by the dialect. A quoted item may hold the separator and blanks and
// writes a quote as two; a separator at the end of the line adds an empty item. With
// blanks_separate, runs of blanks and control characters outside quotes separate items too and
// are dropped at the start of the line and around separators; without it, blanks around an item
// are trimmed and blanks inside it kept.
std::vector<std::string> SplitCsvLine(std::string_view line, const TCsvDialect& dialect);

// The dialect of a file from its lines (line 1 the title, line 2 the header, then the data lines):
//  - the separator from the header (CsvSeparatorOf);
//  - only the separator separates when the header splits by it alone into at least two items
//    (empty items at its end aside) and every data line into as many (or into as many before
//    empty items at its end); otherwise blanks separate too, as in older files;
//  - the decimal mark of a comma-separated file is `locale_mark`; with another separator it is
//    the comma when some value holds one, else the point.
TCsvDialect DetectCsvDialect(const std::vector<std::string>& lines, char locale_mark);

// How a message names the dialect: "values separated by \";\", decimal comma".
std::string DescribeCsvDialect(const TCsvDialect& dialect);

// Drops the empty items at the end of a list of items.
void DropTrailingEmptyItems(std::vector<std::string>& items);

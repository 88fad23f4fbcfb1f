/*
 * Converts numbers to and from the suite's text forms and shapes text for CSV cells, file names
 * and case-blind comparisons. One process-wide decimal mark, changed by SetDecimalSeparator or
 * InitDecimalSeparatorFromLocale, is the default of FloatText; the parsers take their mark as an
 * argument. FloatText rewrites the output of to_chars in place, and TryParseNumber checks the
 * shape strictly before handing a point-based copy to from_chars.
 */
#include "dmatrix/TextForm.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>

#include "dmatrix/UserPort.h"

namespace {
// Read by the one-argument FloatText; stays '.' until a setter changes it.
char decimal_separator = '.';

// Folds ASCII letters only, independent of the C locale, so "inf" and "InF" both match "INF".
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

char DecimalSeparator() { return decimal_separator; }

void SetDecimalSeparator(char mark) { decimal_separator = mark; }

void InitDecimalSeparatorFromLocale() {
  // The empty name takes the numeric category from the environment without changing the process's
  // global locale.
  locale_t user_locale = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (user_locale == static_cast<locale_t>(nullptr)) return;
  const char* point = nl_langinfo_l(RADIXCHAR, user_locale);
  // Only a one-byte radix is taken; a missing, empty or multibyte one leaves the mark as it was.
  if (point != nullptr && point[0] != '\0' && point[1] == '\0') decimal_separator = point[0];
  freelocale(user_locale);
}

std::string FloatText(double value) { return FloatText(value, decimal_separator); }

std::string FloatText(double value, char mark) {
  if (std::isnan(value)) return "";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  // Also catches -0.0, which compares equal to 0.
  if (value == 0) return "0";  // no "-0"
  char buffer[64];
  // Example: 1.5e20 comes out as "1.5e+20"; 'E' overwrites 'e', the '+' is dropped and the digits
  // copied, giving "1.5E20"; for 1e-05 the '-' stays and the zero is skipped, giving "1E-5".
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 15);
  // to_chars writes like printf's %.15g: trailing zeros already dropped, exponent as e+20/e-05.
  // The text is rewritten in place (no intermediate strings: tables write millions of numbers).
  char* const end = result.ptr;
  char* const e = std::find(buffer, end, 'e');
  char* out = buffer;
  for (char* c = buffer; c != e; ++c, ++out)
    if (*c == '.') *c = mark;
  if (e != end) {
    const char* pos = e + 1;
    *out++ = 'E';
    if (*pos == '-') *out++ = '-';
    if (*pos == '-' || *pos == '+') ++pos;
    while (pos + 1 < end && *pos == '0') ++pos;
    // The exponent's digits move left, never past where they are read.
    while (pos != end) *out++ = *pos++;
  }
  return std::string(buffer, out);
}

std::string IntegerText(double value) {
  char buffer[400];
  // Example: 3 gives "  3.000000"; 1234567 gives "1234567.000000", wider than ten. The 400-byte
  // buffer holds the 309 integer digits of the largest double.
  std::snprintf(buffer, sizeof(buffer), "%10.6f", value);
  std::string text(buffer);
  // snprintf follows LC_NUMERIC; the integer form always has a point.
  for (char& c : text)
    if (c == ',') c = '.';
  return text;
}

bool TryParseNumber(std::string_view text, char mark, double& value) {
  // Only blanks are trimmed; a tab around the number makes it invalid.
  size_t begin = 0, end = text.size();
  while (begin < end && text[begin] == ' ') ++begin;
  while (end > begin && text[end - 1] == ' ') --end;
  std::string_view body = text.substr(begin, end - begin);
  if (body.empty()) return false;
  bool negative = false;
  std::string_view digits = body;
  // The sign comes off before the INF test, so "+inf" and "-Inf" are accepted.
  if (digits[0] == '+' || digits[0] == '-') {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (EqualsIgnoringCase(digits, "INF")) {
    value = negative ? -HUGE_VAL : HUGE_VAL;
    return true;
  }
  // Validate the shape strictly: from_chars alone would take "nan", "inf" or hex forms.
  std::string normal;
  normal.reserve(digits.size() + 1);
  // Only '-' is copied: from_chars takes a leading minus but not a plus, so "+5" becomes "5".
  if (negative) normal.push_back('-');
  size_t i = 0;
  size_t mantissa_digits = 0;
  while (i < digits.size() && IsDigit(digits[i])) {
    normal.push_back(digits[i++]);
    ++mantissa_digits;
  }
  // The mark becomes '.' for from_chars: with mark ',' "1,5e3" becomes "1.5e3", read as 1500.
  if (i < digits.size() && digits[i] == mark) {
    normal.push_back('.');
    ++i;
    while (i < digits.size() && IsDigit(digits[i])) {
      normal.push_back(digits[i++]);
      ++mantissa_digits;
    }
  }
  // Digits on one side of the mark are enough: ".5" passes, while a lone mark or "e5" fails.
  if (mantissa_digits == 0) return false;
  if (i < digits.size() && (digits[i] == 'e' || digits[i] == 'E')) {
    normal.push_back('e');
    ++i;
    if (i < digits.size() && (digits[i] == '+' || digits[i] == '-')) normal.push_back(digits[i++]);
    size_t exponent_digits = 0;
    while (i < digits.size() && IsDigit(digits[i])) {
      normal.push_back(digits[i++]);
      ++exponent_digits;
    }
    if (exponent_digits == 0) return false;
  }
  // Anything left over, such as a second mark or an inner blank, rejects the text.
  if (i != digits.size()) return false;
  double parsed = 0;
  auto result = std::from_chars(normal.data(), normal.data() + normal.size(), parsed);
  if (result.ptr != normal.data() + normal.size()) return false;
  // Out-of-range magnitudes: from_chars reports them without a value; follow strtod (infinity or
  // zero) so that a huge exponent is not taken for a malformed number.
  if (result.ec == std::errc::result_out_of_range) parsed = std::strtod(normal.c_str(), nullptr);
  // Example: "1e999" ends as infinity and "1e-999" as zero.
  value = parsed;
  return true;
}

double ParseNumber(std::string_view text, char mark) {
  double value = 0;
  if (!TryParseNumber(text, mark, value))
    throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
  return value;
}

std::string CsvCell(std::string_view text) {
  bool needs_quotes = false;
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    // Blank, tab, CR and LF all fall in 1 to ' ' and force quotes; NUL, code 127 and bytes above
    // 127 do not.
    if (c == ',' || c == '"' || (u >= 1 && u <= ' ')) {
      needs_quotes = true;
      break;
    }
  }
  if (!needs_quotes) return std::string(text);
  std::string cell = "\"";
  for (char c : text) {
    // Doubling inner quotes turns a"b into "a""b".
    if (c == '"') cell.push_back('"');
    cell.push_back(c);
  }
  cell.push_back('"');
  return cell;
}

std::string SafeFileName(std::string_view name) {
  std::string safe;
  safe.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    // A run of two or more dots becomes one '_': "a...b" gives "a_b"; a single dot, as in "x.csv",
    // stays.
    if (name[i] == '.' && i + 1 < name.size() && name[i + 1] == '.') {
      safe.push_back('_');
      while (i + 1 < name.size() && name[i + 1] == '.') ++i;
    } else if (c == '/' || c == '\\' || c < 32 || c == 127) {
      safe.push_back('_');
    } else {
      // Bytes above 127 pass through, so UTF-8 names keep their letters.
      safe.push_back(name[i]);
    }
  }
  return safe;
}

int CompareText(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // The cast keeps bytes above 127 from reaching tolower as negative values.
    const int x = std::tolower(static_cast<unsigned char>(a[i]));
    const int y = std::tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // When one text is a prefix of the other, the shorter sorts first: "ab" before "ABC" gives -1.
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameText(std::string_view a, std::string_view b) { return CompareText(a, b) == 0; }

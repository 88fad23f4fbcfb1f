#include "dmatrix/Dataset.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>

#include "dmatrix/CsvDialect.h"
#include "dmatrix/TextForm.h"
#include "dmatrix/UserPort.h"

namespace {

char field_separator = ',';

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string ReadWholeFile(const std::string& file_name) {
  struct stat info {};
  if (stat(file_name.c_str(), &info) != 0)
    throw EInOutError("Cannot open file \"" + file_name + "\": " + std::strerror(errno));
  if (S_ISDIR(info.st_mode))
    throw EInOutError("Cannot read file \"" + file_name + "\": it is a folder, not a data file");
  if (!S_ISREG(info.st_mode))
    throw EInOutError("Cannot read file \"" + file_name + "\": it is not a regular file");
  std::ifstream in(file_name, std::ios::binary);
  if (!in) throw EInOutError("Cannot open file \"" + file_name + "\": " + std::strerror(errno));
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw EInOutError("Cannot read file \"" + file_name + "\"");
  return bytes;
}

void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// UTF-16 text (after its byte-order mark) as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool big_endian) {
  std::string out;
  out.reserve(bytes.size());
  auto unit = [&](size_t at) -> uint32_t {
    auto b0 = static_cast<unsigned char>(bytes[at]), b1 = static_cast<unsigned char>(bytes[at + 1]);
    return big_endian ? (b0 << 8 | b1) : (b1 << 8 | b0);
  };
  for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
    uint32_t code = unit(at);
    if (code >= 0xD800 && code < 0xDC00 && at + 3 < bytes.size()) {
      uint32_t low = unit(at + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        at += 2;
      } else {
        code = 0xFFFD;
      }
    } else if (code >= 0xD800 && code < 0xE000) {
      code = 0xFFFD;
    }
    AppendUtf8(out, code);
  }
  return out;
}

// The text of a CSV file: a byte-order mark selects UTF-8 or UTF-16; otherwise the bytes are
// taken as they are (the local code page).
std::string DecodeText(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return std::string(bytes.substr(3));
  if (bytes.substr(0, 2) == "\xFF\xFE") return Utf16ToUtf8(bytes.substr(2), false);
  if (bytes.substr(0, 2) == "\xFE\xFF") return Utf16ToUtf8(bytes.substr(2), true);
  return std::string(bytes);
}

// Reads a whole number (optional sign, digits) starting at `pos` after blanks.
bool ReadWholeNumber(std::string_view line, size_t& pos, long long& value) {
  while (pos < line.size() && line[pos] == ' ') ++pos;
  size_t start = pos;
  if (pos < line.size() && (line[pos] == '+' || line[pos] == '-')) ++pos;
  size_t digits = pos;
  value = 0;
  while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9') {
    if (value < 1000000000000LL) value = value * 10 + (line[pos] - '0');
    ++pos;
  }
  if (pos == digits) return false;
  if (line[start] == '-') value = -value;
  // The number must end at a blank or at the end of the line.
  return pos == line.size() || line[pos] == ' ';
}

// Guards the allocation of a dataset read from a file against absurd dimensions.
constexpr long long kMaxElements = INT32_MAX;
// A blank-separated file may leave values out (they read as 0): up to seven of every eight
// announced values, beyond a first million that any file may leave out.
constexpr long long kImpliedPerValue = 8;
constexpr long long kFreeImplied = 1 << 20;

// Where a value stands in a data file, for messages: "Line 5, column 3 (x2) of file "a.csv"".
std::string Place(const std::string& file, long long line, long long column,
                  const std::string& variable) {
  std::string place = "Line " + std::to_string(line) + ", column " + std::to_string(column);
  if (!variable.empty()) place += " (" + variable + ")";
  return place + " of file \"" + file + "\"";
}

// Converts one value of a data file. Only finite numbers are usable: an empty cell, a text that
// is not a number, an infinity or a number beyond the range of a double stops the read with a
// message naming the file, the line and the column.
double ReadValue(const std::string& text, char mark, const std::string& file, long long line,
                 long long column, const std::string& variable, const std::string& how = {}) {
  double value = 0;
  std::string trimmed = text;
  TrimBlanks(trimmed);
  if (trimmed.empty())
    throw EConvertError(Place(file, line, column, variable) + ": the value is empty" + how);
  if (!TryParseNumber(trimmed, mark, value))
    throw EConvertError(Place(file, line, column, variable) + ": '" + text +
                        "' is not a valid floating point value" + how);
  if (!std::isfinite(value))
    throw EConvertError(Place(file, line, column, variable) + ": '" + text +
                        "' is not a finite number (infinite, or too large for a double)");
  return value;
}

// A line holding more values than the header names: the items after the expected ones must be
// empty (trailing separators are accepted).
void RefuseExtraValues(const std::vector<std::string>& items, long long expected,
                       const std::string& file, long long line, const std::string& how = {}) {
  for (size_t k = static_cast<size_t>(expected); k < items.size(); ++k) {
    if (!items[k].empty())
      throw EInOutError("Line " + std::to_string(line) + " of file \"" + file +
                        "\" holds a value ('" + items[k] + "', column " + std::to_string(k + 1) +
                        ") beyond the " + std::to_string(expected - 1) +
                        " variables the file names" + how);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Names and text files

int TNameList::IndexOf(std::string_view name) const {
  for (size_t i = 0; i < size(); ++i) {
    const std::string& item = (*this)[i];
    if (item.size() != name.size()) continue;
    bool same = true;
    for (size_t c = 0; same && c < name.size(); ++c) same = UpperAscii(item[c]) == UpperAscii(name[c]);
    if (same) return static_cast<int>(i);
  }
  return -1;
}

void TNameList::Insert(int position, std::string name) {
  if (position < 0) position = 0;
  if (position > Count()) position = Count();
  insert(begin() + position, std::move(name));
}

// ---------------------------------------------------------------------------------------------
// Service routines

char QuoteChar() { return '"'; }
char FieldSeparator() { return field_separator; }
void SetFieldSeparator(char separator) { field_separator = separator; }

namespace {
// Takes the field starting at `pos` (after its leading blanks) and moves `pos` past it.
std::string NextField(std::string_view line, size_t& pos) {
  const char separator = field_separator, quote = QuoteChar();
  while (pos < line.size() && line[pos] == ' ') ++pos;
  std::string field;
  if (pos < line.size() && line[pos] == quote) {
    size_t close = line.find(quote, pos + 1);
    if (close == std::string_view::npos) {
      field = line.substr(pos + 1);
      pos = line.size();
    } else {
      field = line.substr(pos + 1, close - pos - 1);
      size_t next = line.find(separator, close);
      pos = next == std::string_view::npos ? line.size() : next + 1;
    }
  } else {
    size_t next = line.find(separator, pos);
    if (next == std::string_view::npos) {
      field = line.substr(pos);
      pos = line.size();
    } else {
      field = line.substr(pos, next - pos);
      pos = next + 1;
    }
  }
  TrimBlanks(field);
  return field;
}
}  // namespace

std::string ExtractField(int k, std::string_view Line) {
  size_t pos = 0;
  std::string field;
  for (int f = 1; f <= k; ++f) {
    if (pos >= Line.size()) return "";
    field = NextField(Line, pos);
  }
  return field;
}

std::vector<std::string> ExtractFields(std::string_view Line) {
  std::vector<std::string> fields;
  size_t pos = 0;
  while (pos < Line.size()) fields.push_back(NextField(Line, pos));
  return fields;
}

void TrimBlanks(std::string& S) {
  size_t begin = S.find_first_not_of(' ');
  if (begin == std::string::npos) {
    S.clear();
    return;
  }
  size_t end = S.find_last_not_of(' ');
  S = S.substr(begin, end - begin + 1);
}

std::string CopyChars(std::string_view Src, size_t Start, size_t Count) {
  if (Start >= Src.size()) return "";
  return std::string(Src.substr(Start, Count));
}

std::string FileBaseName(std::string_view FileName) {
  size_t slash = FileName.find_last_of("/\\");
  std::string_view base = slash == std::string_view::npos ? FileName : FileName.substr(slash + 1);
  // Only the last extension goes: farms.2004.csv and farms.2005.csv keep apart. A leading point
  // (a hidden file's name) starts no extension.
  size_t point = base.rfind('.');
  if (point == std::string_view::npos || point == 0) return std::string(base);
  return std::string(base.substr(0, point));
}

namespace {
// True when another open file description holds a lock on `path` that a shared lock meets.
bool Locked(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool locked = flock(fd, LOCK_SH | LOCK_NB) != 0;
  if (!locked) flock(fd, LOCK_UN);
  close(fd);
  return locked;
}
}  // namespace

bool FileInUse(const std::string& FileName) {
  struct stat info {};
  if (stat(FileName.c_str(), &info) != 0) return false;
  // Only a writer makes a file in use: a file open for reading elsewhere, or one the user may
  // read but not write, is not. Another program's writer locks the file itself; a run of this
  // suite holds the lock file of each of its outputs.
  return Locked(FileName) || Locked(LockFileName(FileName));
}

std::vector<std::string> SplitCsvItems(std::string_view line) {
  return SplitCsvLine(line, TCsvDialect{});
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t p = 0; p < text.size(); ++p) {
    if (text[p] == '\r' || text[p] == '\n') {
      lines.emplace_back(text.substr(start, p - start));
      if (text[p] == '\r' && p + 1 < text.size() && text[p + 1] == '\n') ++p;
      start = p + 1;
    }
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

// ---------------------------------------------------------------------------------------------
// TDataset: construction and readers

void TDataset::Init(int32_t i, int32_t j) {
  ReDim(i, j);
  mNet = i;
  Descriptives = true;
  VarNames.clear();
  CaseNames.clear();
  Groups.clear();
  GroupOf.ReDim(0, 0);
}

void TDataset::ReadData(const std::string& filen) {
  std::string tail = filen.size() >= 3 ? filen.substr(filen.size() - 3) : filen;
  for (char& c : tail) c = UpperAscii(c);
  if (tail == "CSV")
    ReadCSV(filen);
  else
    ReadPRN(filen);
}

void TDataset::ReadPRN(const std::string& filen) {
  Init(0, 0);
  ReadPRNText(ReadWholeFile(filen), filen);
}

void TDataset::ReadPRNText(std::string_view text, const std::string& filen) {
  Init(0, 0);
  SetFieldSeparator(' ');
  const std::vector<std::string> lines = SplitLines(text);
  TDataset read;
  long long n = 0, m = 0;
  size_t pos = 0;
  if (lines.size() < 2 || !ReadWholeNumber(lines[1], pos, n) || !ReadWholeNumber(lines[1], pos, m) ||
      n < 0 || m < 0)
    throw EInOutError("Line 2 of file \"" + filen +
                      "\" must hold the number of variables and the number of cases");
  const long long case_lines = lines.size() > 3 ? static_cast<long long>(lines.size()) - 3 : 0;
  if (m > case_lines)
    throw EInOutError("File \"" + filen + "\" announces " + std::to_string(m) +
                      " cases on line 2 but holds " + std::to_string(case_lines) + " case lines");
  // The announced number of variables must be named on line 3 (or be held by some case line)
  // before anything is allocated for it.
  std::vector<std::string> names = lines.size() > 2 ? ExtractFields(lines[2]) : std::vector<std::string>{};
  long long held = static_cast<long long>(names.size());
  long long present = 0;  // values written in the case lines, within the announced variables
  for (long long i = 1; i <= m; ++i) {
    const std::vector<std::string> fields = ExtractFields(lines[2 + i]);
    held = std::max(held, static_cast<long long>(fields.size()) - 1);
    for (size_t j = 1; j < fields.size() && static_cast<long long>(j) <= n; ++j)
      if (!fields[j].empty()) ++present;
  }
  if (n > held)
    throw EInOutError("File \"" + filen + "\" announces " + std::to_string(n) +
                      " variables on line 2 but its lines hold at most " + std::to_string(held));
  if (n > 0 && m > kMaxElements / n)
    throw EInOutError("File \"" + filen + "\" announces too many values (" + std::to_string(n) +
                      " variables by " + std::to_string(m) + " cases)");
  // A missing value reads as 0, but a file must write a fair share of the values it announces,
  // so that what it takes in memory follows its size.
  if (n * m > kImpliedPerValue * present + kFreeImplied)
    throw EInOutError("File \"" + filen + "\" announces " + std::to_string(n) + " variables and " +
                      std::to_string(m) +
                      " cases on line 2, but its case "
                      "lines write only " +
                      std::to_string(present) + " of those " + std::to_string(n * m) +
                      " values (a missing value reads as 0, but not "
                      "more than seven of every eight)");
  try {
    read.Init(static_cast<int32_t>(m), static_cast<int32_t>(n));
  } catch (const std::bad_alloc&) {
    throw EInOutError("Not enough memory for the " + std::to_string(n) + " variables by " +
                      std::to_string(m) + " cases of file \"" + filen + "\"");
  }
  read.FileName = filen;
  if (!lines.empty()) read.Name = lines[0];
  for (long long j = 0; j < n; ++j)
    read.VarNames.Add(j < static_cast<long long>(names.size()) ? names[j] : "");
  for (int32_t i = 1; i <= m; ++i) {
    std::vector<std::string> fields = ExtractFields(lines[2 + i]);
    read.CaseNames.Add(fields.empty() ? "" : fields[0]);
    RefuseExtraValues(fields, n + 1, filen, 3 + i);
    for (int32_t j = 1; j <= n && j < static_cast<int32_t>(fields.size()); ++j) {
      // An empty field reads as 0, like an absent one.
      if (!fields[j].empty())
        read.SetE(i, j, ReadValue(fields[j], '.', filen, 3 + i, j + 1, read.VarNames[j - 1]));
    }
  }
  *this = std::move(read);
}

void TDataset::ReadCSV(const std::string& filen) {
  Init(0, 0);
  ReadCSVText(ReadWholeFile(filen), filen);
}

void TDataset::ReadCSVText(std::string_view contents, const std::string& filen) {
  Init(0, 0);
  const std::vector<std::string> lines = SplitLines(DecodeText(contents));
  const TCsvDialect dialect = DetectCsvDialect(lines, DecimalSeparator());
  const std::string how = " (" + DescribeCsvDialect(dialect) + ")";
  std::vector<std::string> header =
      lines.size() > 1 ? SplitCsvLine(lines[1], dialect) : std::vector<std::string>{};
  // A separator at the end of the header (some spreadsheets end every line with one) names no
  // variable.
  DropTrailingEmptyItems(header);
  const long long n = header.empty() ? 0 : static_cast<long long>(header.size()) - 1;
  TNameList var_names(header.begin() + (header.empty() ? 0 : 1), header.end());
  // The values are kept as they are read, so that memory follows what the file holds, never
  // what its header implies.
  TNameList case_names;
  std::vector<double> values;
  for (size_t i = 2; i < lines.size(); ++i) {
    const long long line = static_cast<long long>(i) + 1;
    std::vector<std::string> items = SplitCsvLine(lines[i], dialect);
    if (static_cast<long long>(items.size()) < n + 1)
      throw EInOutError("Line " + std::to_string(line) + " of file \"" + filen + "\" holds " +
                        std::to_string(items.size()) + " items where a case name and " +
                        std::to_string(n) + " values are expected" + how);
    RefuseExtraValues(items, n + 1, filen, line, how);
    for (long long j = 1; j <= n; ++j)
      values.push_back(
          ReadValue(items[j], dialect.decimal_mark, filen, line, j + 1, var_names[j - 1], how));
    case_names.Add(std::move(items[0]));
  }
  const long long m = case_names.Count();
  if (n > 0 && m > kMaxElements / n)
    throw EInOutError("File \"" + filen + "\" holds too many values");
  TDataset read(static_cast<int32_t>(m), static_cast<int32_t>(n));
  if (!lines.empty()) read.Name = lines[0];
  read.VarNames = std::move(var_names);
  read.CaseNames = std::move(case_names);
  size_t at = 0;
  for (int32_t i = 1; i <= m; ++i)
    for (int32_t j = 1; j <= n; ++j) read.SetE(i, j, values[at++]);
  *this = std::move(read);
}

void TDataset::PutCopy(const TArray& Arr) {
  Assign(Arr);
  const auto* source = dynamic_cast<const TDataset*>(&Arr);
  if (source == nullptr) {
    mNet = m();
    return;
  }
  CaseNames = source->CaseNames;
  VarNames = source->VarNames;
  Groups = source->Groups;
  if (source->Groups.Count() > 0)
    GroupOf = source->GroupOf;
  else
    GroupOf.ReDim(0, 0);
  Descriptives = source->Descriptives;
  FileName = source->FileName;
  IDName = source->IDName;
  mNet = source->mNet;
  Name = source->Name;
}

TDataset TDataset::CopyCreate(const TArray& Arr) {
  TDataset copy;
  copy.PutCopy(Arr);
  return copy;
}

// ---------------------------------------------------------------------------------------------
// Writers

void TDataset::AppendColumns(TTextWriter& F, int32_t first, int32_t last,
                             const TDataset* descriptives) const {
  auto var_name = [this](int32_t j) -> const std::string& {
    if (j > VarNames.Count())
      throw EInOutError("Dataset \"" + Name + "\" has no name for variable " + std::to_string(j));
    return VarNames[j - 1];
  };
  F.WriteLine(Name);
  std::string line;
  for (int32_t j = first; j <= last; ++j) {
    line += ',';
    line += CsvCell(var_name(j));
  }
  F.WriteLine(line);
  auto write_rows = [&](const TDataset& set) {
    for (int32_t i = 1; i <= set.m(); ++i) {
      if (i > set.CaseNames.Count())
        throw EInOutError("Dataset \"" + Name + "\" has no name for case " + std::to_string(i));
      line = CsvCell(set.CaseNames[i - 1]);
      for (int32_t j = first; j <= last; ++j) {
        line += ',';
        line += CsvCell(FloatText(set.E(i, j)));
      }
      F.WriteLine(line);
    }
  };
  write_rows(*this);
  if (Descriptives && descriptives != nullptr) {
    F.WriteLine();
    write_rows(*descriptives);
  }
}

void TDataset::AppendCSV(TTextWriter& F) const {
  if (Descriptives) {
    TDataset descriptives = DescriptivesSet();
    AppendColumns(F, 1, n(), &descriptives);
  } else {
    AppendColumns(F, 1, n(), nullptr);
  }
}

void TDataset::WriteCSV(const std::string& filen) const {
  TTextWriter file(filen);
  AppendCSV(file);
  file.Close();
}

std::vector<std::string> BigCsvFileNames(const std::string& filen, int32_t columns) {
  const int32_t chunks =
      columns <= kMaxCsvColumns ? 1 : (columns + kMaxCsvColumns - 1) / kMaxCsvColumns;
  if (chunks == 1) return {filen};
  // The name without its extension: everything before the last point of the file name part.
  size_t slash = filen.find_last_of("/\\");
  size_t point = filen.rfind('.');
  std::string stem = (point != std::string::npos && (slash == std::string::npos || point > slash))
                         ? filen.substr(0, point)
                         : filen;
  std::vector<std::string> names;
  for (int32_t k = 1; k <= chunks; ++k) names.push_back(stem + "_" + std::to_string(k) + ".csv");
  return names;
}

std::vector<std::string> TDataset::WriteBigCSV(const std::string& filen) const {
  TDataset descriptives;
  if (Descriptives) descriptives = DescriptivesSet();
  const std::vector<std::string> names = BigCsvFileNames(filen, n());
  for (size_t k = 0; k < names.size(); ++k) {
    TTextWriter file(names[k]);
    const int32_t first = static_cast<int32_t>(k) * kMaxCsvColumns + 1;
    const int32_t last = std::min(n(), static_cast<int32_t>(k + 1) * kMaxCsvColumns);
    AppendColumns(file, first, last, Descriptives ? &descriptives : nullptr);
    file.Close();
  }
  return names;
}

std::string TDataset::DebugWrite() const {
  std::string name = SafeFileName("DEBUG " + (FileName.empty() ? Name : FileName) + ".csv");
  WriteCSV(name);
  return name;
}

// ---------------------------------------------------------------------------------------------
// Descriptive rows and average units

TDataset TDataset::DescriptivesSet() const {
  const int32_t groups = Groups.Count();
  TDataset set(7 + 3 * groups, n());
  set.VarNames = VarNames;
  for (const char* row : {"Mean", "SD", "Count", "Median", "GeoMean", "Min", "Max"})
    set.CaseNames.Add(row);
  for (const std::string& label : Groups) {
    set.CaseNames.Add("GroupMean_" + label);
    set.CaseNames.Add("GroupSD_" + label);
    set.CaseNames.Add("GroupCount_" + label);
  }
  for (int32_t j = 1; j <= n(); ++j) {
    TDoubleVector v(mNet);
    for (int32_t i = 1; i <= mNet; ++i) v.SetE1(i, E(i, j));
    TDoubleVector w = v.ValidVector();
    const long double stats[7] = {w.Mean(),    w.SD(),   static_cast<long double>(w.Count()),
                                  w.Median(),  w.GeoMean(), w.MinE(), w.MaxE()};
    for (int32_t r = 0; r < 7; ++r) set.SetE(r + 1, j, static_cast<double>(stats[r]));
    for (int32_t g = 1; g <= groups; ++g) {
      TDoubleVector group = v.PickVector(GroupOf, g).ValidVector();
      set.SetE(8 + 3 * (g - 1), j, static_cast<double>(group.Mean()));
      set.SetE(9 + 3 * (g - 1), j, static_cast<double>(group.SD()));
      set.SetE(10 + 3 * (g - 1), j, static_cast<double>(group.Count()));
    }
  }
  set.Name.clear();
  return set;
}

double TDataset::ColumnMean(int32_t j, int32_t g) const {
  long double sum = 0;
  int64_t count = 0;
  for (int32_t i = 1; i <= mNet; ++i) {
    if (g != 0 && (i > GroupOf.m() || GroupOf.E1(i) != g)) continue;
    double x = E(i, j);
    if (std::isnan(x)) continue;
    sum += x;
    ++count;
  }
  return static_cast<double>(sum / static_cast<long double>(count));
}

void TDataset::AddAU(int32_t i) {
  CaseNames.Insert(i - 1, "AU");
  for (int32_t j = 1; j <= n(); ++j) SetE(i, j, ColumnMean(j, 0));
}

void TDataset::AddGroupAU(int32_t i) {
  for (int32_t g = 1; g <= Groups.Count(); ++g) {
    CaseNames.Insert(i + g - 2, "GAU_" + Groups[g - 1]);
    for (int32_t j = 1; j <= n(); ++j) SetE(i + g - 1, j, ColumnMean(j, g));
  }
}

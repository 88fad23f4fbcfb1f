// The dataset: a double matrix with a title, variable names, case names and groups; its data-file
// readers, CSV writers, descriptive rows and average units; and the library's small service
// routines for fields and file names.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "dmatrix/Arrays.h"
#include "dmatrix/OutputFiles.h"

// A list of names that keeps insertion order, allows duplicates and is searched without regard
// to case.
class TNameList : public std::vector<std::string> {
 public:
  using std::vector<std::string>::vector;
  // Zero-based position of the first name equal to `name` ignoring case, or -1.
  int IndexOf(std::string_view name) const;
  int Count() const { return static_cast<int>(size()); }
  void Add(std::string name) { push_back(std::move(name)); }
  // Inserts so that `name` becomes the item at zero-based `position`.
  void Insert(int position, std::string name);
};

class TDataset : public TDoubleMatrix {
 public:
  TDataset() { Init(0, 0); }
  TDataset(int32_t i, int32_t j) { Init(i, j); }
  const char* ClassName() const override { return "TDataset"; }

  // An i-by-j zero matrix with mNet = i, Descriptives on and empty name lists and groups.
  void Init(int32_t i, int32_t j);
  // Reads a data file: a name ending in "CSV" (any case) through ReadCSV, any other through
  // ReadPRN. A file that cannot be read (missing, a folder, a broken layout, a line with more
  // values than the file names variables) raises EInOutError; a value that is not a finite number
  // (empty CSV cell, text, infinity, beyond a double's range) raises EConvertError naming the
  // file, line and column; no dataset is produced then (this one is left empty). A PRN file's
  // announced sizes are checked against its lines before anything is allocated.
  void ReadData(const std::string& filen);
  void ReadPRN(const std::string& filen);
  void ReadCSV(const std::string& filen);
  // The readers on a file's contents, as ReadPRN and ReadCSV read them from the file: `filen`
  // names the file in messages. ReadCSVText finds the file's dialect (CsvDialect.h).
  void ReadPRNText(std::string_view text, const std::string& filen);
  void ReadCSVText(std::string_view text, const std::string& filen);
  // Copies the matrix part of `Arr` and, when it is a dataset, its names, groups and settings.
  void PutCopy(const TArray& Arr);
  static TDataset CopyCreate(const TArray& Arr);

  // Writers: the CSV layout (title line, header line, one line per case and, when Descriptives
  // is set, an empty line and the descriptive rows), CR LF line ends.
  void WriteCSV(const std::string& filen) const;
  void AppendCSV(TTextWriter& F) const;
  // As WriteCSV, split into files of at most 16383 columns named base_1.csv, base_2.csv, ...
  // when there are more columns (BigCsvFileNames); returns the names written.
  std::vector<std::string> WriteBigCSV(const std::string& filen) const;
  // Dumps the dataset to "DEBUG " + FileName (or Name) + ".csv" in the current folder; the name is
  // made safe first. Returns the file name written.
  std::string DebugWrite() const;

  // The descriptive rows of every column (Mean, SD, Count, Median, GeoMean, Min, Max, and per
  // group GroupMean_, GroupSD_, GroupCount_) over rows 1..mNet.
  TDataset DescriptivesSet() const;
  // Row i becomes the average unit "AU"; rows i.. the group average units "GAU_" + label.
  void AddAU(int32_t i);
  void AddGroupAU(int32_t i);

  std::string Name;
  std::string FileName;
  std::string IDName;
  int32_t mNet = 0;
  bool Descriptives = true;
  TNameList VarNames;
  TNameList CaseNames;
  TNameList Groups;
  TLongVector GroupOf;

 protected:
  std::unique_ptr<TArray> Clone() const override { return std::make_unique<TDataset>(*this); }
  std::unique_ptr<TNumericArray> NewSameClass() const override {
    return std::make_unique<TDataset>();
  }

 private:
  // Writes columns first..last (one-based) in the CSV layout, with their descriptive rows taken
  // from `descriptives` when Descriptives is set.
  void AppendColumns(TTextWriter& F, int32_t first, int32_t last,
                     const TDataset* descriptives) const;
  // The mean of the non-missing values of column j among rows 1..mNet whose group is g (every
  // row when g = 0).
  double ColumnMean(int32_t j, int32_t g) const;
};

// The number of columns in one file of WriteBigCSV (one more column holds the case names).
inline constexpr int32_t kMaxCsvColumns = 16383;
// The files WriteBigCSV writes for a dataset of `columns` columns.
std::vector<std::string> BigCsvFileNames(const std::string& filen, int32_t columns);

// The field splitter's settings: QuoteChar is the double quote; FieldSeparator is a comma at
// start-up and a blank from the first PRN read on.
char QuoteChar();
char FieldSeparator();
void SetFieldSeparator(char separator);

// The k-th field of Line (one-based), trimmed of blanks; empty beyond the end of the line.
std::string ExtractField(int k, std::string_view Line);
// All fields of Line, in order (the fields ExtractField returns for k = 1, 2, ...).
std::vector<std::string> ExtractFields(std::string_view Line);
// Removes leading and trailing blanks.
void TrimBlanks(std::string& S);
// At most Count characters of Src from zero-based Start; empty when Start is at or past the end.
std::string CopyChars(std::string_view Src, size_t Start, size_t Count);
// The file name without its folder and without its last extension (a.b.c gives a.b; a name
// whose only point leads it, such as .hidden, is kept whole).
std::string FileBaseName(std::string_view FileName);
// True when another program is writing the file (holds an exclusive lock on it); false when it
// does not exist, cannot be opened, or is only being read.
bool FileInUse(const std::string& FileName);

// Splits a CSV line into items in the dialect of older files: commas separate items; outside double
// quotes, runs of blanks and control characters separate items too and are dropped at the start and
// around commas; a quoted item may hold commas and blanks and writes a quote as two; a comma at the
// end adds an empty item.
std::vector<std::string> SplitCsvItems(std::string_view line);
// Splits a text into lines ending in CR LF, LF or CR; a final line break adds no empty line.
std::vector<std::string> SplitLines(std::string_view text);

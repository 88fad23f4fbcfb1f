// The comparison tool's program state and actions, independent of any window toolkit. Its window
// is gui/TestWindow.h.
//
// The tool reads a data file whose columns are efficiency scores of the same units (one column
// per model or group of estimates, one row per unit) and, on "Go", tests every pair of columns
// for equal distribution with two F tests of the inefficiency ratios (half-normal and exponential
// inefficiency), the two-sided and one-sided two-sample Kolmogorov-Smirnov statistics and a
// two-sample t test. It writes one comma-separated table, "Test " + base name + ".csv", to the
// current folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dmatrix/Dmatrix.h"

inline constexpr const char* kTestTitle = "effcompare";
inline constexpr const char* kTestHelpFile = "RodivoVIDIdavi.hlp";
// The file name preset in the open dialog.
inline constexpr const char* kTestFilePattern = "*.csv";

// One line of the table: its fields in order.
using TTableFields = std::vector<std::string>;

// One line of the tidy table: a statistic of a pair of columns (H0 the first column of the pair,
// HAlt the second), or a critical value (H0 "Critical", HAlt the level "0.90", "0.95" or "0.99").
struct TTidyRow {
  std::string h0, alt, statistic;
  double value;
};
// The tidy table's header: "H0", "HAlt", "statistic", "value".
inline constexpr const char* kTidyHeader[] = {"H0", "HAlt", "statistic", "value"};

// The table for `data` (n rows of k score columns) whose first line is `caption`:
//   the caption; the header; three critical-value lines (levels 0.90, 0.95, 0.99); the
//   degrees-of-freedom line; one line per pair of columns (i, j), i < j, in the order
//   (1,2), (1,3), ..., (2,3), ... with column i as the null hypothesis.
// A floating-point fault (a score of 0, a single row, ...) raises EMathError naming the fault
// and the line it arose in; messages of the distribution functions go to the user port.
// A statistic the scores leave undefined is an empty cell with its probability: the F tests of a
// pair whose alternative (HAlt) has every score 1 (no inefficiency to divide by), the t test of
// two constant columns (no spread); a warning names the columns, and `undefined` (when given)
// takes the number of columns and pairs named.
// With `tidy`, the same numbers also go there as one row per statistic: the critical values
// with their probabilities, then per pair DiffE, FH with its two degrees of freedom df1(FH) and
// df2(FH), P(FH), FE with df1(FE) and df2(FE), P(FE), D with the scale adj(D) its probability
// is taken at, P(D), D+ with adj(D+), P(D+), T with df(T), P(T) (an undefined one empty).
std::vector<TTableFields> BuildTestTable(const TDataset& data, const std::string& caption,
                                         std::vector<TTidyRow>* tidy = nullptr,
                                         int* undefined = nullptr);

// One text line of the tidy table: the names as CSV cells, the value with a point as decimal
// mark whatever the locale (a missing value empty, infinities "Inf" and "-Inf"), so that R's
// read.csv and pandas.read_csv read the value column as numbers.
std::string TidyLine(const TTidyRow& row);

// One text line of the table: each field as a CSV cell (quoted when it holds a comma, a quote or
// a character from code 1 to the blank), joined by commas; a line of a single empty field is
// written as two double quotes.
std::string TableLine(const TTableFields& fields);

// The table file written for a data set with base name `base_name`: "Test " + base name + ".csv"
// in the current folder, with the base name made a safe file name.
std::string TestFileName(const std::string& base_name);
// The tidy table the window writes beside it: "Test " + base name + " tidy.csv".
std::string TidyFileName(const std::string& base_name);

// The checks of a data set before the tests: it holds scores (at least two rows), at least two
// score columns, and every score is positive. Each problem is shown through ShowWarning, naming
// the column and row of a bad score; returns false when one was found.
bool CheckScores(const TDataset& data, const std::string& file_name);

// The program state behind the main window: the loaded data set, the path in the file name box,
// the base name and the window caption.
class TTestTool {
 public:
  // Releases the previous data set, shows `path` in the file name box and reads the data file
  // (CSV when the name ends in "CSV" in any case, else PRN); then derives the base name and sets
  // the caption to "effcompare - " + base name + " -  N = " + rows. A file that cannot be
  // read raises EInOutError or EConvertError; no data set is loaded then and the caption stays.
  void OpenFile(const std::string& path);

  // Computes the table from the loaded data set, writes it to TestFileName(BaseName()) with
  // CR LF line ends (and, when TidyFile is set, the tidy table to TidyFile) and sets the caption
  // to "effcompare - " + base name + " Finished". Returns false, doing nothing, when no data set
  // is loaded or CheckScores refuses it (each problem shown as a warning). A floating-point
  // fault raises EMathError and a failed write EInOutError; the caption keeps its text then, and
  // a fault writes no file. Before the first write the outputs (OutputFiles) are checked against
  // the score file and locked (TOutputSession): EOutputClash when one would replace it or the
  // two outputs are one file, EOutputBusy when another run writes one and `options` do not wait.
  bool Go(const TOutputOptions& options = {"effcompare", false});
  // The files Go writes: the table, then the tidy table when one is asked for.
  std::vector<std::string> OutputFiles() const {
    std::vector<std::string> files{TestFileName(base_name_)};
    if (!TidyFile.empty()) files.push_back(TidyFile);
    return files;
  }

  // The tidy table to write with the next Go, or none.
  std::string TidyFile;
  // The files the last Go wrote: the table, then the tidy table when one was asked for.
  const std::vector<std::string>& FilesWritten() const { return files_written_; }

  // The columns and pairs of the last table whose statistics are left empty (see BuildTestTable).
  int UndefinedStatistics() const { return undefined_; }
  const std::string& Caption() const { return caption_; }
  const std::string& FileNameText() const { return file_name_text_; }
  const std::string& BaseName() const { return base_name_; }
  // The loaded data set, or nullptr.
  const TDataset* Data() const { return data_.get(); }

 private:
  std::unique_ptr<TDataset> data_;
  std::string file_name_text_;
  std::string base_name_;
  std::string caption_ = kTestTitle;
  std::vector<std::string> files_written_;
  int undefined_ = 0;
};

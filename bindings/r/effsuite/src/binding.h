// What the package's files share: the run's port towards R and the result tables a run hands
// back.
#pragma once

#include <atomic>
#include <iosfwd>
#include <string>
#include <vector>

#include "dmatrix/Dmatrix.h"
#include "dmatrix/UserPort.h"
#include "models/TidyResults.h"

// The run's port. The run works on a thread of its own while R's thread waits for it: messages
// and status texts go to the command line's port (its error stream), progress is kept for R's
// thread to show, and a cancel asked for by R's thread (an interrupt) is seen by the run at its
// next check, between bootstrap iterations.
class TBindingPort : public TUserPort {
 public:
  void SetInner(TUserPort* inner) { inner_ = inner; }
  void ShowMessage(const std::string& text) override {
    if (inner_) inner_->ShowMessage(text);
  }
  void ShowFatal(const std::string& text) override {
    if (inner_) inner_->ShowFatal(text);
  }
  void ShowStatus(const std::string& text) override {
    if (inner_) inner_->ShowStatus(text);
  }
  void SetProgressBar(int position, int maximum) override {
    maximum_.store(maximum);
    position_.store(position);
  }
  bool CancelRequested() override {
    return stop_.load() || (inner_ != nullptr && inner_->CancelRequested());
  }

  void Stop() { stop_.store(true); }
  int Position() const { return position_.load(); }
  int Maximum() const { return maximum_.load(); }

 private:
  TUserPort* inner_ = nullptr;
  std::atomic<bool> stop_{false};
  std::atomic<int> position_{-1}, maximum_{-1};
};

// A result table of a run: rows by columns, row after row.
struct TTable {
  std::string name;
  std::vector<std::string> rows, columns;
  std::vector<double> values;
};

inline TTable TableOf(const std::string& name, const TDataset& set, int32_t rows) {
  TTable table{name, {}, {}, {}};
  for (int32_t i = 1; i <= rows; ++i)
    table.rows.push_back(i <= set.CaseNames.Count() ? set.CaseNames[i - 1] : "");
  for (int32_t j = 1; j <= set.n(); ++j)
    table.columns.push_back(j <= set.VarNames.Count() ? set.VarNames[j - 1] : "");
  for (int32_t i = 1; i <= rows; ++i)
    for (int32_t j = 1; j <= set.n(); ++j) table.values.push_back(set.E(i, j));
  return table;
}

struct TRunResult {
  int code = 0;
  std::string out, err;
  TTidyResults::TRows rows;
  std::vector<TTable> tables;
};

// The programs' command lines with the binding's port and every result table kept: called on
// the run's thread, in the run's folder.
int RunEffscope(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                TBindingPort& port, TRunResult& result);
int RunProdshift(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                 TBindingPort& port, TRunResult& result);

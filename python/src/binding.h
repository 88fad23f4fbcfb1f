// What the module's files share: the run's port towards Python and the result tables a run
// hands back.
#pragma once

#include <pybind11/pybind11.h>

#include <atomic>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "dmatrix/Dmatrix.h"
#include "models/TidyResults.h"

namespace py = pybind11;

// The run's port: messages and status texts go to the command line's port (its error stream);
// progress goes to the Python callback, called with the interpreter held. An exception raised
// by the callback cancels the run, and is raised again when the run has stopped.
class TBindingPort : public TUserPort {
 public:
  explicit TBindingPort(py::object progress) : progress_(std::move(progress)) {}
  ~TBindingPort() override {
    py::gil_scoped_acquire held;
    error_.reset();
    progress_ = py::object();
  }
  TBindingPort(const TBindingPort&) = delete;
  TBindingPort& operator=(const TBindingPort&) = delete;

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
  void SetProgressModelLine(const std::string& text) override { Call("model", text, -1, -1); }
  void SetProgressBar(int position, int maximum) override { Call("", "", position, maximum); }
  bool CancelRequested() override {
    return stop_.load() || (inner_ != nullptr && inner_->CancelRequested());
  }
  // Raises the callback's exception, if it raised one.
  void RaiseError() {
    if (error_) {
      error_->restore();
      error_.reset();
      throw py::error_already_set();
    }
  }

 private:
  void Call(const char* kind, const std::string& text, int position, int maximum) {
    if (stop_.load()) return;
    py::gil_scoped_acquire held;
    if (progress_.is_none()) return;
    try {
      if (*kind != 0)
        progress_(py::none(), py::none(), text);
      else
        progress_(position, maximum, py::none());
    } catch (py::error_already_set& e) {
      error_ = std::make_unique<py::error_already_set>(std::move(e));
      stop_.store(true);
    }
  }

  py::object progress_;
  TUserPort* inner_ = nullptr;
  std::atomic<bool> stop_{false};
  std::unique_ptr<py::error_already_set> error_;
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

// The programs' command lines with the binding's port and every result table kept: called with
// the interpreter released, in the run's folder.
int RunEffscope(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                TBindingPort& port, TRunResult& result);
int RunProdshift(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                 TBindingPort& port, TRunResult& result);

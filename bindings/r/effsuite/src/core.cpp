// The package's compiled part: the programs' command lines run in process, with the run's result
// tables handed back as R vectors, and the comparison tests on a matrix of scores. The R
// functions (R/effsuite.R) turn arguments into command lines through the core library's keyword
// table and the tables into data frames.
#define EFF_CLI_QUALIFIED
#include <Rcpp.h>
#include <R_ext/Utils.h>
#include <pthread.h>

#include <csignal>

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "src/binding.h"
#include "bootstrap/BootCluster.h"
#include "dmatrix/TextForm.h"
#include "effcompare/cli/RunBatch.h"
#include "effcompare/core/TestU.h"
#include "shared/cli/CliCommon.h"
#include "shared/cli/ExitCodes.h"
#include "shared/cli/Keywords.h"

namespace {

// Makes `folder` the current folder for the life of a run and goes back afterwards.
class TFolderScope {
 public:
  explicit TFolderScope(const std::string& folder) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~TFolderScope() {
    std::error_code error;
    std::filesystem::current_path(previous_, error);
  }
  TFolderScope(const TFolderScope&) = delete;
  TFolderScope& operator=(const TFolderScope&) = delete;

 private:
  std::filesystem::path previous_;
};

// R_CheckUserInterrupt jumps out of its caller on an interrupt; run inside R_ToplevelExec it
// only makes that call return FALSE, so the C++ frames stay intact.
void CheckInterrupt(void*) { R_CheckUserInterrupt(); }
bool InterruptPending() { return R_ToplevelExec(CheckInterrupt, nullptr) == FALSE; }

Rcpp::List ResultList(const TRunResult& result) {
  const TTidyResults::TRows& rows = result.rows;
  Rcpp::List tidy = Rcpp::List::create(
      Rcpp::Named("unit") = rows.unit, Rcpp::Named("group") = rows.group,
      Rcpp::Named("model") = rows.model, Rcpp::Named("quantity") = rows.quantity,
      Rcpp::Named("variable") = rows.variable, Rcpp::Named("value") = rows.value);
  Rcpp::List tables;
  for (const TTable& table : result.tables) {
    // R's matrices are column after column.
    const auto m = static_cast<int>(table.rows.size()), n = static_cast<int>(table.columns.size());
    Rcpp::NumericMatrix values(m, n);
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < n; ++j) values(i, j) = table.values[static_cast<size_t>(i) * n + j];
    tables.push_back(Rcpp::List::create(Rcpp::Named("name") = table.name,
                                        Rcpp::Named("rows") = table.rows,
                                        Rcpp::Named("columns") = table.columns,
                                        Rcpp::Named("values") = values));
  }
  return Rcpp::List::create(Rcpp::Named("code") = result.code, Rcpp::Named("out") = result.out,
                            Rcpp::Named("err") = result.err, Rcpp::Named("tidy") = tidy,
                            Rcpp::Named("tables") = tables);
}

}  // namespace

// Runs `program` (effscope, prodshift or effcompare) with the command line `args` in `folder`,
// keeping every result table in memory. The run works on a thread of its own; R's thread waits
// for it and calls `progress(done, total)` (unless NULL) as a bootstrap advances: a string the
// function returns is an error, which stops the run and is raised once it has stopped. On an
// interrupt R's thread asks the run to stop at its next check and raises the interrupt then.
// [[Rcpp::export]]
Rcpp::List core_run(std::string program, std::vector<std::string> args, std::string folder,
                    Rcpp::Nullable<Rcpp::Function> progress) {
  if (program != "effscope" && program != "prodshift" && program != "effcompare")
    Rcpp::stop("unknown program '" + program + "'");
  TBindingPort port;
  TRunResult result;
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool interrupted = false;
  std::exception_ptr callback_error;
  std::string callback_message;
  {
    TFolderScope in_folder(folder);
    std::thread worker([&] {
      // Ctrl-C goes to R's thread (the run's threads inherit this mask), where R's handler
      // notes it for the wait below.
      sigset_t interrupt;
      sigemptyset(&interrupt);
      sigaddset(&interrupt, SIGINT);
      pthread_sigmask(SIG_BLOCK, &interrupt, nullptr);
      std::ostringstream out, err;
      try {
        if (program == "effscope") {
          result.code = RunEffscope(args, out, err, port, result);
        } else if (program == "prodshift") {
          result.code = RunProdshift(args, out, err, port, result);
        } else {
          result.code = effcompare_cli::RunBatch(args, out, err);
        }
      } catch (const std::exception& error) {
        err << program << ": " << error.what() << "\n";
        result.code = kExitFileError;
      } catch (...) {
        err << program << ": the run failed\n";
        result.code = kExitFileError;
      }
      result.out = out.str();
      result.err = err.str();
      std::lock_guard<std::mutex> lock(mutex);
      done = true;
      finished.notify_all();
    });
    int shown = -1;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex);
        if (finished.wait_for(lock, std::chrono::milliseconds(100), [&] { return done; })) break;
      }
      if (!interrupted && InterruptPending()) {
        interrupted = true;
        port.Stop();
      }
      const int position = port.Position(), maximum = port.Maximum();
      if (progress.isNotNull() && !interrupted && !callback_error && callback_message.empty() &&
          position >= 0 &&
          position != shown) {
        shown = position;
        try {
          // The R side wraps the caller's function so that it gives back its error's message
          // as a string rather than raising it through these frames.
          SEXP said = Rcpp::Function(progress.get())(position, maximum);
          if (TYPEOF(said) == STRSXP && Rf_length(said) == 1) {
            callback_message = Rcpp::as<std::string>(said);
            port.Stop();
          }
        } catch (const Rcpp::internal::InterruptedException&) {
          interrupted = true;
          port.Stop();
        } catch (...) {
          // The callback failed (an R error leaves it as a C++ exception): the run stops, and
          // the error is raised again once it has.
          callback_error = std::current_exception();
          port.Stop();
        }
      }
    }
    worker.join();
  }
  if (callback_error) std::rethrow_exception(callback_error);
  if (!callback_message.empty()) Rcpp::stop("the progress function failed: " + callback_message);
  // A run cancelled for no failure of the callback was interrupted (also when the command line's
  // own Ctrl-C handling saw it first).
  if (interrupted || result.code == kExitCancelled) throw Rcpp::internal::InterruptedException();
  return ResultList(result);
}

// The comparison tests of the score columns of `scores` (units by columns): the tidy rows (H0,
// HAlt, statistic, value), the warnings, and the count of undefined statistics. Scores that fail
// the checks raise an R error with the checks' messages.
// [[Rcpp::export]]
Rcpp::List core_compare(Rcpp::NumericMatrix scores, std::vector<std::string> columns,
                        std::vector<std::string> units, std::string name) {
  if (static_cast<size_t>(scores.nrow()) != units.size() ||
      static_cast<size_t>(scores.ncol()) != columns.size())
    Rcpp::stop("the scores must be a table of one column per name and one row per unit");
  const auto m = static_cast<int32_t>(scores.nrow()), n = static_cast<int32_t>(scores.ncol());
  TDataset data(m, n);
  for (int32_t i = 1; i <= m; ++i)
    for (int32_t j = 1; j <= n; ++j) data.SetE(i, j, scores(i - 1, j - 1));
  for (const std::string& column : columns) data.VarNames.Add(column);
  for (const std::string& unit : units) data.CaseNames.Add(unit);
  data.Name = name;
  TRecordingPort port;
  std::vector<TTidyRow> tidy;
  int undefined = 0;
  {
    TScopedUserPort scoped(&port);
    if (CheckScores(data, name)) {
      try {
        BuildTestTable(data, std::string(kTestTitle) + " - " + name + " -  N = " + std::to_string(m),
                       &tidy, &undefined);
      } catch (const std::exception& error) {
        port.messages.push_back(std::string("the tests could not be computed: ") + error.what());
        tidy.clear();
      }
    }
  }
  if (tidy.empty()) {
    std::string text;
    for (const std::string& message : port.messages) text += (text.empty() ? "" : "\n") + message;
    Rcpp::stop(text.empty() ? "the scores cannot be compared" : text);
  }
  std::vector<std::string> h0, alt, statistic;
  std::vector<double> value;
  for (const TTidyRow& row : tidy) {
    h0.push_back(row.h0);
    alt.push_back(row.alt);
    statistic.push_back(row.statistic);
    value.push_back(row.value);
  }
  return Rcpp::List::create(
      Rcpp::Named("tests") = Rcpp::DataFrame::create(
          Rcpp::Named("H0") = h0, Rcpp::Named("HAlt") = alt,
          Rcpp::Named("statistic") = statistic, Rcpp::Named("value") = value,
          Rcpp::Named("stringsAsFactors") = false),
      Rcpp::Named("messages") = port.messages, Rcpp::Named("undefined") = undefined);
}

// Writes a data file as the programs read it: the title line, the header (the unit column's name
// and `columns`), then one line per unit with its values in the shortest form that reads back as
// the same double. `values` are units by columns; they were checked to be finite.
// [[Rcpp::export]]
void core_write_data(std::string path, std::string title, std::string unit_column,
                     std::vector<std::string> units, std::vector<std::string> columns,
                     Rcpp::NumericMatrix values) {
  if (static_cast<size_t>(values.nrow()) != units.size() ||
      static_cast<size_t>(values.ncol()) != columns.size())
    Rcpp::stop("the values must be one row per unit and one column per name");
  std::string text = title + "\n" + CsvCell(unit_column);
  for (const std::string& column : columns) text += "," + CsvCell(column);
  text += "\n";
  char number[64];
  for (size_t i = 0; i < units.size(); ++i) {
    text += CsvCell(units[i]);
    for (size_t j = 0; j < columns.size(); ++j) {
      const auto end = std::to_chars(number, number + sizeof(number),
                                     values(static_cast<int>(i), static_cast<int>(j)));
      text += ',';
      text.append(number, end.ptr);
    }
    text += '\n';
  }
  std::ofstream file(path, std::ios::binary);
  file << text;
  file.close();
  if (!file) Rcpp::stop("cannot write the data file " + path);
}

// The command-line arguments of the keyword arguments `names` with their values `values` (each a
// character vector) for `command`.
// [[Rcpp::export]]
std::vector<std::string> core_arguments(std::string command, std::vector<std::string> names,
                                        Rcpp::List values) {
  std::vector<TKeywordValue> keywords;
  for (size_t k = 0; k < names.size(); ++k)
    keywords.emplace_back(names[k],
                          Rcpp::as<std::vector<std::string>>(values[static_cast<int>(k)]));
  try {
    return KeywordArguments(command, keywords);
  } catch (const TUsageError& error) {
    Rcpp::stop(error.message);
  }
}

// [[Rcpp::export]]
Rcpp::DataFrame core_keyword_table() {
  std::vector<std::string> name, option, kind, commands;
  const char* kinds[] = {"value", "list", "each", "flag", "file", "scale", "orientation"};
  for (const TKeyword& k : KeywordTable()) {
    name.push_back(k.name);
    option.push_back(k.option);
    kind.push_back(kinds[static_cast<int>(k.kind)]);
    commands.push_back(k.commands);
  }
  return Rcpp::DataFrame::create(Rcpp::Named("keyword") = name, Rcpp::Named("option") = option,
                                 Rcpp::Named("kind") = kind, Rcpp::Named("commands") = commands,
                                 Rcpp::Named("stringsAsFactors") = false);
}

// [[Rcpp::export]]
std::string core_version() { return EFF_VERSION; }

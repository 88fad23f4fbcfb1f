// The Python module effsuite._core: the programs' command lines run in process, with the run's
// result tables handed back as arrays, and the comparison tests on an array of scores. The
// Python package (effsuite/__init__.py) turns keyword arguments into command lines through the
// keyword table of the core library and the tables into pandas DataFrames.
#define EFF_CLI_QUALIFIED
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <charconv>
#include <fstream>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "bootstrap/BootCluster.h"
#include "effcompare/cli/RunBatch.h"
#include "dmatrix/TextForm.h"
#include "effcompare/core/TestU.h"
#include "shared/cli/Keywords.h"
#include "src/binding.h"


namespace {

// The programs write into the current folder and keep program-wide settings: one run at a time
// in a process.
std::mutex g_run_mutex;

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

py::array_t<double> Vector(const std::vector<double>& values) {
  py::array_t<double> array(static_cast<py::ssize_t>(values.size()));
  std::copy(values.begin(), values.end(), array.mutable_data());
  return array;
}

py::dict ResultDict(const TRunResult& result) {
  py::dict tidy;
  tidy["unit"] = result.rows.unit;
  tidy["group"] = result.rows.group;
  tidy["model"] = result.rows.model;
  tidy["quantity"] = result.rows.quantity;
  tidy["variable"] = result.rows.variable;
  tidy["value"] = Vector(result.rows.value);
  py::list tables;
  for (const TTable& table : result.tables) {
    py::array_t<double> values({static_cast<py::ssize_t>(table.rows.size()),
                                static_cast<py::ssize_t>(table.columns.size())});
    std::copy(table.values.begin(), table.values.end(), values.mutable_data());
    tables.append(py::make_tuple(table.name, table.rows, table.columns, values));
  }
  py::dict dict;
  dict["code"] = result.code;
  dict["out"] = result.out;
  dict["err"] = result.err;
  dict["tidy"] = tidy;
  dict["tables"] = tables;
  return dict;
}

// Runs `program` (effscope, prodshift or effcompare) with the command line `args` in `folder`,
// keeping every result table in memory. `progress` (None or a callable) is called as
// progress(position, maximum, None) while a bootstrap runs.
py::dict Run(const std::string& program, const std::vector<std::string>& args,
             const std::string& folder, const py::object& progress) {
  if (program != "effscope" && program != "prodshift" && program != "effcompare")
    throw py::value_error("unknown program '" + program + "'");
  TBindingPort port(progress);
  TRunResult result;
  {
    py::gil_scoped_release released;
    std::lock_guard<std::mutex> lock(g_run_mutex);
    TFolderScope in_folder(folder);
    std::ostringstream out, err;
    if (program == "effscope") {
      result.code = RunEffscope(args, out, err, port, result);
    } else if (program == "prodshift") {
      result.code = RunProdshift(args, out, err, port, result);
    } else {
      result.code = effcompare_cli::RunBatch(args, out, err);
    }
    result.out = out.str();
    result.err = err.str();
  }
  port.RaiseError();
  return ResultDict(result);
}

// The comparison tests of the score columns of `data`: the tidy rows (H0, HAlt, statistic,
// value), the warnings, and the count of undefined statistics. Scores that fail the checks raise
// ValueError with the checks' messages.
py::dict CompareDataset(const TDataset& data, const std::string& name) {
  TRecordingPort port;
  std::vector<TTidyRow> tidy;
  int undefined = 0;
  {
    py::gil_scoped_release released;
    std::lock_guard<std::mutex> lock(g_run_mutex);
    TScopedUserPort scoped(&port);
    if (CheckScores(data, name)) {
      try {
        BuildTestTable(data,
                       std::string(kTestTitle) + " - " + name + " -  N = " + std::to_string(data.m()),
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
    throw py::value_error(text.empty() ? "the scores cannot be compared" : text);
  }
  std::vector<std::string> h0, alt, statistic;
  std::vector<double> value;
  for (const TTidyRow& row : tidy) {
    h0.push_back(row.h0);
    alt.push_back(row.alt);
    statistic.push_back(row.statistic);
    value.push_back(row.value);
  }
  py::dict dict;
  dict["H0"] = h0;
  dict["HAlt"] = alt;
  dict["statistic"] = statistic;
  dict["value"] = Vector(value);
  dict["messages"] = port.messages;
  dict["undefined"] = undefined;
  return dict;
}

// The tests of the score columns of `scores` (units by columns).
py::dict Compare(const py::array_t<double, py::array::c_style | py::array::forcecast>& scores,
                 const std::vector<std::string>& columns, const std::vector<std::string>& units,
                 const std::string& name) {
  if (scores.ndim() != 2 || static_cast<size_t>(scores.shape(0)) != units.size() ||
      static_cast<size_t>(scores.shape(1)) != columns.size())
    throw py::value_error("the scores must be a table of one column per name and one row per unit");
  const auto m = static_cast<int32_t>(scores.shape(0)), n = static_cast<int32_t>(scores.shape(1));
  TDataset data(m, n);
  const double* values = scores.data();
  for (int32_t i = 1; i <= m; ++i)
    for (int32_t j = 1; j <= n; ++j) data.SetE(i, j, values[(i - 1) * n + (j - 1)]);
  for (const std::string& column : columns) data.VarNames.Add(column);
  for (const std::string& unit : units) data.CaseNames.Add(unit);
  data.Name = name;
  return CompareDataset(data, name);
}

// The tests of a score file, read as effcompare reads it. A file that cannot be read raises
// OSError or ValueError with the reader's message.
py::dict CompareFile(const std::string& path) {
  TTestTool tool;
  try {
    tool.OpenFile(path);
  } catch (const EConvertError& error) {
    throw py::value_error(error.what());
  } catch (const std::exception& error) {
    PyErr_SetString(PyExc_OSError, ("cannot read " + path + ": " + error.what()).c_str());
    throw py::error_already_set();
  }
  return CompareDataset(*tool.Data(), tool.BaseName());
}

// Writes a data file as the programs read it: the title line, the header (the unit column's
// name and `columns`), then one line per unit with its values in the shortest form that reads
// back as the same double. `values` are units by columns; they were checked to be finite.
void WriteData(const std::string& path, const std::string& title, const std::string& unit_column,
               const std::vector<std::string>& units, const std::vector<std::string>& columns,
               const py::array_t<double, py::array::c_style | py::array::forcecast>& values) {
  if (values.ndim() != 2 || static_cast<size_t>(values.shape(0)) != units.size() ||
      static_cast<size_t>(values.shape(1)) != columns.size())
    throw py::value_error("the values must be one row per unit and one column per name");
  const double* data = values.data();
  std::string text = title + "\n" + CsvCell(unit_column);
  for (const std::string& column : columns) text += "," + CsvCell(column);
  text += "\n";
  char number[64];
  for (size_t i = 0; i < units.size(); ++i) {
    text += CsvCell(units[i]);
    for (size_t j = 0; j < columns.size(); ++j) {
      const auto end = std::to_chars(number, number + sizeof(number), data[i * columns.size() + j]);
      text += ',';
      text.append(number, end.ptr);
    }
    text += '\n';
  }
  std::ofstream file(path, std::ios::binary);
  file << text;
  file.close();
  if (!file) throw py::value_error("cannot write the data file " + path);
}

std::vector<std::string> Arguments(const std::string& command,
                                   const std::vector<TKeywordValue>& keywords) {
  try {
    return KeywordArguments(command, keywords);
  } catch (const TUsageError& error) {
    throw py::type_error(error.message);
  }
}

py::list Table() {
  py::list rows;
  const char* kinds[] = {"value", "list", "each", "flag", "file", "scale", "orientation"};
  for (const TKeyword& k : KeywordTable())
    rows.append(py::make_tuple(k.name, k.option, kinds[static_cast<int>(k.kind)], k.commands));
  return rows;
}

}  // namespace

PYBIND11_MODULE(_core, module) {
  module.doc() = "The efficiency suite's core, run in process (use the effsuite package).";
  module.def("run", &Run, py::arg("program"), py::arg("args"), py::arg("folder"),
             py::arg("progress") = py::none());
  module.def("compare_file", &CompareFile, py::arg("path"));
  module.def("compare", &Compare, py::arg("scores"), py::arg("columns"), py::arg("units"),
             py::arg("name"));
  module.def("write_data", &WriteData, py::arg("path"), py::arg("title"), py::arg("unit_column"),
             py::arg("units"), py::arg("columns"), py::arg("values"));
  module.def("arguments", &Arguments, py::arg("command"), py::arg("keywords"));
  module.def("keyword_table", &Table);
  module.attr("version") = EFF_VERSION;
}

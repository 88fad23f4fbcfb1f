/*
 * Loads a data file into the frame with one unfixed variable row per column at its initial role,
 * copies another frame's model keeping its roles and fixed flags by position, and writes the DGP
 * and the input and output headings as CSV lines.
 */
#include "effscope/core/ModelFrameU.h"

std::string TModelFrame::OpenDataFile(const std::string& path) {
  VarArray.clear();
  RefSet.reset();
  data_file_ = path;
  ModelName.clear();
  std::string warning;
  // A file in use only yields a warning; it is still read.
  if (FileInUse(path)) warning = "The file: " + path + " is already in use. Close it first";
  auto set = std::make_unique<TDataset>();
  try {
    set->ReadData(path);
  } catch (...) {
    // A failed read drops the file name and rethrows, leaving the frame with no data and no
    // variables.
    data_file_.clear();
    throw;
  }
  RefSet = std::move(set);
  ModelName = FileBaseName(path);
  for (int32_t j = 1; j <= RefSet->n(); ++j) {
    const std::string& name = j <= RefSet->VarNames.Count() ? RefSet->VarNames[j - 1] : "";
    VarArray.push_back({name, InitialRole(name, j), false, false});
  }
  return warning;
}

void TModelFrame::CopyModelFrom(const TModelFrame& other) {
  ModelName = other.ModelName;
  data_file_ = other.data_file_;
  dgp_ = other.dgp_;
  RefSet = other.RefSet ? std::make_unique<TDataset>(*other.RefSet) : nullptr;
  VarArray.clear();
  if (!RefSet) return;
  for (int32_t j = 1; j <= RefSet->n(); ++j) {
    TVariables row{RefSet->VarNames[j - 1], InitialRole(RefSet->VarNames[j - 1], j), false, false};
    // Rows beyond the other frame's get initial roles: with three there, columns four and five
    // start fresh.
    if (j <= static_cast<int32_t>(other.VarArray.size())) {
      row.Role = other.VarArray[j - 1].Role;
      row.Fixed = other.VarArray[j - 1].Fixed;
    }
    VarArray.push_back(row);
  }
}

std::string TModelFrame::Caption() const {
  return std::string(kProgramTitle) + " - " + (ModelName.empty() ? "Untitled" : ModelName);
}

void TModelFrame::WriteDGP(TTextWriter& F) const {
  F.WriteLine("Data set file: ," + CsvCell(data_file_));
  F.WriteLine("DGP ScaleType: ," + StypeString(dgp_.SType));
  F.WriteLine("DGP radial inefficiency: ," + SorientString(dgp_.SRadial));
  std::string inputs = "Inputs: ", outputs = "Outputs: ";
  if (Obs) {
    for (int32_t j = 1; j <= Obs->n(); ++j) {
      // The first nn_inp columns of Obs are inputs, the rest outputs.
      std::string& line = j <= nn_inp ? inputs : outputs;
      line += ',';
      line += CsvCell(Obs->VarNames[j - 1]);
    }
  }
  F.WriteLine(inputs);
  F.WriteLine(outputs);
}

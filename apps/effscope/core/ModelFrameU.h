// The model frame: the data file, one row per variable with its role (input, output, excluded),
// its Fixed and Group by marks, the choice of the data generating process, and the observation
// and reference datasets prepared from them. Its widget is gui/ModelFrameWidget.h.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dmatrix/Dmatrix.h"
#include "models/DeaLP.h"
#include "models/Variables.h"

// The program's name, which heads its window captions.
inline constexpr const char* kProgramTitle = "effscope";

// The data generating process: a radial orientation and a scale type.
struct TDGP {
  TSorient SRadial = inp;  // inp or outp
  TStype SType = vrs;
  bool operator==(const TDGP&) const = default;
};

class TModelFrame {
 public:
  explicit TModelFrame(std::string title) : title_(std::move(title)) {}

  // Reads the data file and builds one variable row per column with its initial role. Returns a
  // warning text when the file is in use (the read goes ahead), else an empty text. Raises
  // EPlatformError when the file cannot be read; the frame then has no data file.
  std::string OpenDataFile(const std::string& path);
  // Gives this frame another frame's data file, variables' roles and Fixed marks (not Group by)
  // and DGP.
  void CopyModelFrom(const TModelFrame& other);

  const std::string& Title() const { return title_; }
  // The caption of the window showing the frame: "effscope - " + model name, or + "Untitled"
  // before a data file is open.
  std::string Caption() const;
  bool HasDataFile() const { return RefSet != nullptr; }
  const std::string& DataFileName() const { return data_file_; }

  TDGP DGP() const { return dgp_; }
  void SetDGP(const TDGP& dgp) { dgp_ = dgp; }

  // Writes the data file and the DGP with the prepared inputs and outputs.
  void WriteDGP(TTextWriter& F) const;

  std::vector<TVariables> VarArray;
  std::unique_ptr<TDataset> RefSet;
  std::string ModelName;
  std::unique_ptr<TDataset> Obs;
  std::unique_ptr<TDataset> Ref;
  int32_t nn_inp = 1;
  TLongVector FixedVars;
  TLongVector FixedVarsOrdered;

 private:
  std::string title_;
  std::string data_file_;
  TDGP dgp_;
};

// The DEA program's core: program state, run settings, data preparation, the measures with the
// table of models they need, and the run. It knows no window toolkit: messages, the status line
// and progress reach the user through the installed message port.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BootForm.h"
#include "ModelFrameU.h"
#include "bootreport.h"
#include "models.h"

enum class MeasureType : uint8_t { E1, E2, E3, E4, E5, EC, EA, EO, LA, Slack, Eps1, Eps2, Eps3 };
inline constexpr int kMeasureCount = 13;
inline constexpr std::array<MeasureType, kMeasureCount> kAllMeasures = {
    MeasureType::E1,    MeasureType::E2,   MeasureType::E3,   MeasureType::E4, MeasureType::E5,
    MeasureType::EC,    MeasureType::EA,   MeasureType::EO,   MeasureType::LA,
    MeasureType::Slack, MeasureType::Eps1, MeasureType::Eps2, MeasureType::Eps3};

// The column header and report name of a measure ("E1", "Lambda", ...).
std::string MeasureLabel(MeasureType MT);
// The caption of the measure's box in the main window ("E1 Input technical efficiency", ...).
std::string MeasureCaption(MeasureType MT);

using TMeasureSet = std::set<MeasureType>;

// The choices of the main window that a run uses, with the window's defaults.
struct TRunSettings {
  TMeasureSet Include = {MeasureType::E1};
  bool ReportReference = false;  // "Reference Sets"
  bool ReportAdjusted = false;   // "Slack Adjusted"
  bool ReportSuper = false;      // "Superefficiencies"
  bool ReportTorgersen = false;  // "Torgersens Rho"
  bool ReportSlacks = false;     // "Slacks"
  bool ReportShadow = false;     // "Shadow Prices"
  bool ReportSolx = false;       // "Optimal Values"
  bool ReportLambda = false;     // "Reference Weights"
  bool AverageUnit = false;      // "Average unit"
  bool Bootstrap = false;        // "Bootstrap Measures"
};

// The run's models, one slot per scale type and orientation; a slot owns its model.
class TSolveModels {
 public:
  TSolveModel* Model(TStype s, TSorient o) const { return slots_[Slot(s, o)].get(); }
  // Puts a model into its slot, releasing any model already there.
  void Put(TStype s, TSorient o, std::unique_ptr<TSolveModel> model) {
    slots_[Slot(s, o)] = std::move(model);
  }
  bool fInclude(TStype s, TSorient o) const { return Model(s, o) != nullptr; }
  bool AnyOfType(TStype s) const;
  bool AnyOfOrient(TSorient o) const;

 private:
  static int Slot(TStype s, TSorient o) { return static_cast<int>(s) * 4 + static_cast<int>(o); }
  std::array<std::unique_ptr<TSolveModel>, 16> slots_;
};

class TDeaProgram;

// One measure's values for the observed data and per bootstrap iteration.
class TMeasure : public TBootReport {
 public:
  TMeasure(MeasureType MT, const TDeaProgram& program);
  MeasureType fMT;
};

// The thirteen measures of a run: which are included, the models they need, their values.
class TMeasures {
 public:
  // Takes the chosen measures and adds those they depend on.
  TMeasures(const TMeasureSet& Include, TDGP dgp);
  bool GetInclude(MeasureType MT) const { return fInclude[static_cast<int>(MT)]; }
  void PutInclude(MeasureType MT, bool value) { fInclude[static_cast<int>(MT)] = value; }
  // Creates the thirteen measures and the models the included ones need.
  void SetUpModels(TDeaProgram& program);
  // Stores every included measure of every row of the prepared observations as iteration iter.
  void Calculate(int32_t iter, const TDeaProgram& program);
  // Writes the summary file; returns its name.
  std::string WriteReports(const TDeaProgram& program);

  std::array<std::unique_ptr<TMeasure>, kMeasureCount> Measure;

 private:
  std::array<bool, kMeasureCount> fInclude{};
  TDGP dgp_;
};

// What a run ended with.
enum class TRunOutcome {
  kFinished,      // the summary was written
  kChecksFailed,  // a check of the data failed (each shown as a warning)
};

// The program state of the DEA program and its actions.
class TDeaProgram {
 public:
  TDeaProgram() : MainModel("Main Model") {}

  // Opens the optional observation or input-price file (replacing the one opened before); raises
  // EPlatformError when it cannot be read, leaving the slot empty.
  void OpenObservationFile(const std::string& path);
  void OpenPriceFile(const std::string& path);
  const std::string& ObservationFileName() const { return obs_file_; }
  const std::string& PriceFileName() const { return price_file_; }

  void InitialiseGlobals();
  void FreeGlobals();
  // Checks the roles and files and prepares Obs, Ref and PriceSet; false when a check failed
  // (each failure shown as a warning).
  bool PrepareDataSets();
  void ListGroups();
  void AssignGroups();

  // A whole run: preparation, Pareto screening and solves with their results files, the measures
  // and the summary file. Raises EPlatformError when a file cannot be written; the run's objects
  // are released and the floating-point environment restored in every case.
  TRunOutcome RunButtonClick();

  // The files the last run wrote, in order.
  const std::vector<std::string>& FilesWritten() const { return files_written_; }

  TModelFrame MainModel;
  TRunSettings Settings;
  std::unique_ptr<TDataset> ObsFileSet;
  std::unique_ptr<TDataset> PriceFileSet;
  std::unique_ptr<TDataset> PriceSet;
  std::unique_ptr<TSolveModels> SolveModels;
  std::unique_ptr<TMeasures> Measures;
  TNameList Groups;
  TLongVector GroupOf;
  bool AverageUnit = false;
  bool GroupBy = false;
  int32_t GroupVar = 0;
  int32_t nGroups = 0;
  int32_t n_AU = 0;
  int32_t BootIterations = 0;
  int32_t SolverCode = -1;
  // Units of the last run left without an efficiency because the solver failed or their data
  // were unusable.
  int32_t UnitsWithoutValue = 0;

 private:
  void Status(const std::string& text) const;
  // Steps of the run after a successful preparation.
  void SolveAll();
  void WarnUnitsWithoutValue(const TEfficiencyModel& x);

  std::string obs_file_;
  std::string price_file_;
  std::vector<std::string> files_written_;
};

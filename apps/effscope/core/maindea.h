// The DEA program's core: program state, run settings, data preparation, the measures with the
// table of models they need, and the run. It knows no window toolkit: messages, the status line
// and progress reach the user through the run's message port. Its window is gui/MainWindow.h.
#pragma once

#include <array>
#include <cfenv>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bootstrap/BootCluster.h"
#include "bootstrap/BootForm.h"
#include "bootstrap/BootHints.h"
#include "bootstrap/BootIterations.h"
#include "bootstrap/RunContext.h"
#include "bootstrap/bootfront.h"
#include "bootstrap/bootreport.h"
#include "effscope/core/ModelFrameU.h"
#include "models/PartialFrontier.h"
#include "models/SolveStatus.h"
#include "models/TidyResults.h"
#include "models/models.h"

enum class MeasureType : uint8_t {
  E1, E2, E3, E4, E5, EC, EA, EO, LA, Slack, Eps1, Eps2, Eps3,
  G, D, ER, ERA,
  OM, OA,  // the partial frontiers of order m and order alpha
  // The slacks-based measure; SBMI and SBMO are its input- and output-oriented column, the one
  // of the DGP's orientation computed with it (no measure of their own to choose).
  SBM, SBMI, SBMO,
  EP  // the Nerlovian profit inefficiency
};
inline constexpr int kMeasureCount = 23;
inline constexpr std::array<MeasureType, kMeasureCount> kAllMeasures = {
    MeasureType::E1,   MeasureType::E2,   MeasureType::E3,   MeasureType::E4, MeasureType::E5,
    MeasureType::EC,   MeasureType::EA,   MeasureType::EO,   MeasureType::LA, MeasureType::Slack,
    MeasureType::Eps1, MeasureType::Eps2, MeasureType::Eps3, MeasureType::G,  MeasureType::D,
    MeasureType::ER,   MeasureType::ERA,  MeasureType::OM,   MeasureType::OA, MeasureType::SBM,
    MeasureType::SBMI, MeasureType::SBMO, MeasureType::EP};
// The summary file always has a column for each of the first thirteen measures (zeros when not
// chosen); a later measure has its column only when it is included.
inline constexpr int kFixedSummaryColumns = 13;
// A measure that the bootstrap re-estimates on pseudo data: the radial-type ones. The others
// (directional distance, revenue, slacks-based, profit) have no smoothed procedure, and a bootstrap
// with them is refused before anything is solved.
bool Bootstrappable(MeasureType MT);
// The oriented column of the slacks-based measure, included with SBM and never chosen alone.
inline bool IsSbmCompanion(MeasureType MT) {
  return MT == MeasureType::SBMI || MT == MeasureType::SBMO;
}
// The partial-frontier measures come from sorting, not from the models, and are not bootstrapped.
inline bool IsPartialFrontier(MeasureType MT) {
  return MT == MeasureType::OM || MT == MeasureType::OA;
}

// The direction of the directional distance for each unit: its own inputs, its own outputs,
// both, the means of every variable over the observed units, or the rows of a direction file.
enum class TDirectionChoice : uint8_t { kInputs, kOutputs, kBoth, kMean, kFile };
// "in", "out", "both", "mean", "file".
std::string DirectionChoiceText(TDirectionChoice choice);

// The column header and report name of a measure ("E1", "Lambda", ...).
std::string MeasureLabel(MeasureType MT);
// The caption of the measure's box in the main window ("E1 Input technical efficiency", ...).
std::string MeasureCaption(MeasureType MT);
// The measure's name on the command line ("E1", "LA", "Slack", ...).
std::string MeasureOptionName(MeasureType MT);

using TMeasureSet = std::set<MeasureType>;

// The second stage: none, or the truncated regression with the parametric bootstrap of its
// coefficients (sw1) or with the bias correction of the scores by a first bootstrap (sw2).
enum class TSecondStage : uint8_t { kNone, kSW1, kSW2 };
// "sw1", "sw2", or "none".
std::string SecondStageName(TSecondStage stage);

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
  // "Direction" of D; with kFile the rows of the direction file opened.
  TDirectionChoice Direction = TDirectionChoice::kBoth;
  std::string TidyFile;  // the tidy results file to write, or none
  // The partial frontiers: m of order m and alpha of order alpha.
  int32_t OrderM = 25;        // "Order m"
  double OrderAlpha = 0.95;   // "Order alpha"
  // The second stage on the environmental variables and the first bootstrap of its algorithm 2.
  TSecondStage SecondStage = TSecondStage::kNone;
  int32_t FirstIterations = 100;  // "First iterations"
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
  static int Slot(TStype s, TSorient o) {
    return static_cast<int>(s) * kSorientCount + static_cast<int>(o);
  }
  std::array<std::unique_ptr<TSolveModel>, kStypeCount * kSorientCount> slots_;
};

class TDeaProgram;

// One measure's values for the observed data and per bootstrap iteration. Only a bootstrapped
// measure holds per-iteration values (the largest store of a bootstrap run).
class TMeasure : public TBootReport {
 public:
  TMeasure(MeasureType MT, const TDeaProgram& program, bool bootstrapped);
  MeasureType fMT;
};

// The thirteen measures of a run: which are included, the models they need, their values.
class TMeasures {
 public:
  // Takes the chosen measures and adds those they depend on.
  TMeasures(const TMeasureSet& Include, TDGP dgp);
  bool GetInclude(MeasureType MT) const { return fInclude[static_cast<int>(MT)]; }
  // Included and bootstrapped with the run's measures.
  bool Bootstrapped(MeasureType MT) const { return GetInclude(MT) && !IsPartialFrontier(MT); }
  void PutInclude(MeasureType MT, bool value) { fInclude[static_cast<int>(MT)] = value; }
  // Some included measure needs a radial model of orientation o (inp or outp).
  bool UsesOrientation(TSorient o) const;
  // Creates the thirteen measures and the models the included ones need.
  void SetUpModels(TDeaProgram& program);
  // Puts the models the included measures need into `models` (a bootstrap worker's own set).
  void SetUpModelSet(const TDeaProgram& program, TSolveModels& models) const;
  // Stores every included measure of every row of the prepared observations as iteration iter.
  void Calculate(int32_t iter, const TDeaProgram& program);
  // As Calculate, from the results of `models`. Calls for different iterations may run side by
  // side: each writes only its own iteration's values.
  void Calculate(int32_t iter, const TDeaProgram& program, const TSolveModels& models);
  // Writes the summary file; returns its name.
  std::string WriteReports(const TDeaProgram& program);
  // The summary file's name: ModelName + " Summary " + the DGP's texts + " results.csv".
  std::string SummaryFileName(const TModelFrame& frame) const;
  // The included measures' values for the observed data, one column each, one row per row of
  // the observations.
  TDataset MeasureTable(const TDeaProgram& program) const;
  // The bootstrap columns (Estimate, CorrEst, Bias, ...) of each included measure for the units
  // and average units, with the measure's label. Call after WriteReports.
  std::vector<std::pair<std::string, TDataset>> BootTables(const TDeaProgram& program) const;
  // With "Full Iteration Results", each included measure's per-iteration file; returns their
  // names. Call after WriteReports.
  std::vector<std::string> WriteFullReports(const TDeaProgram& program);

  std::array<std::unique_ptr<TMeasure>, kMeasureCount> Measure;

 private:
  std::array<bool, kMeasureCount> fInclude{};
  TDGP dgp_;
};

// What a run ended with.
enum class TRunOutcome {
  kFinished,      // the summary was written
  kChecksFailed,  // a check of the data failed (each shown as a warning)
  kCancelled,     // the bootstrap was cancelled; the summary covers the completed iterations
};

// The program state of the DEA program and its actions.
class TDeaProgram {
 public:
  TDeaProgram() : MainModel("Main Model"), AlternateModel("Alternate Model") {}

  // Opens the optional observation or input-price file (replacing the one opened before); raises
  // EPlatformError when it cannot be read, leaving the slot empty.
  void OpenObservationFile(const std::string& path);
  void OpenPriceFile(const std::string& path);
  // The optional output-price file (revenue efficiency) and direction file (the directional
  // distance with the direction choice kFile), read like the input-price file.
  void OpenOutputPriceFile(const std::string& path);
  void OpenDirectionFile(const std::string& path);
  const std::string& ObservationFileName() const { return obs_file_; }
  const std::string& PriceFileName() const { return price_file_; }
  const std::string& OutputPriceFileName() const { return output_price_file_; }
  const std::string& DirectionFileName() const { return direction_file_; }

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

  // The model specification test. OpenTest makes the alternate model a copy of the main one
  // (model name, data set, roles, Fixed marks and DGP; not Group by).
  void OpenTest() { AlternateModel.CopyModelFrom(MainModel); }
  // Checks the alternate model's roles against the prepared observations and prepares its
  // observation and reference sets (run after PrepareDataSets); false when a check failed.
  bool PrepareAlternateDataSets();
  // The test of the main model (H0) against the alternate one: both estimated on the data, then
  // on every bootstrap iteration's pseudo data generated under the main model; writes the
  // "Main Boot", "Alt Boot" and "S2 Boot" reports, the test summary and the run record. Raises
  // EPlatformError when a file cannot be written.
  TRunOutcome TestBtnClick();
  // The last test's reports: 0 main efficiencies, 1 alternate efficiencies, 2 the S2 ratio.
  const TBootReport* TestReport(int which) const { return test_reports_[which].get(); }
  // The last action was a test (the run record and command line describe a test).
  bool LastWasTest() const { return last_was_test_; }

  // The files the last run wrote, in order.
  const std::vector<std::string>& FilesWritten() const { return files_written_; }
  // Every number of the last run as one long table: filled when the run writes the tidy file
  // or, with Tidy().KeepRows(true) before the run, kept in memory for the caller.
  TTidyResults& Tidy() { return tidy_; }
  const TTidyResults& Tidy() const { return tidy_; }
  // The files a run reads: the data file and the observation and price files opened.
  std::vector<std::string> InputFiles() const;
  // Every file the run (or the test) will write with the current settings, known after the data
  // are prepared and the models set up and before anything is written.
  std::vector<std::string> PlannedOutputs() const;
  std::vector<std::string> PlannedTestOutputs() const;
  // The run record and, beside it, the SHA-256 digests of every file of the run.
  std::string RunRecordFileName() const { return MainModel.ModelName + " Run record.csv"; }
  std::string ChecksumFileName() const { return MainModel.ModelName + " Run record.sha256"; }
  // A run that finds another run writing one of its files waits until it is done (as the command
  // line does) or, when false (the window), stops at once with EOutputBusy.
  bool WaitForOutputs = false;

  // The run record beside the results, ModelName + " Run record.csv": program and version, date
  // and time, input files, every setting, the seed used and the equivalent command line. Returns
  // its name.
  std::string WriteRunRecord() const;
  // The `effscope run` command line that repeats the last run's choices.
  std::string EquivalentCommandLine() const;
  // The memory a bootstrap of the prepared data needs, in bytes, and its checks (sample share,
  // memory); false when a check failed (each failure shown as a warning).
  uint64_t BootstrapMemoryNeed() const;
  bool CheckBootstrap();

  TModelFrame MainModel;
  TModelFrame AlternateModel;
  TRunSettings Settings;
  std::unique_ptr<TDataset> ObsFileSet;
  std::unique_ptr<TDataset> PriceFileSet;
  std::unique_ptr<TDataset> PriceSet;
  std::unique_ptr<TDataset> OutputPriceFileSet;
  std::unique_ptr<TDataset> DirectionFileSet;
  // Prepared output prices (in the order of the outputs) and directions (one row per row of the
  // observations, a column per prepared variable, 0 for fixed variables).
  std::unique_ptr<TDataset> OutputPriceSet;
  std::unique_ptr<TDataset> DirectionSet;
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
  // The run's seed, threads, port and random generator, set by the front end before a run.
  TRunContext Run;
  std::unique_ptr<TBootFront> BootFront;
  // The seed the last bootstrap used, the iterations it completed and whether it was cancelled.
  uint32_t BootSeed = 0;
  int32_t BootCompleted = 0;
  bool BootCancelled = false;
  // The memory available for a bootstrap, in bytes (by default what the system reports as
  // available; 0 when unknown, which skips the memory check).
  std::function<uint64_t()> AvailableMemory;
  // The processes a bootstrap's iterations are shared over: this one alone, or the ranks of an
  // MPI job, where rank 0 shows progress and writes every file and the other ranks only run
  // their share of the iterations.
  TBootCluster* Cluster = &SingleProcess();
  // The checks of the data failed in this process (with several ranks the run stops when they
  // fail on any rank).
  bool ChecksFailedHere = false;
  // Units of the last run left without an efficiency because the solver failed or their data
  // were unusable.
  int32_t UnitsWithoutValue = 0;

  // The environmental variables of the prepared units (real units only, in the order of Obs),
  // one column per variable of that role; empty without such variables.
  TDataset EnvSet;
  // The partial-frontier scores of the last run, for every row of Obs; the m values are the
  // run's order m followed by those of the outlier view.
  TPartialScores PartialScores;
  std::vector<int32_t> PartialOrders;
  // The second stage of the last run: its table (empty when none was made) and its file names.
  TDataset SecondStageResult;
  std::string SecondStageProblem;  // why the last second stage has no table
  std::string OutlierFileName() const { return MainModel.ModelName + " Order-m outliers.csv"; }
  std::string SecondStageFileName() const { return MainModel.ModelName + " Second stage.csv"; }

 private:
  void Status(const std::string& text) const;
  // The observation set of `frame`: the columns `prepared` (1-based: inputs, then outputs) of
  // `observations`, then the average units; sets the frame's Fixed marks in that order.
  std::unique_ptr<TDataset> MakeObservationSet(const TDataset& observations,
                                               const std::vector<int32_t>& prepared,
                                               TModelFrame& frame) const;
  // The inputs and outputs (one-based columns of the observations) of `frame`: none negative in
  // the observations or the data file, none zero for every unit of the data file (shown as
  // warnings); false when one is.
  bool CheckRunQuantities(const TModelFrame& frame, const std::vector<int32_t>& inputs,
                          const std::vector<int32_t>& outputs) const;
  // Steps of the run after a successful preparation.
  void SolveAll();
  // The environmental variables (one-based columns of the observations): checked and copied to
  // EnvSet; false when a check failed (each shown as a warning).
  bool PrepareEnvironment(const std::vector<int32_t>& columns);
  // The partial frontiers of every row of Obs against the reference data, and the outlier file.
  void ComputePartialFrontiers();
  std::string WriteOutlierFile() const;
  // The second stage on the run's radial scores; writes its file and returns true when a table
  // was made, false (with a warning) when the data allow none or the run was cancelled.
  bool RunSecondStage();
  // The bootstrap: the fronts prepared from the reference data's own efficiencies, then the
  // iterations solved side by side, each followed by Calculate(k).
  void RunBootstrap();
  // Seeds the generator and prepares the fronts from the reference data's efficiencies measured
  // against the reference data itself, under the main model. The `hints` (made on rank 0 from
  // the observed solves) learn the rows the smoothed pseudo sets are made of and go to the other
  // ranks with the fronts.
  void PrepareFronts(const std::vector<TBootHints*>& hints);
  // Runs this rank's share of iterations 1..n side by side, one worker per core; `worker` is
  // called once on each worker's thread to build its own models and returns the worker's
  // iteration. Shows progress, stops the hand-out on a cancel and sets BootCompleted and
  // BootCancelled. With several ranks, the iterations of `reports` completed on every rank are
  // gathered to rank 0; a failure on any rank raises EClusterFailure on every rank.
  void RunIterations(int32_t iterations, const std::vector<TBootReport*>& reports,
                     const std::function<TIterationWork()>& worker);
  // The measures' reports that hold bootstrap values.
  std::vector<TBootReport*> BootstrappedMeasures() const;
  // The test's writers.
  std::string WriteTestSummary() const;
  std::string TestSummaryFileName() const { return MainModel.ModelName + " Test Summary.csv"; }
  // The checks and locks of the run's outputs before its first write (see TOutputSession).
  std::unique_ptr<TOutputSession> OwnOutputs(const std::vector<std::string>& outputs,
                                             const std::string& action) const;
  void WarnUnitsWithoutValue(const TEfficiencyModel& x);
  // Names the units whose SBM is not defined because an output that is not fixed is zero.
  void WarnZeroSbmOutputs(const TDataset& obs, const TModelFrame& frame) const;
  // Names the units of a solved profit model whose EP is missing because their value at their
  // prices, p.y + w.x, is zero or because their profit has no maximum, and counts them.
  void WarnProfitWithoutValue(const TProfitModel& x);

  // The directions of D for the prepared observations `obs`; false when the direction file does
  // not serve (each problem shown as a warning).
  bool PrepareDirections(const TDataset& obs, const TModelFrame& frame);

  std::string obs_file_;
  std::string price_file_;
  std::string output_price_file_;
  std::string direction_file_;
  std::vector<std::string> files_written_;
  // Every number of the run for the tidy results file, when one is asked for.
  TTidyResults tidy_;
  // Rows of Obs whose observed cost at their prices is zero: no cost efficiency is defined.
  std::vector<int32_t> zero_cost_units_;
  // Rows of Obs whose observed revenue at their prices is zero: their revenue efficiency is
  // 0 / 0 when no plan earns anything either.
  std::vector<int32_t> zero_revenue_units_;
  // Profit efficiency under crs or ndrs: false (with a warning naming the unit, the prices and
  // the price files) when some unit of the technology makes a profit at some unit's prices,
  // so that the profit has no maximum. `ref` is the data the frontier is formed from.
  bool CheckProfitBounded(const TDataset& obs, const TDataset& ref, const TModelFrame& frame) const;
  std::array<std::unique_ptr<TBootReport>, 3> test_reports_;
  // The starting hints of the bootstrap's solves, from the observed data's optima: of the run's
  // models, or of a test's main and alternate model.
  TBootHints boot_hints_;
  TBootHints alt_hints_;
  bool last_was_test_ = false;
};

// Every value of the given columns (one-based) of `set` within the magnitude the solver takes;
// each offending value is shown as a warning naming `what`.
bool CheckMagnitudes(const TDataset& set, const std::vector<int32_t>& columns,
                     const std::string& what);
// The memory the solver needs for a run (bytes, an estimate on the safe side): its work space
// grows with the square of the number of variables, per thread.
double SolverMemoryNeed(int32_t n_var, int32_t n_inp, int32_t units, bool cost, int32_t threads);

// The Malmquist program's core: the period files with their input prices, the variable roles, the
// run settings, the data preparation (model data with average units, the pooled set, cross
// prices, the panel and the sample), the reference fronts and cross-period efficiencies, and the
// panel and pairwise index summaries, and the bootstrap of the indices. It knows no window toolkit:
// messages, the status line and progress reach the user through the run's message port. Its
// window is gui/MainForm.h.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bootstrap/BootCluster.h"
#include "bootstrap/BootForm.h"
#include "bootstrap/BootIterations.h"
#include "bootstrap/RunContext.h"
#include "bootstrap/bootfront.h"
#include "bootstrap/bootreport.h"
#include "dmatrix/Dmatrix.h"
#include "models/DeaLP.h"
#include "models/TidyResults.h"
#include "models/Variables.h"
#include "models/models.h"

struct TIndexFamily;
struct TUnitEfficiencies;
class TBootWorkspace;

// Limits of a run: the sets (period files, and the pooled set when there is one) and the
// variables of the first period file.
inline constexpr int32_t kMaxSets = 10;
inline constexpr int32_t kMaxVars = 12;

// How each period's reference front is formed: "Contemporaneous (annual)", "Sequential
// (accumulated)", "Intertemporal (common)".
enum class TProfile { Annual, Accumulated, Common };

// The main window's choices that a run uses, with the window's defaults.
struct TMalmquistSettings {
  bool PooledBase = true;  // "Enveloping reference": "Pooled base" (else "Base period")
  TProfile Profile = TProfile::Annual;  // "Technology time profile"
  TStype ModelScale = vrs;              // "Models": the row (FDH, DEA, NIRS, CRS)
  TSorient ModelOrient = inp;           // "Models": the column (Input, Output, Cost)
  bool Efficiencies = false;            // "Efficiencies"
  bool Adjusted = false;                // "Slack Adjusted"
  bool Super = false;                   // "Superefficiencies"
  bool Torgersen = false;               // "Torgersens Rho"
  bool Reference = false;               // "Reference Sets"
  bool Slacks = false;                  // "Slacks"
  bool Shadow = false;                  // "Shadow Prices"
  bool Optimals = false;                // "Optimal Values"
  bool Lambda = false;                  // "Reference Weights"
  bool AverageUnit = true;              // "Average unit"
  bool Summaries = true;                // "Panel Summaries"
  bool Pairwise = false;                // "Pairwise Sample Summaries"
  bool Decomp = true;                   // "Main Frontier Decomposition"
  bool Bias = false;                    // "Bias Decomposition"
  bool Scale = false;                   // "Scale Decomposition"
  bool GroupFront = false;              // "Group frontier comparison"
  bool Bootstrap = false;               // "Bootstrap measures"
  bool DebugFiles = false;              // "Debug files": the bootstrap's pseudo front copy
  std::string TidyFile;                 // the tidy results file to write, or none
};

// The text of a profile in assumption strings: "Annual", "Accumulated", "Common".
std::string ProfileWord(TProfile profile);

// One period: its data file and price file, its label, and what a run prepares and computes for
// it. The pooled set is a TSet without files.
class TSet {
 public:
  // The i-th period file (full path); reads ObsSet (raises EPlatformError when it cannot be read).
  TSet(int32_t i, const std::string& SetName);
  // The pooled set: a label and nothing else until a run fills it.
  static std::unique_ptr<TSet> CreatePooled(int32_t i, const std::string& SetName);

  // The period label from a file's base name: the last one or two digits, or the position i.
  static std::string SetIndex(int32_t i, const std::string& Filename);
  // Attaches the price file (full path) and reads it.
  void AddPriceSet(int32_t i, const std::string& PriceSetName);
  // GroupOf and GroupCount of the period's units from the values of the group variable.
  void AssignGroups(int32_t GroupVar, const TNameList& GroupNames);

  // The reference data: the own-unit rows of Obs.
  const TDataset& Ref0() const { return fRef0 ? *fRef0 : *Obs; }
  // The own-technology front: Ref3 itself when no own-technology front was formed.
  const TDataset& Ref1() const { return fRef1 ? *fRef1 : *Ref3; }
  bool IsPooled() const { return pooled_; }

  std::string NameL;     // the full path of the period file
  std::string PNameL;    // the full path of the price file, once one is attached
  std::string IndexEB;   // the period label, editable
  std::string PIndexEB;  // the label derived from the price file's name
  bool BaseRB = false;   // this period is the base period
  TLongVector GroupCount;
  TLongVector GroupOf;
  std::unique_ptr<TDataset> ObsSet;
  std::unique_ptr<TDataset> Obs;
  std::unique_ptr<TDataset> PriceSet;
  std::unique_ptr<TDataset> Price;
  std::unique_ptr<TDataset> fRef0;  // none: Ref0 is Obs
  std::unique_ptr<TDataset> Ref3;
  std::unique_ptr<TDataset> fRef1;  // none: Ref1 is Ref3
  // Efficiencies [row of Obs][reference set] against the own-technology (E1) and constant-returns
  // (E3) fronts; missing (NaN) until solved.
  TDoubleMatrix E1;
  TDoubleMatrix E3;
  // Per reference set r (index r - 1): the period's units priced in period r (cost models).
  std::vector<TDoubleMatrix> CrossPrice;
  // The period's mean own-unit input prices, which price a unit absent from the period.
  std::vector<double> MeanPrice;
  // Rows of Obs that hold no data (an average unit of no unit): neither solved nor reported.
  std::vector<bool> NoData;
  std::string Name;

 private:
  TSet() = default;
  bool pooled_ = false;
};

// The rows of a set's Obs that hold data (an average unit of no unit is left out), gathered for
// the solves: their data, their own prices when the set has prices, and each one's row of Obs.
struct TSolvedRows {
  explicit TSolvedRows(const TSet& S);
  int32_t Count() const { return static_cast<int32_t>(rows.size()); }
  // The solved rows of a matrix with one row per row of Obs (cross prices).
  TDoubleMatrix Subset(const TDoubleMatrix& matrix) const;

  std::vector<int32_t> rows;  // the row of Obs of each solved row
  TDataset obs;
  std::unique_ptr<TDataset> prices;  // none without prices
};

// What a run ended with.
enum class TRunOutcome {
  kFinished,      // the index files were written
  kChecksFailed,  // a check of the data failed (each shown as a warning)
  kCancelled,     // the bootstrap was cancelled; its reports cover the completed iterations
};

// The bootstrap reports of one index family of the panel or of the sample: one report per
// [outer][inner] entry of the family's loops, at (outer - 1) * inner count + inner - 1; an entry
// that the reports never write holds no report.
struct TBootFamilyReports {
  const TIndexFamily* family = nullptr;
  bool panel = true;
  int32_t outer = 0;
  int32_t inner = 0;
  std::vector<std::unique_ptr<TBootReport>> reports;
};

// The program state of the Malmquist program and its actions.
class TMalmquistProgram {
 public:
  // Opens the period files (replacing any opened before): sorted by path as text, one set each,
  // the variables from the first file, the file prefix. False, with a message, when the files
  // exceed the limits; raises EPlatformError when a file cannot be read.
  bool OpenDataFiles(std::vector<std::string> paths);
  // Attaches one price file per period file, matched by sorted path to the period files in
  // sorted path order. False, with a message and nothing attached, when the counts differ.
  bool OpenPriceFiles(std::vector<std::string> paths);

  // A whole run: the checks and data preparation, the fronts and cross-period efficiencies of the
  // chosen model, the index summaries and, with "Bootstrap measures", the bootstrap of the
  // indices. Raises EPlatformError when a file cannot be written; the floating-point environment
  // is restored in every case.
  TRunOutcome RunButtonClick();

  // Orders the sets by label (and appends the pooled set when there is one); false, with a
  // message, when two periods share a label.
  bool SortSets();
  bool PrepareDataSets();
  void ListGroups();
  void MakePanel();
  void RunParetos(TStype i, int32_t r);
  void RunEfficiencies(TStype i, TSorient j, int32_t o);
  void PanelSummarize(TStype i, TSorient j);
  void SampleSummarize(TStype i, TSorient j);

  // The bootstrap of the indices after the summaries of model row i: a front generator per set
  // whose data are resampled, the reports, the iterations on the bootstrap data (the actual data
  // stay as they are) and the reports written.
  void RunBootMalm(TStype i);
  // With the Simar-Wilson smoother: the pseudo-efficiencies of the units that every period's
  // generator smooths are drawn again, jointly over the periods (TJointReflectedKernel), so that
  // each unit keeps the correlation of its efficiencies across the periods.
  void DrawJointly(const TBootParameters& params, TRandomGenerator& random);
  // Creates the report arrays for the current choices (only the reports that are written).
  void PrepareBootReports();
  // The reports of the current choices with `iterations` iterations (only the reports that are
  // written), as PrepareBootReports keeps them.
  std::vector<TBootFamilyReports> MakeBootReports(int32_t iterations) const;
  // Stores the index values of the current efficiency tables of the sets as iteration b of the
  // panel or sample reports (b = 0: the estimates from the actual data).
  void BootPanelSummarize(TStype i, TSorient j, int32_t b);
  void BootSampleSummarize(TStype i, TSorient j, int32_t b);
  // Writes the reports: the panel's, then the sample's, family by family, outer then inner.
  void ReportBootResults();
  // Runs bootstrap iterations first..last side by side (one worker per core up to Run.Threads, each
  // with its own data and models, its solves on its own thread) and hands each iteration's
  // values to `take`: one value per unit and average-unit row of every report, in report order
  // (BootReports, then rows). `take` is called from the workers, once per iteration, for
  // different iterations side by side. Stops handing out iterations when the progress display
  // is cancelled. Needs the generators (BootFronts) and the reports prepared, as RunBootMalm
  // prepares them before it calls this with PutBootValues. In a job of several ranks (Cluster)
  // each rank runs its share of iterations 1..last (first must be 1) and the reports' values
  // are gathered to rank 0.
  TIterationsDone RunBootMalmIterations(
      TStype i, TSorient j, int32_t first, int32_t last,
      const std::function<void(int32_t k, const std::vector<double>& values)>& take);
  // In a job of several ranks: rank 0's prepared generators (BootFronts) to the other ranks, or,
  // when rank 0's preparation was not `complete` (a cancel), the cancel.
  void ShareBootFronts(const TBootParameters& params, bool complete = true);
  // The reports kept, in BootReports order.
  std::vector<TBootReport*> BootReportList() const;
  // Stores iteration k's values (as handed out by RunBootMalmIterations) into the reports.
  void PutBootValues(int32_t k, const std::vector<double>& values);
  // The memory the bootstrap of the prepared data needs (bytes), and its checks (sample share,
  // memory); false when a check failed (each shown as a warning).
  uint64_t BootstrapMemoryNeed() const;
  bool CheckBootstrap();

  std::string StrAssumptions(TStype i, TSorient j) const;
  double Ef3(int32_t RefSet, int32_t ObsSet, int32_t NumberInPanel) const;
  double Ef1(int32_t RefSet, int32_t ObsSet, int32_t NumberInPanel) const;
  bool InSet(int32_t ObsSet, int32_t NumberInSample) const;
  double Es3(int32_t RefSet, int32_t ObsSet, int32_t NumberInSample) const;
  double Es1(int32_t RefSet, int32_t ObsSet, int32_t NumberInSample) const;

  // The sets in path order (as opened) and in run order (by label after SortSets).
  const std::vector<TSet*>& PathOrder() const { return path_order_; }
  TSet& Set(int32_t i) { return *Sets[static_cast<size_t>(i) - 1]; }
  const TSet& Set(int32_t i) const { return *Sets[static_cast<size_t>(i) - 1]; }

  // The run record beside the results, FilePrefix + " Run record.csv": program and version, date
  // and time, the period and price files with their labels, every setting and the equivalent
  // command line. Returns its name.
  std::string WriteRunRecord() const;
  // The `prodshift run` command line that repeats the last run's choices.
  std::string EquivalentCommandLine() const;

  // The files the last run wrote, in order.
  const std::vector<std::string>& FilesWritten() const { return files_written_; }
  // Every number of the last run as one long table: filled when the run writes the tidy file
  // or, with Tidy().KeepRows(true) before the run, kept in memory for the caller.
  TTidyResults& Tidy() { return tidy_; }
  const TTidyResults& Tidy() const { return tidy_; }
  // The files a run reads: the period files and the price files attached.
  std::vector<std::string> InputFiles() const;
  // Every file the run will write with the current settings, known once the data are prepared
  // and before anything is written.
  std::vector<std::string> PlannedOutputs() const;
  // The run record and, beside it, the SHA-256 digests of every file of the run.
  std::string RunRecordFileName() const { return FilePrefix + " Run record.csv"; }
  std::string ChecksumFileName() const { return FilePrefix + " Run record.sha256"; }
  // A run that finds another run writing one of its files waits until it is done (as the command
  // line does) or, when false (the window), stops at once with EOutputBusy.
  bool WaitForOutputs = false;
  // Cells of real units (and of average units with data) that the last run could not compute
  // because the solver failed or the data were unusable, each a line naming the unit, the
  // periods and the reason.
  const std::vector<std::string>& MissingValues() const { return missing_; }
  // Cells left empty because the unit lies outside the technology it was measured against (an
  // infeasible programme, a normal outcome of cross-period comparisons under vrs or nirs).
  int32_t InfeasibleCount() const { return infeasible_count_; }

  std::vector<std::unique_ptr<TSet>> Sets;
  std::vector<TVariables> VarArray;
  TMalmquistSettings Settings;
  int32_t NumberOfFiles = 0;
  int32_t NumberOfSets = 0;
  int32_t BaseSet = 0;
  int32_t NumberOfVars = 0;
  int32_t NumberOfInputs = 0;
  int32_t NumberOfOutputs = 0;
  std::string FilePrefix;
  bool Pooled = false;
  bool AverageUnit = false;
  bool GroupBy = false;
  int32_t GroupVar = 0;
  TNameList GroupNames;
  int32_t nGroups = 0;
  int32_t n_AU = 0;
  int32_t TotalCases = 0;
  TLongVector FixedVars;
  TLongVector FixedColumns;
  TNameList PanelCases;
  TLongMatrix PanelIndex;
  TLongVector PanelGroupOf;
  TNameList SampleCases;
  TLongMatrix SampleIndex;
  TLongVector SampleGroupOf;
  int32_t SolverCode = -1;
  // The processes a bootstrap's iterations are shared over: this one alone, or the ranks of an
  // MPI job, where rank 0 writes every file and the other ranks only run their share of the
  // iterations.
  TBootCluster* Cluster = &SingleProcess();
  // The checks of the data failed in this process (in a job the run stops when they fail on
  // any rank).
  bool ChecksFailedHere = false;
  // The run's seed, threads, port and random generator, set by the front end before a run.
  TRunContext Run;
  // The bootstrap: its reports, the seed it used, its iterations, how many completed and
  // whether it was cancelled.
  std::vector<TBootFamilyReports> BootReports;
  std::vector<std::unique_ptr<TBootFront>> BootFronts;
  // The bandwidth each generator's smoother used, by the label of the set it smoothed.
  std::vector<std::pair<std::string, double>> BootBandwidths;
  // The bandwidth of the joint smoothing over the periods (not a number when there was none).
  double JointBandwidth = std::nan("");
  // The efficiency cells the reports read: E3(r, o) at (r - 1) * NumberOfFiles + o - 1, then
  // the E1 cells.
  std::vector<bool> BootCells;
  // Report rows whose index has a value on the actual data but none in some iterations: their
  // statistics use the iterations with a value (a warning names them).
  int64_t BootRowsWithGaps = 0;
  uint32_t BootSeed = 0;
  int32_t BootIterations = 0;
  int32_t BootCompleted = 0;
  bool BootCancelled = false;
  // The memory available for a bootstrap, in bytes (by default what the system reports as
  // available; 0 when unknown, which skips the memory check).
  std::function<uint64_t()> AvailableMemory;

 private:
  void Status(const std::string& text) const;
  // The own technology is solved (the scale decomposition is on).
  bool OwnTechnology() const { return Settings.Scale; }
  bool CostModel() const { return Settings.ModelOrient == cost; }
  // Checks of the choices made before any data are touched.
  bool CheckChoices();
  bool PrepareSet(int32_t s, const std::vector<int32_t>& columns);
  void MakePooled();
  // The index files of the panel and the sample: SampleCases.csv, SampleIndex.csv,
  // PanelIndex.csv and, with a group variable, SampleGroupOf.csv.
  std::vector<std::string> IndexFileNames() const;
  void WriteIndexFiles();
  // An index summary file: prefix, family code, "Panel" or "Sample", the assumptions.
  std::string SummaryFileName(bool panel, const TIndexFamily& family, TStype i, TSorient j) const;
  // The copy of the last set's bootstrap front in the first iteration.
  std::string BootFrontCopyName() const;
  void MakeCrossPrices();
  // Solves a model whose units are the given rows of S's Obs, stores their efficiencies into
  // column r of `table` (the other rows missing) and notes the cells it could not compute.
  void SolveInto(TEfficiencyModel& model, const TSet& S, const std::vector<int32_t>& rows,
                 TDoubleMatrix& table, int32_t r, const std::string& front);
  // One summary file; `value(u, outer, inner)` gives each cell.
  // Every index family of the panel or the sample.
  void Summarize(bool panel, TStype i, TSorient j);
  void AddTidyEfficiencies(TStype i, TSorient j);
  // The efficiencies of panel unit u (or sample unit u) from the efficiency tables E3 and E1 of
  // the period files (index o - 1).
  TUnitEfficiencies UnitEfficiencies(bool panel, int32_t u,
                                     const std::vector<const TDoubleMatrix*>& e3,
                                     const std::vector<const TDoubleMatrix*>& e1) const;
  // The sets' own tables.
  std::vector<const TDoubleMatrix*> Tables(bool e1) const;
  // Every report's values from the given tables, in report order, into `values` (its storage
  // is reused from one iteration to the next).
  void BootValues(const std::vector<const TDoubleMatrix*>& e3,
                  const std::vector<const TDoubleMatrix*>& e1, std::vector<double>& values) const;
  // Which cells E3(r, o) and E1(r, o) the kept reports read (as TUnitEfficiencies::reads marks
  // them): the bootstrap solves only those.
  void FindBootCells();
  // The sets whose reference data the bootstrap resamples: the pooled set under the common
  // profile, else the period files.
  std::vector<int32_t> BootGeneratorSets() const;
  // One bootstrap iteration on a worker's data: the pseudo reference data, the fronts, the
  // efficiencies of every period against every front. Returns the last solver code.
  int32_t BootIteration(TStype i, TSorient j, int32_t k, TBootWorkspace& ws) const;
  void BootParetos(TStype i, int32_t r, TBootWorkspace& ws) const;
  void BootEfficiencies(TStype i, TSorient j, int32_t o, TBootWorkspace& ws) const;
  // The pooled set's bootstrap reference data: the periods' bootstrap data, set after set.
  void CreateBootPooledSet(TBootWorkspace& ws) const;
  // The pooled set's efficiencies against its own front, which the pooled set's generator smooths.
  TDoubleVector PooledOwnEfficiencies(TStype i, TSorient j);
  // The data of a front formed from the previous period's front and the period's own data.
  static std::unique_ptr<TDataset> Accumulated(const TDataset& previous, const TDataset& own);
  void AddTidyBootstrap(TStype i, TSorient j);

  std::vector<TSet*> path_order_;
  std::vector<std::string> files_written_;
  std::vector<std::string> missing_;
  int32_t infeasible_count_ = 0;
  TTidyResults tidy_;
};

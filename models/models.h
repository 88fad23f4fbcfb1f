// The efficiency models: one scale type and one orientation applied to one observation matrix,
// solved through the solver library, with the result sets that go into a model's results file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "dmatrix/Dmatrix.h"
#include "effsolve.h"
#include "models/DeaLP.h"

class TBootFront;

// The common base of all models: a copy of the data (optionally with an appended average unit),
// the quantities passed to the solver, the per-unit flags, and the results file with its header.
class TSolveModel {
 public:
  // An empty model of nn_obs units with nn_inp inputs and nn_outp outputs.
  TSolveModel(TStype st, int32_t nn_inp, int32_t nn_outp, int32_t nn_obs);
  virtual ~TSolveModel() = default;
  TSolveModel(const TSolveModel&) = delete;
  TSolveModel& operator=(const TSolveModel&) = delete;

  // The virtual constructor: an empty model of this model's own class.
  virtual std::unique_ptr<TSolveModel> CreateLike(TStype st, int32_t nn_inp, int32_t nn_outp,
                                                  int32_t nn_obs) const = 0;

  // The constructor every caller uses: a model of class Model over the rows of DataSet, whose
  // first nn_inp columns are inputs. PriceSet is read only for the cost orientation. With CalcAU
  // an average unit "AU" is appended as the last row.
  template <class Model>
  static std::unique_ptr<Model> Setup(TStype st, TSorient so, int32_t nn_inp,
                                      const TDataset& DataSet, const TDataset* PriceSet,
                                      bool CalcAU) {
    auto model =
        std::make_unique<Model>(st, nn_inp, DataSet.n() - nn_inp, DataSet.m() + (CalcAU ? 1 : 0));
    model->SetupFrom(so, DataSet, PriceSet, CalcAU);
    return model;
  }

  // Solves every unit; returns the solver's result code (also kept in ResultCode).
  virtual int32_t Solve() = 0;
  // Appends the model's own result blocks to its results file.
  virtual void WriteSpecificResults(TTextWriter& out) const = 0;
  // Switches on every report of the model.
  virtual void ReportAllResults() {}
  virtual void ClearResults();
  // Releases and renews the result arrays: ResultCode -1, all units not efficient.
  virtual void InitResults();

  // Threads the solver may use for this model's solves: 0 = the process setting, 1 = the calling
  // thread only (for callers that solve several models side by side).
  int32_t Threads() const { return fThreads; }
  void SetThreads(int32_t n) { fThreads = n; }

  std::string Stype() const { return StypeString(fStype); }
  std::string Sorient() const { return SorientString(fSorient); }
  TStype StypeValue() const { return fStype; }
  TSorient SorientValue() const { return fSorient; }
  int32_t n_obs() const { return Obs_Data.m(); }
  int32_t n_var() const { return Obs_Data.n(); }
  int32_t n_outp() const { return n_var() - n_inp; }

  // Writes the results file: OutName, or with UseSuffix OutName + " " + Stype + " " + Sorient +
  // " results.csv". Returns the name written; raises EInOutError when it cannot be written.
  std::string WriteResults(const std::string& OutName, bool UseSuffix) const;
  // The results file WriteResults(OutName, true) writes for a model of scale type s and
  // orientation o.
  static std::string ResultsFileName(const std::string& OutName, TStype s, TSorient o) {
    return OutName + " " + StypeString(s) + " " + SorientString(o) + " results.csv";
  }

  std::string Title;
  TNameList VarNames;
  TNameList CaseNames;
  int32_t hWnd = -2;
  int32_t mem = 4000;
  bool AUIncluded = false;
  int32_t n_inp = 0;
  TDoubleMatrix Obs_Data;
  int32_t ResultCode = -1;
  TBooleanVector Efficient;
  TDoubleVector E;

 protected:
  // The solver options of this model's calls.
  EffsolveOptions SolverOptions() const {
    EffsolveOptions options{};
    options.size = sizeof(EffsolveOptions);
    options.threads = fThreads;
    return options;
  }

  // Fills the model from DataSet (the second half of Setup).
  void SetupFrom(TSorient so, const TDataset& DataSet, const TDataset* PriceSet, bool CalcAU);
  // Takes the input prices of a cost model; other models have none.
  virtual void SetupPrices(const TDataset& DataSet, const TDataset* PriceSet, bool CalcAU) {
    (void)DataSet;
    (void)PriceSet;
    (void)CalcAU;
  }
  // The descriptive-statistics row count of a per-unit result set: the average unit is not a
  // net unit.
  int32_t NetUnits() const { return AUIncluded ? n_obs() - 1 : n_obs(); }

  TStype fStype;
  TSorient fSorient = inp;
  int32_t fThreads = 0;
};

// Screens units for efficiency in the additive (Pareto) sense.
class TParetoModel : public TSolveModel {
 public:
  TParetoModel(TStype st, int32_t nn_inp, int32_t nn_outp, int32_t nn_obs);
  std::unique_ptr<TSolveModel> CreateLike(TStype st, int32_t nn_inp, int32_t nn_outp,
                                          int32_t nn_obs) const override {
    return std::make_unique<TParetoModel>(st, nn_inp, nn_outp, nn_obs);
  }
  int32_t Solve() override;
  void WriteSpecificResults(TTextWriter& out) const override;
  void ClearResults() override;
  void InitResults() override;

  // The rows of the Pareto-efficient units, in unit order.
  TDataset ParetoSet() const;

  // The first n_refp entries hold the zero-based indices of the efficient units.
  TLongVector punits;
  int32_t n_refp = 0;
  // Screen by dominance alone: keep every unit that no other unit dominates, without the additive
  // programmes. That set holds every efficient unit and perhaps a few inefficient ones, which
  // change no efficiency measured against it: enough for a reference set that is not reported
  // (the pseudo sets of a bootstrap), and far cheaper.
  bool DominanceOnly = false;
};

// Free-disposal screening: removes from the list every unit that a listed unit dominates (no more
// of any input, no less of any output, the rows not equal). Returns 1.
int32_t FDHParetoFilter(int32_t n_inp, const TDoubleMatrix& Obs_Data, int32_t& n_refp,
                        TLongVector& punits);

// The base of the radial and cost models: reference set, fixed variables, report switches and
// the result arrays that the solver fills, with their result sets.
class TEfficiencyModel : public TSolveModel {
 public:
  TEfficiencyModel(TStype st, int32_t nn_inp, int32_t nn_outp, int32_t nn_obs)
      : TSolveModel(st, nn_inp, nn_outp, nn_obs) {}

  int32_t n_ref() const { return Ref_Data.m(); }
  // Unit i is a reference unit: named in RefCaseNames when names are given, else efficient.
  bool InReferenceSet(int32_t i) const;

  void InitResults() override;
  void ClearResults() override;
  void ReportAllResults() override;
  void WriteSpecificResults(TTextWriter& out) const override;

  // Result sets; nothing when the array behind a set was not computed.
  TDataset EfficiencySet() const;
  std::optional<TDataset> LambdaSet() const;
  std::optional<TDataset> SlackSet() const;
  std::optional<TDataset> ShadowSet() const;
  // Each unit of the reference set measured against every other unit.
  TDataset SuperSet() const;
  TDataset FrontMappedSet() const;
  // Torgersen's rho: the share of the evaluated units' saving or increase potential attributed
  // to each reference unit.
  virtual std::optional<TDataset> TorgersenSet() const = 0;

  TNameList RefCaseNames;
  TDataset Original_Ref_Data;
  TDoubleMatrix Ref_Data;
  TLongVector fixed;
  TLambda Lambda;
  TDoubleMatrix Slacks;
  TDoubleMatrix Shadow;
  // What the solver did for each unit (EffsolveUnitStatus), after Solve.
  TLongVector UnitStatus;
  // Starting hints and optimum bases, BasisWidth() entries per unit (see EffsolveOptions):
  // StartUnits, when not empty, holds for each unit the rows of Ref_Data its optimum is expected
  // to use (-1 for none); with KeepOptimumUnits, Solve fills OptimumUnits with the rows of
  // Ref_Data basic in each unit's optimum. Hints change the solver's path, never a value.
  std::vector<int32_t> StartUnits;
  std::vector<int32_t> OptimumUnits;
  bool KeepOptimumUnits = false;
  int32_t BasisWidth() const { return n_var() + 1; }
  TBootFront* BootFront = nullptr;  // not owned
  bool ReportSlacks = false;
  // Compute slacks even when they are not reported (the additive slack measure).
  bool CalcSlacks = false;
  bool ReportShadow = false;
  bool CalcShadow = false;
  bool ReportTorgersen = false;
  bool ReportSuper = false;
  bool ReportLambda = false;
  bool CalcBigLambda = false;
  bool ReportBoot = false;

 protected:
  // After a solve: a negative or not-a-number efficiency becomes not-a-number, and the efficient
  // flags are set from the weights or from E >= 1.
  void Normalise();
  // The reference columns of the Torgersen sets (unit indices, or reference rows when n_ref > 0)
  // with their names.
  struct TReferenceColumns {
    std::vector<int32_t> columns;
    TNameList names;
  };
  TReferenceColumns ReferenceColumns() const;
  // Torgersen's shares: for each reference column r, the sum over the evaluated units i of
  // lambda_ir potential_i / L_i, divided by the sum of the potentials (potential indexed 1..N).
  // L_i is 1 under vrs, else unit i's weight sum over the reference columns. One pass over the
  // weight records, which come ordered by unit.
  std::vector<double> ReferenceShares(const TReferenceColumns& ref,
                                      const std::vector<double>& potential) const;
  // The slack or shadow set of `source`: the variable columns, and the scale column "Scale"
  // except under crs.
  TDataset VariableColumnsSet(const TDoubleMatrix& source) const;
  const int32_t* FixedOrNull() const { return fixed.m() > 0 ? fixed.MA() : nullptr; }
  // The solver options of this model's calls, with its hints and optimum bases.
  EffsolveOptions HintedOptions();
  bool IsFixed(int32_t variable) const { return variable <= fixed.m() && fixed.E1(variable) == 1; }
};

// Radial technical efficiency in input or output orientation.
class TQuantityModel : public TEfficiencyModel {
 public:
  using TEfficiencyModel::TEfficiencyModel;
  std::unique_ptr<TSolveModel> CreateLike(TStype st, int32_t nn_inp, int32_t nn_outp,
                                          int32_t nn_obs) const override {
    return std::make_unique<TQuantityModel>(st, nn_inp, nn_outp, nn_obs);
  }
  int32_t Solve() override;
  void InitResults() override;
  void ReportAllResults() override;
  void WriteSpecificResults(TTextWriter& out) const override;
  std::optional<TDataset> TorgersenSet() const override;
  // Slack-adjusted efficiencies per input (or output), with an "Industry" row.
  std::optional<TDataset> AdjustedSet() const;

  bool ReportAdjusted = false;
};

// The free disposal hull's radial efficiency, with the meanings the solver's radial results have.
// Any array but E may be empty (not wanted).
// options and unit_status (n_obs entries) may be null.
int32_t FDHEfficiency(TSorient orientation, int32_t n_inp, const TDoubleMatrix& Obs_Data,
                      const TDoubleMatrix& Ref_Data, const TLongVector& fixed, TDoubleVector& E,
                      TLambda& Lambda, TDoubleMatrix& Slacks, TDoubleMatrix& Shadow,
                      const EffsolveOptions* options = nullptr, int32_t* unit_status = nullptr);

// Cost efficiency against each unit's input prices.
class TCostModel : public TEfficiencyModel {
 public:
  TCostModel(TStype st, int32_t nn_inp, int32_t nn_outp, int32_t nn_obs);
  std::unique_ptr<TSolveModel> CreateLike(TStype st, int32_t nn_inp, int32_t nn_outp,
                                          int32_t nn_obs) const override {
    return std::make_unique<TCostModel>(st, nn_inp, nn_outp, nn_obs);
  }
  int32_t Solve() override;
  void InitResults() override;
  void ClearResults() override;
  void ReportAllResults() override;
  void WriteSpecificResults(TTextWriter& out) const override;
  std::optional<TDataset> TorgersenSet() const override;
  // The cost-minimising input quantities.
  TDataset OptimalXSet() const;

  TDoubleMatrix Prices;
  TDoubleMatrix solx;
  bool ReportSolx = false;

 protected:
  void SetupPrices(const TDataset& DataSet, const TDataset* PriceSet, bool CalcAU) override;
};

// The hyperbolic graph measure G: the smallest d with the inputs scaled by d and the outputs by
// 1/d still inside the technology. Only the efficiencies (and the per-unit status) are computed.
class TGraphModel : public TEfficiencyModel {
 public:
  TGraphModel(TStype st, int32_t nn_inp, int32_t nn_outp, int32_t nn_obs)
      : TEfficiencyModel(st, nn_inp, nn_outp, nn_obs) {
    fSorient = graph;
  }
  std::unique_ptr<TSolveModel> CreateLike(TStype st, int32_t nn_inp, int32_t nn_outp,
                                          int32_t nn_obs) const override {
    return std::make_unique<TGraphModel>(st, nn_inp, nn_outp, nn_obs);
  }
  int32_t Solve() override;
  void InitResults() override;
  std::optional<TDataset> TorgersenSet() const override { return std::nullopt; }
};

// The directional distance D along each unit's own direction (Direction: one row per unit, a
// column per variable; fixed variables take none). E holds D: 0 on the frontier, positive inside
// the technology, negative outside it, +infinity when the distance has no maximum.
class TDirectionalModel : public TEfficiencyModel {
 public:
  TDirectionalModel(TStype st, int32_t nn_inp, int32_t nn_outp, int32_t nn_obs)
      : TEfficiencyModel(st, nn_inp, nn_outp, nn_obs) {
    fSorient = directional;
  }
  std::unique_ptr<TSolveModel> CreateLike(TStype st, int32_t nn_inp, int32_t nn_outp,
                                          int32_t nn_obs) const override {
    auto model = std::make_unique<TDirectionalModel>(st, nn_inp, nn_outp, nn_obs);
    return model;
  }
  int32_t Solve() override;
  void InitResults() override;
  void WriteSpecificResults(TTextWriter& out) const override;
  std::optional<TDataset> TorgersenSet() const override { return std::nullopt; }
  // The directions as a result set, "Directions".
  TDataset DirectionSet() const;

  TDoubleMatrix Direction;
};

// Revenue efficiency against each unit's own output prices: observed revenue over the largest
// revenue the technology allows with no more of any input than the unit's own.
class TRevenueModel : public TEfficiencyModel {
 public:
  TRevenueModel(TStype st, int32_t nn_inp, int32_t nn_outp, int32_t nn_obs)
      : TEfficiencyModel(st, nn_inp, nn_outp, nn_obs) {
    fSorient = revenue;
    OutputPrices.Dim(nn_obs, nn_outp);
  }
  std::unique_ptr<TSolveModel> CreateLike(TStype st, int32_t nn_inp, int32_t nn_outp,
                                          int32_t nn_obs) const override {
    return std::make_unique<TRevenueModel>(st, nn_inp, nn_outp, nn_obs);
  }
  int32_t Solve() override;
  void InitResults() override;
  void ClearResults() override;
  void ReportAllResults() override;
  void WriteSpecificResults(TTextWriter& out) const override;
  std::optional<TDataset> TorgersenSet() const override { return std::nullopt; }
  // The revenue-maximising output quantities.
  TDataset OptimalYSet() const;

  TDoubleMatrix OutputPrices;
  TDoubleMatrix soly;
  bool ReportSoly = false;
};

// The slacks-based measure: E holds the non-oriented measure (the mean relative input slack and
// the mean relative output slack at once), EOriented the measure of Oriented's slacks alone (inp:
// input-saving, outp: output-increasing). Weights and slacks are the non-oriented optimum's;
// Targets are x - s- and y + s+.
class TSbmModel : public TEfficiencyModel {
 public:
  TSbmModel(TStype st, int32_t nn_inp, int32_t nn_outp, int32_t nn_obs)
      : TEfficiencyModel(st, nn_inp, nn_outp, nn_obs) {
    fSorient = sbm;
  }
  std::unique_ptr<TSolveModel> CreateLike(TStype st, int32_t nn_inp, int32_t nn_outp,
                                          int32_t nn_obs) const override {
    auto model = std::make_unique<TSbmModel>(st, nn_inp, nn_outp, nn_obs);
    model->Oriented = Oriented;
    return model;
  }
  int32_t Solve() override;
  void InitResults() override;
  void ClearResults() override;
  void WriteSpecificResults(TTextWriter& out) const override;
  std::optional<TDataset> TorgersenSet() const override { return std::nullopt; }
  // The non-oriented and oriented values, "SBM" and "SBM in" or "SBM out".
  TDataset SbmSet() const;
  // The projections x - s-, y + s+ of the non-oriented optimum; nothing without slacks.
  std::optional<TDataset> TargetSet() const;
  // "SBM in" or "SBM out" as Oriented is.
  std::string OrientedLabel() const { return Oriented == outp ? "SBM out" : "SBM in"; }

  TSorient Oriented = inp;
  TDoubleVector EOriented;
  // What the solver did for each unit in the oriented measure (EffsolveUnitStatus).
  TLongVector OrientedStatus;
};

// Profit efficiency against each unit's own input and output prices: the largest profit
// p.y - w.x over the technology, and E holds the unit's Nerlovian profit inefficiency
// (largest - observed profit) / (p.y + w.x): 0 for a profit-maximising unit, larger the more
// profit the unit forgoes, negative possible only outside the reference set. +infinity (the
// solver's unbounded verdict under crs or ndrs) is kept out of E: such a unit is missing.
class TProfitModel : public TEfficiencyModel {
 public:
  TProfitModel(TStype st, int32_t nn_inp, int32_t nn_outp, int32_t nn_obs)
      : TEfficiencyModel(st, nn_inp, nn_outp, nn_obs) {
    fSorient = profit;
    Prices.Dim(nn_obs, nn_inp);
    OutputPrices.Dim(nn_obs, nn_outp);
  }
  std::unique_ptr<TSolveModel> CreateLike(TStype st, int32_t nn_inp, int32_t nn_outp,
                                          int32_t nn_obs) const override {
    return std::make_unique<TProfitModel>(st, nn_inp, nn_outp, nn_obs);
  }
  int32_t Solve() override;
  void InitResults() override;
  void ClearResults() override;
  void ReportAllResults() override;
  void WriteSpecificResults(TTextWriter& out) const override;
  std::optional<TDataset> TorgersenSet() const override { return std::nullopt; }
  // The profit-maximising plan: input and output quantities, and the largest profit.
  TDataset OptimalXSet() const;
  TDataset OptimalYSet() const;
  TDataset MaxProfitSet() const;

  TDoubleMatrix Prices;
  TDoubleMatrix OutputPrices;
  TDoubleMatrix solx;
  TDoubleMatrix soly;
  TDoubleVector MaxProfit;
  bool ReportPlan = false;
};

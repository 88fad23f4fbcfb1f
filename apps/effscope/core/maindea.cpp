#include "maindea.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

constexpr std::array<TStype, 4> kScaleOrder = {fdh, vrs, nirs, crs};
constexpr std::array<TSorient, 3> kSolveOrder = {inp, outp, cost};

int Index(MeasureType MT) { return static_cast<int>(MT); }

// Compares texts ignoring letter case, as the group list sorts its labels.
int CompareText(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    int x = std::tolower(static_cast<unsigned char>(a[i]));
    int y = std::tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Masks every floating-point exception for the life of a run and restores the caller's
// environment afterwards, so that a division by zero yields an infinity or not-a-number value.
class TMaskedFloatingPoint {
 public:
  TMaskedFloatingPoint() { std::feholdexcept(&saved_); }
  ~TMaskedFloatingPoint() { std::fesetenv(&saved_); }
  TMaskedFloatingPoint(const TMaskedFloatingPoint&) = delete;
  TMaskedFloatingPoint& operator=(const TMaskedFloatingPoint&) = delete;

 private:
  std::fenv_t saved_;
};

}  // namespace

std::string MeasureLabel(MeasureType MT) {
  static const std::array<const char*, kMeasureCount> kLabels = {
      "E1", "E2", "E3", "E4", "E5", "EC", "EA", "EO", "Lambda", "Slack",
      "Scale elasticity at input efficient", "Scale elasticity at output efficient",
      "Scale elasticity as lnE2/lnE1"};
  return kLabels[Index(MT)];
}

std::string MeasureCaption(MeasureType MT) {
  static const std::array<const char*, kMeasureCount> kCaptions = {
      "E1 Input technical efficiency",
      "E2 Output technical efficiency",
      "E3 Technical productivity",
      "E4 Input scale efficiency",
      "E5 Output scale efficiency",
      "EC Cost efficiency",
      "EA Allocative efficiency",
      "EO Overall efficiency/Cost productivity",
      "Lambda scale indicator",
      "S Additive slacks",
      "Eps1 Scale elasticity at input efficient",
      "Eps2 Scale elasticity at output efficient",
      "Eps3 Scale elasticity as lnE2/lnE1"};
  return kCaptions[Index(MT)];
}

// ---------------------------------------------------------------------------------------------
// TSolveModels

bool TSolveModels::AnyOfType(TStype s) const {
  for (TSorient o : {add, inp, outp, cost})
    if (fInclude(s, o)) return true;
  return false;
}

bool TSolveModels::AnyOfOrient(TSorient o) const {
  for (TStype s : kScaleOrder)
    if (fInclude(s, o)) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// TMeasure and TMeasures

TMeasure::TMeasure(MeasureType MT, const TDeaProgram& program) : fMT(MT) {
  const TDataset& obs = *program.MainModel.Obs;
  // The per-iteration store is sized for the iterations the run makes, none without bootstrap.
  TBootParameters params = BootParams;
  params.Iterations = program.BootIterations;
  InitSize(obs.m() - program.n_AU, program.n_AU, params, obs.CaseNames, program.Groups,
           program.GroupOf, program.MainModel.ModelName + " " + MeasureLabel(MT) + " Bootstrapped",
           MeasureLabel(MT) + " Boot");
  Descriptives = false;
  Adjust = !(MT == MeasureType::E4 || MT == MeasureType::E5 || MT == MeasureType::EA ||
             MT == MeasureType::Slack);
}

TMeasures::TMeasures(const TMeasureSet& Include, TDGP dgp) : dgp_(dgp) {
  for (MeasureType MT : Include) PutInclude(MT, true);
  using M = MeasureType;
  auto any = [this](std::initializer_list<M> list) {
    return std::any_of(list.begin(), list.end(), [this](M MT) { return GetInclude(MT); });
  };
  if (any({M::E4, M::EA, M::Eps1, M::Eps3})) PutInclude(M::E1, true);
  if (any({M::E4, M::E5, M::LA})) PutInclude(M::E3, true);
  if (any({M::E5, M::Eps2, M::Eps3})) PutInclude(M::E2, true);
  if (any({M::EA})) PutInclude(M::EC, true);
  // The additive slacks come from the model of the DGP itself.
  if (any({M::Slack})) PutInclude(dgp.SRadial == outp ? M::E2 : M::E1, true);
}

void TMeasures::SetUpModels(TDeaProgram& program) {
  using M = MeasureType;
  for (MeasureType MT : kAllMeasures) Measure[Index(MT)] = std::make_unique<TMeasure>(MT, program);
  TSolveModels& models = *program.SolveModels;
  const TDataset& obs = *program.MainModel.Obs;
  const int32_t n_inp = program.MainModel.nn_inp;
  const TStype st = dgp_.SType;
  const TSorient radial = dgp_.SRadial;
  auto quantity = [&](TStype s, TSorient o) {
    models.Put(s, o, TSolveModel::Setup<TQuantityModel>(s, o, n_inp, obs, nullptr, false));
  };
  auto cost_model = [&](TStype s) {
    models.Put(s, cost,
               TSolveModel::Setup<TCostModel>(s, cost, n_inp, obs, program.PriceSet.get(), false));
  };
  auto efficiency = [&](TStype s, TSorient o) {
    return static_cast<TEfficiencyModel*>(models.Model(s, o));
  };
  if (GetInclude(M::E1)) quantity(st, inp);
  if (GetInclude(M::E2)) quantity(st, outp);
  if (GetInclude(M::E3)) quantity(crs, radial);
  if (GetInclude(M::EC)) cost_model(st);
  if (GetInclude(M::EO)) cost_model(crs);
  if (GetInclude(M::LA)) efficiency(crs, radial)->CalcBigLambda = true;
  // The scale elasticities belong to the variable-returns frontier: its own models give both E
  // and the convexity dual u, whatever the DGP's scale type.
  if (GetInclude(M::Eps1)) {
    if (!models.fInclude(vrs, inp)) quantity(vrs, inp);
    efficiency(vrs, inp)->CalcShadow = true;
  }
  if (GetInclude(M::Eps2)) {
    if (!models.fInclude(vrs, outp)) quantity(vrs, outp);
    efficiency(vrs, outp)->CalcShadow = true;
  }
  if (GetInclude(M::Slack)) efficiency(st, radial)->CalcSlacks = true;
  for (TStype s : kScaleOrder) {
    if (models.AnyOfType(s))
      models.Put(s, add, TSolveModel::Setup<TParetoModel>(s, add, n_inp, obs, nullptr, false));
  }
}

void TMeasures::Calculate(int32_t iter, const TDeaProgram& program) {
  using M = MeasureType;
  const TSolveModels& models = *program.SolveModels;
  const int32_t rows = program.MainModel.Obs->m();
  const TStype st = dgp_.SType;
  const TSorient radial = dgp_.SRadial;
  auto model = [&](TStype s, TSorient o) {
    return static_cast<const TEfficiencyModel*>(models.Model(s, o));
  };
  auto value = [&](M MT, int32_t i) { return Measure[Index(MT)]->GetValue(iter, i); };
  auto put = [&](M MT, int32_t i, double v) { Measure[Index(MT)]->PutValue(iter, i, v); };
  // Each unit's weight sum in the constant-returns model, from the weight records.
  std::vector<double> weight_sum;
  if (GetInclude(M::LA)) {
    const TLambda& lambda = model(crs, radial)->Lambda;
    weight_sum.assign(static_cast<size_t>(rows) + 1, 0.0);
    const TSparseDoubleRecord* records = lambda.MA();
    for (int32_t r = 0; r < lambda.Count() && r < lambda.PostN(); ++r)
      if (records[r].k + 1 <= rows) weight_sum[records[r].k + 1] += records[r].v;
  }
  for (int32_t i = 1; i <= rows; ++i) {
    if (GetInclude(M::E1)) put(M::E1, i, model(st, inp)->E.E1(i));
    if (GetInclude(M::E2)) put(M::E2, i, model(st, outp)->E.E1(i));
    if (GetInclude(M::E3)) put(M::E3, i, model(crs, radial)->E.E1(i));
    if (GetInclude(M::E4)) put(M::E4, i, value(M::E3, i) / value(M::E1, i));
    if (GetInclude(M::E5)) put(M::E5, i, value(M::E3, i) / value(M::E2, i));
    if (GetInclude(M::EC)) put(M::EC, i, model(st, cost)->E.E1(i));
    if (GetInclude(M::EA)) put(M::EA, i, value(M::EC, i) / value(M::E1, i));
    if (GetInclude(M::EO)) put(M::EO, i, model(crs, cost)->E.E1(i));
    if (GetInclude(M::LA)) put(M::LA, i, weight_sum[i]);
    if (GetInclude(M::Slack)) {
      const TEfficiencyModel* x = model(st, radial);
      double total = 0;
      for (int32_t v = 1; v <= x->n_var(); ++v) total += x->Slacks.E(i, v);
      put(M::Slack, i, total);
    }
    if (GetInclude(M::Eps1)) {
      const TEfficiencyModel* x = model(vrs, inp);
      const double e = x->E.E1(i), u = x->Shadow.E(i, x->n_var() + 1);
      put(M::Eps1, i, e / (e - u));
    }
    if (GetInclude(M::Eps2)) {
      const TEfficiencyModel* x = model(vrs, outp);
      const double e = x->E.E1(i), u = x->Shadow.E(i, x->n_var() + 1);
      put(M::Eps2, i, 1 + u * e);
    }
    if (GetInclude(M::Eps3)) {
      put(M::Eps3, i,
          model(st, inp)->Efficient.E1(i) ? kNaN
                                          : std::log(value(M::E2, i)) / std::log(value(M::E1, i)));
    }
  }
}

std::string TMeasures::WriteReports(const TDeaProgram& program) {
  const TModelFrame& frame = program.MainModel;
  const TDataset& obs = *frame.Obs;
  const std::string file_name = frame.ModelName + " Summary " + StypeString(dgp_.SType) + " " +
                                SorientString(dgp_.SRadial) + " results.csv";
  TDataset summary(obs.m(), kMeasureCount);
  summary.Name.clear();
  for (MeasureType MT : kAllMeasures) summary.VarNames.Add(MeasureLabel(MT));
  summary.Groups = program.Groups;
  summary.GroupOf = program.GroupOf;
  summary.CaseNames = obs.CaseNames;
  summary.mNet = obs.mNet;
  for (MeasureType MT : kAllMeasures) {
    if (!GetInclude(MT)) continue;
    for (int32_t i = 1; i <= obs.m(); ++i)
      summary.SetE(i, Index(MT) + 1, Measure[Index(MT)]->GetValue(0, i));
  }
  try {
    TTextWriter out(file_name);
    out.WriteLine(file_name);
    frame.WriteDGP(out);
    summary.AppendCSV(out);
    out.WriteLine();
    if (program.Settings.Bootstrap) {
      for (MeasureType MT : kAllMeasures)
        if (GetInclude(MT)) Measure[Index(MT)]->Append(out);
    }
    out.Close();
  } catch (...) {
    // No partial summary is left behind.
    std::remove(file_name.c_str());
    throw;
  }
  return file_name;
}

// ---------------------------------------------------------------------------------------------
// TDeaProgram: files and preparation

void TDeaProgram::Status(const std::string& text) const { UserPort().ShowStatus(text); }

void TDeaProgram::OpenObservationFile(const std::string& path) {
  ObsFileSet.reset();
  obs_file_.clear();
  auto set = std::make_unique<TDataset>();
  set->ReadData(path);
  ObsFileSet = std::move(set);
  obs_file_ = path;
}

void TDeaProgram::OpenPriceFile(const std::string& path) {
  PriceFileSet.reset();
  price_file_.clear();
  auto set = std::make_unique<TDataset>();
  set->ReadData(path);
  PriceFileSet = std::move(set);
  price_file_ = path;
}

void TDeaProgram::InitialiseGlobals() {
  SolveModels = std::make_unique<TSolveModels>();
  UnitsWithoutValue = 0;
  Measures = std::make_unique<TMeasures>(Settings.Include, MainModel.DGP());
  Status("Checking data sets.");
  Groups.clear();
  GroupOf.ReDim(0, 0);
  AverageUnit = Settings.AverageUnit;
  BootIterations = 0;
}

void TDeaProgram::FreeGlobals() {
  PriceSet.reset();
  SolveModels.reset();
  Measures.reset();
}

bool TDeaProgram::PrepareDataSets() {
  using M = MeasureType;
  bool ok = true;
  TModelFrame& frame = MainModel;
  // 1. Observations: the observation file as read, or a fresh copy of the data file.
  if (obs_file_.empty())
    ObsFileSet = std::make_unique<TDataset>(frame.RefSet ? TDataset::CopyCreate(*frame.RefSet)
                                                         : TDataset());
  const TDataset& observations = *ObsFileSet;
  const int32_t n = observations.n();
  if (!obs_file_.empty() && frame.HasDataFile() && n != frame.RefSet->n()) {
    // The variable rows apply to the observation file's columns by position.
    return ShowWarning("The observation file has " + std::to_string(n) +
                       " variables but the data file has " + std::to_string(frame.RefSet->n()) +
                       "; both must list the same variables in the same order");
  }
  const int32_t rows = std::min<int32_t>(n, static_cast<int32_t>(frame.VarArray.size()));
  // 2.-5. Roles.
  frame.FixedVars.ReDim(n, 1);
  frame.nn_inp = 0;
  GroupBy = false;
  std::vector<int32_t> inputs, outputs;
  for (int32_t i = 1; i <= rows; ++i) {
    const TVariables& row = frame.VarArray[i - 1];
    if (row.GroupBy) {
      GroupVar = i;
      GroupBy = true;
    }
    if (row.Fixed) frame.FixedVars.SetE1(i, 1);
    if (row.Role == TRole::Input) inputs.push_back(i);
    if (row.Role == TRole::Output) outputs.push_back(i);
  }
  frame.nn_inp = static_cast<int32_t>(inputs.size());
  const int32_t n_out = static_cast<int32_t>(outputs.size());
  // 6. Roles present.
  if (n_out == 0) ok = ShowWarning("No outputs");
  if (frame.nn_inp == 0) ok = ShowWarning("No inputs");
  // 7. Groups.
  if (GroupBy) ListGroups();
  // 8. Prices.
  const bool cost_measures = Measures->GetInclude(M::EC) || Measures->GetInclude(M::EO);
  if (ok && cost_measures && !PriceFileSet) {
    ok = ShowWarning(
        "Cost, allocative and overall efficiency (EC, EA, EO) need an input price file: open one "
        "under Input Prices");
  }
  if (ok && cost_measures && PriceFileSet) {
    if (PriceFileSet->m() != observations.m()) {
      ok = ShowWarning("Input price file does not have same number of cases as observation file");
    } else {
      for (int32_t column : inputs) {
        const std::string& name = observations.VarNames[column - 1];
        if (PriceFileSet->VarNames.IndexOf(name) < 0)
          ok = ShowWarning("Input price file does not contain input variable heading " + name);
      }
    }
  }
  // 9. Reference.
  std::vector<int32_t> prepared = inputs;
  prepared.insert(prepared.end(), outputs.begin(), outputs.end());
  if (ok && frame.HasDataFile()) {
    for (int32_t column : prepared) {
      const std::string& name = observations.VarNames[column - 1];
      if (frame.RefSet->VarNames.IndexOf(name) < 0)
        ok = ShowWarning("Reference file does not contain variable heading " + name);
    }
  }
  if (!ok) return false;
  // 10. The observation set: inputs, outputs, then the average units.
  if (GroupBy) AssignGroups();
  n_AU = AverageUnit ? static_cast<int32_t>(Groups.size()) + 1 : 0;
  const int32_t cases = observations.m();
  const int32_t columns = static_cast<int32_t>(prepared.size());
  auto obs = std::make_unique<TDataset>(cases + n_AU, columns);
  obs->mNet = cases;
  obs->Name = observations.Name;
  obs->Groups = Groups;
  obs->GroupOf = GroupOf;
  obs->CaseNames = observations.CaseNames;
  frame.FixedVarsOrdered.ReDim(columns, 1);
  for (int32_t t = 1; t <= columns; ++t) {
    const int32_t column = prepared[t - 1];
    obs->VarNames.Add(observations.VarNames[column - 1]);
    for (int32_t i = 1; i <= cases; ++i) obs->SetE(i, t, observations.E(i, column));
    frame.FixedVarsOrdered.SetE1(t, frame.FixedVars.E1(column));
  }
  if (AverageUnit) {
    obs->AddAU(cases + 1);
    obs->AddGroupAU(cases + 2);
  }
  // 11. Prices in the order of the inputs.
  PriceSet.reset();
  if (cost_measures && PriceFileSet) {
    const TDataset& prices = *PriceFileSet;
    auto price_set = std::make_unique<TDataset>(prices.m() + n_AU, frame.nn_inp);
    price_set->mNet = prices.m();
    price_set->Name = prices.Name;
    price_set->CaseNames = prices.CaseNames;
    price_set->Groups = Groups;
    price_set->GroupOf = GroupOf;
    for (int32_t t = 1; t <= frame.nn_inp; ++t) {
      const std::string& name = obs->VarNames[t - 1];
      const int32_t column = prices.VarNames.IndexOf(name) + 1;
      price_set->VarNames.Add(name);
      for (int32_t i = 1; i <= prices.m(); ++i) price_set->SetE(i, t, prices.E(i, column));
    }
    if (AverageUnit) {
      price_set->AddAU(prices.m() + 1);
      price_set->AddGroupAU(prices.m() + 2);
    }
    PriceSet = std::move(price_set);
  }
  // 12. The reference set in the same column order, without average units.
  frame.Ref.reset();
  if (frame.HasDataFile()) {
    const TDataset& data = *frame.RefSet;
    auto ref = std::make_unique<TDataset>(data.m(), columns);
    ref->Name = data.Name;
    ref->CaseNames = data.CaseNames;
    for (int32_t t = 1; t <= columns; ++t) {
      const std::string& name = obs->VarNames[t - 1];
      const int32_t column = data.VarNames.IndexOf(name) + 1;
      ref->VarNames.Add(name);
      for (int32_t i = 1; i <= data.m(); ++i) ref->SetE(i, t, data.E(i, column));
    }
    frame.Ref = std::move(ref);
  }
  frame.Obs = std::move(obs);
  return true;
}

void TDeaProgram::ListGroups() {
  Groups.clear();
  for (int32_t i = 1; i <= ObsFileSet->m(); ++i) {
    const std::string label = FloatText(std::trunc(ObsFileSet->E(i, GroupVar)), '.');
    auto at = std::lower_bound(Groups.begin(), Groups.end(), label,
                               [](const std::string& a, const std::string& b) {
                                 return CompareText(a, b) < 0;
                               });
    if (at == Groups.end() || CompareText(*at, label) != 0) Groups.insert(at, label);
  }
  nGroups = Groups.Count();
}

void TDeaProgram::AssignGroups() {
  GroupOf.ReDim(ObsFileSet->m(), 1);
  for (int32_t i = 1; i <= ObsFileSet->m(); ++i) {
    const std::string label = FloatText(std::trunc(ObsFileSet->E(i, GroupVar)), '.');
    GroupOf.SetE1(i, Groups.IndexOf(label) + 1);
  }
}

// ---------------------------------------------------------------------------------------------
// The run

TRunOutcome TDeaProgram::RunButtonClick() {
  TMaskedFloatingPoint masked;
  files_written_.clear();
  struct TFreeGlobals {
    TDeaProgram& program;
    ~TFreeGlobals() { program.FreeGlobals(); }
  } free_globals{*this};
  InitialiseGlobals();
  if (Settings.Bootstrap) {
    ShowWarning("Bootstrap of the measures is not available in this version");
    Status("Finished running");
    return TRunOutcome::kChecksFailed;
  }
  if (!PrepareDataSets()) {
    Status("Finished running");
    return TRunOutcome::kChecksFailed;
  }
  Measures->SetUpModels(*this);
  SolveAll();
  Measures->Calculate(0, *this);
  UserPort().ShowProgress(false);
  files_written_.push_back(Measures->WriteReports(*this));
  Status("Finished running");
  return TRunOutcome::kFinished;
}

// Names the units of a solved model that have no efficiency because the solver failed or their
// data were unusable (an infeasible programme is a normal outcome and is not named), at most 20
// of them, and counts them for the run's outcome.
void TDeaProgram::WarnUnitsWithoutValue(const TEfficiencyModel& x) {
  constexpr int kNamed = 20;
  std::string names;
  int count = 0;
  for (int i = 1; i <= x.UnitStatus.m(); ++i) {
    const int32_t status = x.UnitStatus.E(i, 1);
    if (status != EFFSOLVE_UNIT_FAILED && status != EFFSOLVE_UNIT_INVALID_DATA) continue;
    if (++count <= kNamed) {
      names += (count > 1 ? ", " : "") + x.CaseNames[static_cast<size_t>(i - 1)] +
               (status == EFFSOLVE_UNIT_FAILED ? " (solver failed)" : " (invalid data)");
    }
  }
  if (count == 0) return;
  UnitsWithoutValue += count;
  if (count > kNamed) names += " and " + std::to_string(count - kNamed) + " more";
  ShowWarning(x.Stype() + "/" + x.Sorient() + ": no efficiency for " + std::to_string(count) +
              (count == 1 ? " unit: " : " units: ") + names);
}

void TDeaProgram::SolveAll() {
  const TModelFrame& frame = MainModel;
  const TDataset& start = frame.Ref ? *frame.Ref : *frame.Obs;
  TDataset R = TDataset::CopyCreate(start);
  for (TStype s : kScaleOrder) {
    if (!SolveModels->AnyOfType(s)) continue;
    const std::string s_text = StypeString(s);
    Status("Running additive model  " + s_text);
    auto& pareto = static_cast<TParetoModel&>(*SolveModels->Model(s, add));
    pareto.Obs_Data.Assign(R);
    pareto.CaseNames = R.CaseNames;
    SolverCode = pareto.Solve();
    R = pareto.ParetoSet();
    if (Settings.ReportReference)
      files_written_.push_back(pareto.WriteResults(frame.ModelName, true));
    Status("Solver returned " + std::to_string(SolverCode) + " " + s_text + "/" +
           SorientString(add));
    for (TSorient o : kSolveOrder) {
      if (!SolveModels->fInclude(s, o)) continue;
      auto& x = static_cast<TEfficiencyModel&>(*SolveModels->Model(s, o));
      if (o == cost)
        static_cast<TCostModel&>(x).ReportSolx = Settings.ReportSolx;
      else
        static_cast<TQuantityModel&>(x).ReportAdjusted = Settings.ReportAdjusted;
      x.Original_Ref_Data.Assign(R);
      x.RefCaseNames = R.CaseNames;
      x.ReportSlacks = Settings.ReportSlacks;
      x.ReportShadow = Settings.ReportShadow;
      x.ReportTorgersen = Settings.ReportTorgersen;
      x.ReportSuper = Settings.ReportSuper;
      x.ReportLambda = Settings.ReportLambda;
      x.fixed = frame.FixedVarsOrdered;
      x.Ref_Data.Assign(R);
      SolverCode = x.Solve();
      Status("Solver returned " + std::to_string(SolverCode) + " " + s_text + "/" +
             SorientString(o));
      WarnUnitsWithoutValue(x);
      files_written_.push_back(x.WriteResults(frame.ModelName, true));
    }
  }
}

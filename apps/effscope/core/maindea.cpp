#include "effscope/core/maindea.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <unordered_map>

#include "bootstrap/BootRecord.h"
#include "effsolve.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

constexpr std::array<TStype, kStypeCount> kScaleOrder = {fdh, vrs, nirs, ndrs, crs};
constexpr std::array<TSorient, 8> kSolveOrder = {inp,         outp,    cost, graph,
                                                 directional, revenue, sbm,  profit};

int Index(MeasureType MT) { return static_cast<int>(MT); }

// The largest magnitude of a data value or price that the solver's scaled programmes take: means
// over thousands of units and products of prices with quantities stay far from overflow.
constexpr double kMaxMagnitude = 1e100;

// A file the run reads must hold units and name each variable once (names are matched without
// regard to case, so two names differing only in case are the same name).
bool CheckDataFile(const TDataset& set, const std::string& what) {
  bool ok = true;
  if (set.mNet == 0) ok = ShowWarning("The " + what + " holds no units");
  for (int32_t j = 0; j < set.VarNames.Count(); ++j) {
    const std::string& name = set.VarNames[j];
    if (set.VarNames.IndexOf(name) == j &&
        std::find_if(set.VarNames.begin() + j + 1, set.VarNames.end(), [&](const std::string& o) {
          return TNameList{name}.IndexOf(o) == 0;
        }) != set.VarNames.end())
      ok = ShowWarning("The " + what + " names the variable " + name +
                       " more than once; each variable needs a name of its own");
  }
  return ok;
}

// The solver's tolerance on its optimal values and duals.
constexpr double kSolverTolerance = 1e-9;

// a - b (computed as `difference`) is 0 when it lies within the solver's tolerance of the larger
// operand: on a vertical or horizontal frontier segment E - u (1 + u E) is a round-off residue of
// the solve, and the scale elasticity there is infinite (zero), not some 1E15.
double RoundOffToZero(double difference, double a, double b) {
  const double scale = std::max({1.0, std::fabs(a), std::fabs(b)});
  return std::fabs(difference) <= kSolverTolerance * scale ? 0.0 : difference;
}

// Above this estimate of the solver's memory the user is told that the run is large.
constexpr double kLargeRunBytes = 1e9;

// Reports at most this many offending values of one kind, then how many more there are.
constexpr int kMaxReported = 5;

}  // namespace

// Every value of the given columns (one-based) within the magnitude the solver takes.
bool CheckMagnitudes(const TDataset& set, const std::vector<int32_t>& columns,
                     const std::string& what) {
  int found = 0;
  for (int32_t column : columns) {
    if (column < 1 || column > set.n()) continue;
    for (int32_t i = 1; i <= set.m(); ++i) {
      const double v = set.E(i, column);
      if (std::fabs(v) <= kMaxMagnitude) continue;
      if (++found <= kMaxReported)
        ShowWarning("The value " + FloatText(v, '.') + " of variable " + set.VarNames[column - 1] +
                    " for unit " + set.CaseNames[i - 1] + " in the " + what +
                    " is too large: the solver takes magnitudes up to " +
                    FloatText(kMaxMagnitude, '.'));
    }
  }
  if (found > kMaxReported)
    ShowWarning(std::to_string(found - kMaxReported) + " more values in the " + what +
                " are too large");
  return found == 0;
}

namespace {

// Prices of the inputs (`side` "input") or outputs ("output"): named once, not negative, within
// the solver's magnitudes.
bool CheckPrices(const TDataset& prices, const TDataset& observations,
                 const std::vector<int32_t>& inputs, const std::string& side = "input") {
  const std::string file = side + " price file";
  bool ok = CheckDataFile(prices, file);
  std::vector<int32_t> columns;
  int negative = 0;
  for (int32_t input : inputs) {
    const std::string& name = observations.VarNames[input - 1];
    const int32_t column = prices.VarNames.IndexOf(name) + 1;
    columns.push_back(column);
    for (int32_t i = 1; i <= prices.m(); ++i) {
      if (prices.E(i, column) >= 0) continue;
      if (++negative <= kMaxReported)
        ShowWarning(std::string(1, static_cast<char>(std::toupper(file[0]))) + file.substr(1) +
                    " holds a negative price " + FloatText(prices.E(i, column), '.') + " of " +
                    side + " " + name + " for unit " + prices.CaseNames[i - 1] +
                    "; prices must be zero or positive");
    }
  }
  if (negative > kMaxReported)
    ShowWarning(std::to_string(negative - kMaxReported) + " more negative prices");
  return CheckMagnitudes(prices, columns, file) && ok && negative == 0;
}

// Each unit of a data or observation file needs a name of its own (names are matched without
// regard to case): results, the tidy file and the unit maps of the model test name units; with
// average units no unit may be named like one of them ("AU", "GAU_...").
bool CheckUnitNames(const TDataset& set, const std::string& what, bool average_units) {
  bool ok = true;
  std::unordered_map<std::string, int32_t> first_row;
  std::set<std::string> reported;
  int found = 0;
  for (int32_t i = 1; i <= set.CaseNames.Count(); ++i) {
    const std::string& name = set.CaseNames[i - 1];
    std::string key = name;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto [at, added] = first_row.emplace(key, i);
    if (!added && reported.insert(key).second && ++found <= kMaxReported)
      ok = ShowWarning("The " + what + " names the unit " + name + " more than once (rows " +
                       std::to_string(at->second) + " and " + std::to_string(i) +
                       "); each unit needs a name of its own");
    if (average_units && (key == "au" || key.rfind("gau_", 0) == 0))
      ok = ShowWarning("The " + what + " has a unit named " + name +
                       ", a name of the average units (AU, GAU_...); rename it or turn the "
                       "average unit off");
  }
  if (found > kMaxReported)
    ShowWarning(std::to_string(found - kMaxReported) + " more unit names in the " + what +
                " are used more than once");
  return ok && found == 0;
}

}  // namespace

double SolverMemoryNeed(int32_t n_var, int32_t n_inp, int32_t units, bool cost, int32_t threads) {
  // A programme has a row per variable, the convexity row and, for cost, a row per input; the
  // simplex keeps a dense basis inverse and its factor (rows squared each) and the programme's
  // columns per thread; the run keeps a few copies of the data.
  const double rows = static_cast<double>(n_var) + (cost ? n_inp : 0) + 2;
  // (Measured: 3000 variables took 219 MB on one thread, about 3 doubles per rows squared.)
  const double per_thread = 3 * rows * rows * 8 + static_cast<double>(units) * rows * 8;
  return std::max(threads, 1) * per_thread + 6.0 * units * n_var * 8;
}

std::string MeasureLabel(MeasureType MT) {
  static const std::array<const char*, kMeasureCount> kLabels = {
      "E1",
      "E2",
      "E3",
      "E4",
      "E5",
      "EC",
      "EA",
      "EO",
      "Lambda",
      "Slack",
      "Scale elasticity at input efficient",
      "Scale elasticity at output efficient",
      "Scale elasticity as lnE2/lnE1",
      "G",
      "D",
      "ER",
      "ERA",
      "OM",
      "OA",
      "SBM",
      "SBM in",
      "SBM out",
      "EP"};
  return kLabels[Index(MT)];
}

std::string MeasureOptionName(MeasureType MT) {
  static const std::array<const char*, kMeasureCount> kNames = {
      "E1",   "E2",   "E3", "E4", "E5", "EC",  "EA", "EO", "LA",  "Slack", "Eps1",
      "Eps2", "Eps3", "G",  "D",  "ER", "ERA", "OM", "OA", "SBM", "SBM",   "SBM", "EP"};
  return kNames[Index(MT)];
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
      "Eps3 Scale elasticity as lnE2/lnE1",
      "G Hyperbolic graph efficiency",
      "D Directional distance",
      "ER Revenue efficiency",
      "ERA Revenue allocative efficiency",
      "OM Order-m efficiency",
      "OA Order-alpha efficiency",
      "SBM Slacks-based measure",
      "SBM in Input-oriented slacks-based measure",
      "SBM out Output-oriented slacks-based measure",
      "EP Profit inefficiency (Nerlovian)"};
  return kCaptions[Index(MT)];
}

bool Bootstrappable(MeasureType MT) {
  return MT != MeasureType::D && MT != MeasureType::ER && MT != MeasureType::ERA &&
         MT != MeasureType::SBM && !IsSbmCompanion(MT) && MT != MeasureType::EP;
}

std::string DirectionChoiceText(TDirectionChoice choice) {
  switch (choice) {
    case TDirectionChoice::kInputs:
      return "in";
    case TDirectionChoice::kOutputs:
      return "out";
    case TDirectionChoice::kBoth:
      return "both";
    case TDirectionChoice::kMean:
      return "mean";
    case TDirectionChoice::kFile:
      return "file";
  }
  return "";
}

// ---------------------------------------------------------------------------------------------
// TSolveModels

bool TSolveModels::AnyOfType(TStype s) const {
  for (int o = 0; o < kSorientCount; ++o)
    if (fInclude(s, static_cast<TSorient>(o))) return true;
  return false;
}

bool TSolveModels::AnyOfOrient(TSorient o) const {
  for (TStype s : kScaleOrder)
    if (fInclude(s, o)) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// TMeasure and TMeasures

TMeasure::TMeasure(MeasureType MT, const TDeaProgram& program, bool bootstrapped) : fMT(MT) {
  const TDataset& obs = *program.MainModel.Obs;
  // The per-iteration store is sized for the iterations the run makes, none without bootstrap
  // or for a measure that is not included.
  TBootParameters params = BootParams;
  params.Iterations = bootstrapped ? program.BootIterations : 0;
  InitSize(obs.m() - program.n_AU, program.n_AU, params, obs.CaseNames, program.Groups,
           program.GroupOf, program.MainModel.ModelName + " " + MeasureLabel(MT) + " Bootstrapped",
           MeasureLabel(MT) + " Boot");
  Descriptives = false;
  Adjust = !(MT == MeasureType::E4 || MT == MeasureType::E5 || MT == MeasureType::EA ||
             MT == MeasureType::Slack || MT == MeasureType::D || MT == MeasureType::ERA ||
             MT == MeasureType::EP);
  // The radial efficiencies may take their intervals on the distance scale 1/E.
  Reciprocal = params.IntervalScale == TIntervalScale::Reciprocal &&
               (MT == MeasureType::E1 || MT == MeasureType::E2 || MT == MeasureType::E3 ||
                MT == MeasureType::G);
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
  // Revenue efficiency splits into output technical and allocative efficiency.
  if (any({M::ERA})) {
    PutInclude(M::ER, true);
    PutInclude(M::E2, true);
  }
  // The slacks-based measure comes with its column oriented as the DGP is.
  if (any({M::SBM})) PutInclude(dgp.SRadial == outp ? M::SBMO : M::SBMI, true);
  // The additive slacks come from the model of the DGP itself.
  if (any({M::Slack})) PutInclude(dgp.SRadial == outp ? M::E2 : M::E1, true);
}

bool TMeasures::UsesOrientation(TSorient o) const {
  using M = MeasureType;
  if (o == inp)
    return GetInclude(M::E1) || GetInclude(M::Eps1) || (GetInclude(M::E3) && dgp_.SRadial == inp);
  if (o == outp)
    return GetInclude(M::E2) || GetInclude(M::Eps2) || (GetInclude(M::E3) && dgp_.SRadial == outp);
  return false;
}

void TMeasures::SetUpModels(TDeaProgram& program) {
  for (MeasureType MT : kAllMeasures)
    Measure[Index(MT)] = std::make_unique<TMeasure>(MT, program, Bootstrapped(MT));
  SetUpModelSet(program, *program.SolveModels);
}

void TMeasures::SetUpModelSet(const TDeaProgram& program, TSolveModels& models) const {
  using M = MeasureType;
  const TDataset& obs = *program.MainModel.Obs;
  const int32_t n_inp = program.MainModel.nn_inp;
  const TStype st = dgp_.SType;
  const TSorient radial = dgp_.SRadial;
  const int32_t threads = program.Run.ThreadCount();
  auto quantity = [&](TStype s, TSorient o) {
    models.Put(s, o, TSolveModel::Setup<TQuantityModel>(s, o, n_inp, obs, nullptr, false));
    models.Model(s, o)->SetThreads(threads);
  };
  auto cost_model = [&](TStype s) {
    models.Put(s, cost,
               TSolveModel::Setup<TCostModel>(s, cost, n_inp, obs, program.PriceSet.get(), false));
    models.Model(s, cost)->SetThreads(threads);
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
  if (GetInclude(M::G)) {
    models.Put(st, graph, TSolveModel::Setup<TGraphModel>(st, graph, n_inp, obs, nullptr, false));
    models.Model(st, graph)->SetThreads(threads);
  }
  if (GetInclude(M::D)) {
    auto model = TSolveModel::Setup<TDirectionalModel>(st, directional, n_inp, obs, nullptr, false);
    model->Direction.Assign(*program.DirectionSet);
    model->SetThreads(threads);
    models.Put(st, directional, std::move(model));
  }
  if (GetInclude(M::ER)) {
    auto model = TSolveModel::Setup<TRevenueModel>(st, revenue, n_inp, obs, nullptr, false);
    model->OutputPrices.Assign(*program.OutputPriceSet);
    model->SetThreads(threads);
    models.Put(st, revenue, std::move(model));
  }
  if (GetInclude(M::SBM)) {
    auto model = TSolveModel::Setup<TSbmModel>(st, sbm, n_inp, obs, nullptr, false);
    model->Oriented = radial;
    model->SetThreads(threads);
    models.Put(st, sbm, std::move(model));
  }
  if (GetInclude(M::EP)) {
    auto model = TSolveModel::Setup<TProfitModel>(st, profit, n_inp, obs, nullptr, false);
    model->Prices.Assign(*program.PriceSet);
    model->OutputPrices.Assign(*program.OutputPriceSet);
    model->SetThreads(threads);
    models.Put(st, profit, std::move(model));
  }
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
    if (models.AnyOfType(s)) {
      models.Put(s, add, TSolveModel::Setup<TParetoModel>(s, add, n_inp, obs, nullptr, false));
      models.Model(s, add)->SetThreads(threads);
    }
  }
}

void TMeasures::Calculate(int32_t iter, const TDeaProgram& program) {
  Calculate(iter, program, *program.SolveModels);
}

void TMeasures::Calculate(int32_t iter, const TDeaProgram& program, const TSolveModels& models) {
  using M = MeasureType;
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
      put(M::Eps1, i, e / RoundOffToZero(e - u, e, u));
    }
    if (GetInclude(M::Eps2)) {
      const TEfficiencyModel* x = model(vrs, outp);
      const double e = x->E.E1(i), u = x->Shadow.E(i, x->n_var() + 1);
      put(M::Eps2, i, RoundOffToZero(1 + u * e, 1, u * e));
    }
    // The partial frontiers belong to the observed data only.
    if (GetInclude(M::OM) && iter == 0)
      put(M::OM, i, program.PartialScores.OrderM[static_cast<size_t>(i - 1)].front());
    if (GetInclude(M::OA) && iter == 0)
      put(M::OA, i, program.PartialScores.OrderAlpha[static_cast<size_t>(i - 1)]);
    if (GetInclude(M::Eps3)) {
      put(M::Eps3, i,
          model(st, inp)->Efficient.E1(i) ? kNaN
                                          : std::log(value(M::E2, i)) / std::log(value(M::E1, i)));
    }
    if (GetInclude(M::G)) put(M::G, i, model(st, graph)->E.E1(i));
    if (GetInclude(M::D)) put(M::D, i, model(st, directional)->E.E1(i));
    if (GetInclude(M::ER)) put(M::ER, i, model(st, revenue)->E.E1(i));
    if (GetInclude(M::ERA)) put(M::ERA, i, value(M::ER, i) / value(M::E2, i));
    if (GetInclude(M::SBM)) {
      const auto* x = static_cast<const TSbmModel*>(model(st, sbm));
      put(M::SBM, i, x->E.E1(i));
      put(radial == outp ? M::SBMO : M::SBMI, i, x->EOriented.E1(i));
    }
    if (GetInclude(M::EP)) put(M::EP, i, model(st, profit)->E.E1(i));
  }
}

TDataset TMeasures::MeasureTable(const TDeaProgram& program) const {
  const TDataset& obs = *program.MainModel.Obs;
  std::vector<MeasureType> included;
  for (MeasureType MT : kAllMeasures)
    if (GetInclude(MT)) included.push_back(MT);
  TDataset table(obs.m(), static_cast<int32_t>(included.size()));
  table.CaseNames = obs.CaseNames;
  for (size_t k = 0; k < included.size(); ++k) {
    table.VarNames.Add(MeasureLabel(included[k]));
    for (int32_t i = 1; i <= obs.m(); ++i)
      table.SetE(i, static_cast<int32_t>(k) + 1, Measure[Index(included[k])]->GetValue(0, i));
  }
  return table;
}

std::vector<std::pair<std::string, TDataset>> TMeasures::BootTables(
    const TDeaProgram& program) const {
  std::vector<std::pair<std::string, TDataset>> tables;
  const int32_t rows = program.MainModel.Obs->m();
  for (MeasureType MT : kAllMeasures) {
    if (!Bootstrapped(MT)) continue;
    const TMeasure& report = *Measure[Index(MT)];
    TDataset table(rows, report.n());
    table.VarNames = report.VarNames;
    table.CaseNames = report.CaseNames;
    table.CaseNames.resize(static_cast<size_t>(rows));
    for (int32_t i = 1; i <= rows; ++i)
      for (int32_t j = 1; j <= report.n(); ++j) table.SetE(i, j, report.E(i, j));
    tables.emplace_back(MeasureLabel(MT), std::move(table));
  }
  return tables;
}

std::string TMeasures::SummaryFileName(const TModelFrame& frame) const {
  return frame.ModelName + " Summary " + StypeString(dgp_.SType) + " " +
         SorientString(dgp_.SRadial) + " results.csv";
}

std::string TMeasures::WriteReports(const TDeaProgram& program) {
  const TModelFrame& frame = program.MainModel;
  const TDataset& obs = *frame.Obs;
  const std::string file_name = SummaryFileName(frame);
  // The fixed columns, then a column for each later measure included.
  std::vector<MeasureType> columns(kAllMeasures.begin(),
                                   kAllMeasures.begin() + kFixedSummaryColumns);
  for (size_t k = kFixedSummaryColumns; k < kAllMeasures.size(); ++k)
    if (GetInclude(kAllMeasures[k])) columns.push_back(kAllMeasures[k]);
  TDataset summary(obs.m(), static_cast<int32_t>(columns.size()));
  summary.Name.clear();
  for (MeasureType MT : columns) summary.VarNames.Add(MeasureLabel(MT));
  summary.Groups = program.Groups;
  summary.GroupOf = program.GroupOf;
  summary.CaseNames = obs.CaseNames;
  summary.mNet = obs.mNet;
  for (size_t c = 0; c < columns.size(); ++c) {
    const MeasureType MT = columns[c];
    if (!GetInclude(MT)) continue;
    for (int32_t i = 1; i <= obs.m(); ++i)
      summary.SetE(i, static_cast<int32_t>(c) + 1, Measure[Index(MT)]->GetValue(0, i));
  }
  // The writer leaves no partial summary behind: the file appears whole or not at all.
  TTextWriter out(file_name);
  out.WriteLine(file_name);
  frame.WriteDGP(out);
  summary.AppendCSV(out);
  out.WriteLine();
  // After a bootstrap cancelled before any iteration completed there is nothing to report.
  if (program.Settings.Bootstrap && program.BootCompleted > 0) {
    for (MeasureType MT : kAllMeasures) {
      if (!Bootstrapped(MT)) continue;
      // The statistics over the units run side by side on the run's threads.
      Measure[Index(MT)]->Threads = program.Run.Threads;
      Measure[Index(MT)]->Append(out);
    }
  }
  out.Close();
  return file_name;
}

// ---------------------------------------------------------------------------------------------
// TDeaProgram: files and preparation

void TDeaProgram::Status(const std::string& text) const { UserPort().ShowStatus(text); }

std::vector<std::string> TDeaProgram::InputFiles() const {
  return {MainModel.DataFileName(), obs_file_, price_file_, output_price_file_, direction_file_};
}

std::vector<std::string> TDeaProgram::PlannedOutputs() const {
  std::vector<std::string> files;
  const std::string& model = MainModel.ModelName;
  for (TStype s : kScaleOrder) {
    if (!SolveModels->AnyOfType(s)) continue;
    if (Settings.ReportReference) files.push_back(TSolveModel::ResultsFileName(model, s, add));
    for (TSorient o : kSolveOrder)
      if (SolveModels->fInclude(s, o)) files.push_back(TSolveModel::ResultsFileName(model, s, o));
  }
  if (Settings.Bootstrap)
    for (const std::string& file : BootFront->FileNames()) files.push_back(file);
  files.push_back(Measures->SummaryFileName(MainModel));
  if (Measures->GetInclude(MeasureType::OM)) files.push_back(OutlierFileName());
  if (Settings.SecondStage != TSecondStage::kNone) files.push_back(SecondStageFileName());
  if (Settings.Bootstrap && BootParams.FullReport) {
    for (MeasureType MT : kAllMeasures)
      if (Measures->Bootstrapped(MT))
        for (const std::string& file : Measures->Measure[Index(MT)]->FullFileNames())
          files.push_back(file);
  }
  if (!Settings.TidyFile.empty()) files.push_back(Settings.TidyFile);
  files.push_back(RunRecordFileName());
  files.push_back(ChecksumFileName());
  return files;
}

std::unique_ptr<TOutputSession> TDeaProgram::OwnOutputs(const std::vector<std::string>& outputs,
                                                        const std::string& action) const {
  Status("Checking the files to write.");
  return std::make_unique<TOutputSession>(InputFiles(), outputs,
                                          TOutputOptions{"effscope " + action, WaitForOutputs});
}

// Reads a file that goes with the data (observations, prices, directions). The old one is
// dropped first, so that a file that cannot be read leaves none behind.
static void OpenSideFile(const std::string& path, std::unique_ptr<TDataset>& set,
                         std::string& name) {
  set.reset();
  name.clear();
  auto read = std::make_unique<TDataset>();
  read->ReadData(path);
  set = std::move(read);
  name = path;
}

void TDeaProgram::OpenObservationFile(const std::string& path) {
  OpenSideFile(path, ObsFileSet, obs_file_);
}

void TDeaProgram::OpenPriceFile(const std::string& path) {
  OpenSideFile(path, PriceFileSet, price_file_);
}

void TDeaProgram::OpenOutputPriceFile(const std::string& path) {
  OpenSideFile(path, OutputPriceFileSet, output_price_file_);
}

void TDeaProgram::OpenDirectionFile(const std::string& path) {
  OpenSideFile(path, DirectionFileSet, direction_file_);
}

void TDeaProgram::InitialiseGlobals() {
  SolveModels = std::make_unique<TSolveModels>();
  UnitsWithoutValue = 0;
  // The second stage regresses the reciprocal of the DGP's radial score.
  TMeasureSet include = Settings.Include;
  if (Settings.SecondStage != TSecondStage::kNone)
    include.insert(MainModel.DGP().SRadial == outp ? MeasureType::E2 : MeasureType::E1);
  Measures = std::make_unique<TMeasures>(include, MainModel.DGP());
  EnvSet = TDataset();
  PartialScores = TPartialScores();
  PartialOrders.clear();
  SecondStageResult = TDataset();
  SecondStageProblem.clear();
  Status("Checking data sets.");
  Groups.clear();
  GroupOf.ReDim(0, 0);
  AverageUnit = Settings.AverageUnit;
  BootIterations = 0;
  BootCompleted = 0;
  BootCancelled = false;
  if (Settings.Bootstrap) {
    BootIterations = BootParams.Iterations;
    BootFront = std::make_unique<TBootFront>(BootParams);
  }
}

void TDeaProgram::FreeGlobals() {
  PriceSet.reset();
  OutputPriceSet.reset();
  DirectionSet.reset();
  BootFront.reset();
  SolveModels.reset();
  Measures.reset();
}

std::unique_ptr<TDataset> TDeaProgram::MakeObservationSet(const TDataset& observations,
                                                          const std::vector<int32_t>& prepared,
                                                          TModelFrame& frame) const {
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
  return obs;
}

bool TDeaProgram::CheckRunQuantities(const TModelFrame& frame, const std::vector<int32_t>& inputs,
                                     const std::vector<int32_t>& outputs) const {
  const TDataset& observations = *ObsFileSet;
  // Without an observation file (or without a data file) the observations are the data the
  // frontier is formed from.
  const bool observations_are_data = obs_file_.empty() || !frame.HasDataFile();
  bool ok = CheckQuantities(
      observations, inputs, outputs,
      obs_file_.empty() ? "data file " + frame.DataFileName() : "observation file " + obs_file_,
      observations_are_data);
  if (!observations_are_data) {
    auto in_data = [&](const std::vector<int32_t>& columns) {
      std::vector<int32_t> mapped;
      for (int32_t column : columns)
        mapped.push_back(frame.RefSet->VarNames.IndexOf(observations.VarNames[column - 1]) + 1);
      return mapped;
    };
    ok = CheckQuantities(*frame.RefSet, in_data(inputs), in_data(outputs),
                         "data file " + frame.DataFileName(), true) &&
         ok;
  }
  return ok;
}

bool TDeaProgram::PrepareDataSets() {
  using M = MeasureType;
  bool ok = true;
  TModelFrame& frame = MainModel;
  // 1. Observations: the observation file as read, or a fresh copy of the data file.
  if (obs_file_.empty())
    ObsFileSet =
        std::make_unique<TDataset>(frame.RefSet ? TDataset::CopyCreate(*frame.RefSet) : TDataset());
  const TDataset& observations = *ObsFileSet;
  const int32_t n = observations.n();
  // Units and unambiguous names in every file the run reads.
  if (!frame.HasDataFile() && obs_file_.empty()) ok = ShowWarning("No data file is open");
  if (frame.HasDataFile()) ok = CheckDataFile(*frame.RefSet, "data file " + frame.DataFileName());
  if (!obs_file_.empty()) ok = CheckDataFile(observations, "observation file " + obs_file_) && ok;
  // Units named once; the average units join the observations.
  if (frame.HasDataFile())
    ok = CheckUnitNames(*frame.RefSet, "data file " + frame.DataFileName(),
                        AverageUnit && obs_file_.empty()) &&
         ok;
  if (!obs_file_.empty())
    ok = CheckUnitNames(observations, "observation file " + obs_file_, AverageUnit) && ok;
  // 2.-5. Roles. The variable rows belong to the data file's columns; an observation file's
  // columns are matched to them by name.
  frame.FixedVars.ReDim(n, 1);
  frame.nn_inp = 0;
  GroupBy = false;
  std::vector<int32_t> inputs, outputs, environment;
  bool unmatched = false;
  for (size_t r = 0; r < frame.VarArray.size(); ++r) {
    const TVariables& row = frame.VarArray[r];
    if (row.Role == TRole::Excluded && !row.GroupBy) continue;
    int32_t i = static_cast<int32_t>(r) + 1;
    if (!obs_file_.empty()) {
      i = observations.VarNames.IndexOf(row.Name) + 1;
      if (i == 0) {
        ok = ShowWarning("Observation file does not contain variable heading " + row.Name);
        unmatched = true;
        continue;
      }
    }
    if (i > n) continue;
    if (row.GroupBy) {
      GroupVar = i;
      GroupBy = true;
    }
    if (row.Fixed) frame.FixedVars.SetE1(i, 1);
    if (row.Role == TRole::Input) inputs.push_back(i);
    if (row.Role == TRole::Output) outputs.push_back(i);
    if (row.Role == TRole::Environment) environment.push_back(i);
  }
  frame.nn_inp = static_cast<int32_t>(inputs.size());
  const int32_t n_out = static_cast<int32_t>(outputs.size());
  if (Settings.SecondStage != TSecondStage::kNone && environment.empty() && !unmatched)
    ok = ShowWarning(
        "The second stage needs at least one environmental variable (role Environment)");
  if (Settings.SecondStage == TSecondStage::kSW2 && !obs_file_.empty())
    ok = ShowWarning(
        "The second stage's algorithm 2 (sw2) re-estimates the frontier from the units "
        "themselves: it needs the units of the data file, not an observation file");
  ok = PrepareEnvironment(environment) && ok;
  // 6. Roles present.
  // (A variable missing from the observation file was reported already.)
  if (n_out == 0 && !unmatched) ok = ShowWarning("No outputs");
  if (frame.nn_inp == 0 && !unmatched) ok = ShowWarning("No inputs");
  // A radial model needs something to scale: not every input (output) may be fixed.
  auto all_fixed = [&](const std::vector<int32_t>& columns) {
    return !columns.empty() && std::all_of(columns.begin(), columns.end(),
                                           [&](int32_t c) { return frame.FixedVars.E1(c) == 1; });
  };
  if (Measures->UsesOrientation(inp) && all_fixed(inputs))
    ok = ShowWarning(
        "Every input is fixed: nothing is left to scale radially in the input-saving "
        "models");
  if (Measures->UsesOrientation(outp) && all_fixed(outputs))
    ok = ShowWarning(
        "Every output is fixed: nothing is left to scale radially in the "
        "output-increasing models");
  // 7. Groups.
  if (GroupBy) ListGroups();
  // 8. Prices.
  const bool cost_measures = Measures->GetInclude(M::EC) || Measures->GetInclude(M::EO);
  const bool profit_measure = Measures->GetInclude(M::EP);
  if (ok && cost_measures && !PriceFileSet) {
    ok = ShowWarning(
        "Cost, allocative and overall efficiency (EC, EA, EO) need an input price file");
  }
  if (ok && profit_measure && !PriceFileSet)
    ok = ShowWarning("Profit efficiency (EP) needs an input price file");
  if (ok && (cost_measures || profit_measure) && PriceFileSet) {
    if (PriceFileSet->m() != observations.m()) {
      ok = ShowWarning("Input price file does not have same number of cases as observation file");
    } else {
      for (int32_t column : inputs) {
        const std::string& name = observations.VarNames[column - 1];
        if (PriceFileSet->VarNames.IndexOf(name) < 0)
          ok = ShowWarning("Input price file does not contain input variable heading " + name);
      }
      if (ok) ok = CheckPrices(*PriceFileSet, observations, inputs);
    }
  }
  // Output prices, with the same layout and checks as the input prices.
  const bool revenue_measures = Measures->GetInclude(M::ER);
  if (ok && revenue_measures && !OutputPriceFileSet)
    ok = ShowWarning("Revenue efficiency (ER, ERA) needs an output price file");
  if (ok && profit_measure && !OutputPriceFileSet)
    ok = ShowWarning("Profit efficiency (EP) needs an output price file");
  if (ok && (revenue_measures || profit_measure) && OutputPriceFileSet) {
    if (OutputPriceFileSet->m() != observations.m()) {
      ok = ShowWarning("Output price file does not have same number of cases as observation file");
    } else {
      for (int32_t column : outputs) {
        const std::string& name = observations.VarNames[column - 1];
        if (OutputPriceFileSet->VarNames.IndexOf(name) < 0)
          ok = ShowWarning("Output price file does not contain output variable heading " + name);
      }
      if (ok) ok = CheckPrices(*OutputPriceFileSet, observations, outputs, "output");
    }
  }
  if (ok && Measures->GetInclude(M::D) && Settings.Direction == TDirectionChoice::kFile &&
      !DirectionFileSet)
    ok = ShowWarning("The directional distance (D) with the direction file needs a direction file");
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
  // Quantities: none negative, and none zero for every unit of the data the frontier is
  // formed from (checked whatever else failed, so that every problem of the data is named at
  // once; a column the data file lacks is left out here).
  ok = CheckRunQuantities(frame, inputs, outputs) && ok;
  // Magnitudes the solver's scaled programmes take without overflow.
  if (ok)
    ok = CheckMagnitudes(observations, prepared,
                         obs_file_.empty() ? "data file" : "observation file");
  if (ok && frame.HasDataFile() && !obs_file_.empty()) {
    std::vector<int32_t> ref_columns;
    for (int32_t column : prepared)
      ref_columns.push_back(frame.RefSet->VarNames.IndexOf(observations.VarNames[column - 1]) + 1);
    ok = CheckMagnitudes(*frame.RefSet, ref_columns, "data file");
  }
  // The solver's work space must fit into memory: refuse at once rather than page for hours.
  if (ok) {
    const int32_t n_var = static_cast<int32_t>(prepared.size());
    const double need =
        SolverMemoryNeed(n_var, static_cast<int32_t>(inputs.size()),
                         observations.m() + (frame.HasDataFile() ? frame.RefSet->m() : 0),
                         cost_measures, Run.ThreadCount());
    const double have =
        static_cast<double>(AvailableMemory ? AvailableMemory() : SystemAvailableMemory());
    auto gb = [](double bytes) { return FloatText(std::round(bytes / 1e8) / 10, '.') + " GB"; };
    if (have > 0 && need > have) {
      ok =
          ShowWarning("The solver would need about " + gb(need) + " of memory for " +
                      std::to_string(n_var) + " variables on " + std::to_string(Run.ThreadCount()) +
                      " thread(s) (its work space grows with the square of the number of "
                      "variables), but this machine has " +
                      gb(have) + " available");
    } else if (need > kLargeRunBytes) {
      // It fits, but each programme is large: say so before the long quiet solve begins.
      ShowWarning("Large programmes: " + std::to_string(n_var) + " variables need about " +
                  gb(need) +
                  " of memory, and each unit's solve grows with the cube of the "
                  "number of variables; this run may take a long time");
    }
  }
  if (!ok) return false;
  // 10. The observation set: inputs, outputs, then the average units.
  if (GroupBy) AssignGroups();
  n_AU = AverageUnit ? static_cast<int32_t>(Groups.size()) + 1 : 0;
  const int32_t columns = static_cast<int32_t>(prepared.size());
  auto obs = MakeObservationSet(observations, prepared, frame);
  // 11. Prices in the order of the inputs.
  PriceSet.reset();
  if ((cost_measures || profit_measure) && PriceFileSet) {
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
  // A unit whose inputs cost nothing at its prices has no cost efficiency (0 / 0): its EC, EA
  // and EO are left missing and the user is told which units.
  zero_cost_units_.clear();
  if (PriceSet && cost_measures) {
    for (int32_t i = 1; i <= obs->m() && i <= PriceSet->m(); ++i) {
      double observed_cost = 0;
      for (int32_t t = 1; t <= frame.nn_inp; ++t) observed_cost += PriceSet->E(i, t) * obs->E(i, t);
      if (observed_cost == 0) zero_cost_units_.push_back(i);
    }
    const size_t reported = kMaxReported;
    for (size_t k = 0; k < zero_cost_units_.size() && k < reported; ++k)
      ShowWarning("Unit " + obs->CaseNames[zero_cost_units_[k] - 1] +
                  " has zero cost at its input prices: its EC, EA and EO are left empty");
    if (zero_cost_units_.size() > reported)
      ShowWarning(std::to_string(zero_cost_units_.size() - reported) +
                  " more units have zero cost at their input prices: their EC, EA and EO are "
                  "left empty");
  }
  // Output prices in the order of the outputs, and the units that earn nothing at them.
  OutputPriceSet.reset();
  zero_revenue_units_.clear();
  if ((revenue_measures || profit_measure) && OutputPriceFileSet) {
    const TDataset& prices = *OutputPriceFileSet;
    const int32_t n_out_prepared = columns - frame.nn_inp;
    auto price_set = std::make_unique<TDataset>(prices.m() + n_AU, n_out_prepared);
    price_set->mNet = prices.m();
    price_set->Name = prices.Name;
    price_set->CaseNames = prices.CaseNames;
    price_set->Groups = Groups;
    price_set->GroupOf = GroupOf;
    for (int32_t t = 1; t <= n_out_prepared; ++t) {
      const std::string& name = obs->VarNames[frame.nn_inp + t - 1];
      const int32_t column = prices.VarNames.IndexOf(name) + 1;
      price_set->VarNames.Add(name);
      for (int32_t i = 1; i <= prices.m(); ++i) price_set->SetE(i, t, prices.E(i, column));
    }
    if (AverageUnit) {
      price_set->AddAU(prices.m() + 1);
      price_set->AddGroupAU(prices.m() + 2);
    }
    for (int32_t i = 1; i <= obs->m() && i <= price_set->m(); ++i) {
      double observed_revenue = 0;
      for (int32_t t = 1; t <= n_out_prepared; ++t)
        observed_revenue += price_set->E(i, t) * obs->E(i, frame.nn_inp + t);
      if (observed_revenue == 0 && revenue_measures) zero_revenue_units_.push_back(i);
    }
    OutputPriceSet = std::move(price_set);
  }
  DirectionSet.reset();
  if (Measures->GetInclude(M::D) && !PrepareDirections(*obs, frame)) return false;
  if (Measures->GetInclude(M::SBM)) WarnZeroSbmOutputs(*obs, frame);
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
  if (profit_measure && !CheckProfitBounded(*obs, frame.Ref ? *frame.Ref : *obs, frame))
    return false;
  frame.Obs = std::move(obs);
  return true;
}

bool TDeaProgram::CheckProfitBounded(const TDataset& obs, const TDataset& ref,
                                     const TModelFrame& frame) const {
  const TStype st = frame.DGP().SType;
  if (st != crs && st != ndrs) return true;
  const int32_t n_inp = frame.nn_inp, columns = obs.n();
  auto fixed = [&](int32_t v) { return frame.FixedVarsOrdered.E1(v) == 1; };
  // The quantities are non-negative (checked before), so a direction of the technology with a
  // positive profit exists exactly when a single unit that uses none of the fixed inputs makes a
  // profit over the other variables: the technology holds every multiple of it.
  for (int32_t o = 1; o <= obs.m(); ++o) {
    for (int32_t r = 1; r <= ref.m(); ++r) {
      bool free_of_fixed = true;
      long double profit = 0, size = 0;
      for (int32_t v = 1; v <= columns; ++v) {
        if (fixed(v)) {
          if (v <= n_inp && ref.E(r, v) != 0) free_of_fixed = false;
          continue;
        }
        const long double term =
            v <= n_inp ? -static_cast<long double>(PriceSet->E(o, v)) * ref.E(r, v)
                       : static_cast<long double>(OutputPriceSet->E(o, v - n_inp)) * ref.E(r, v);
        profit += term;
        size += std::fabs(term);
      }
      // Only a profit clear of the sum's rounding refuses the run here. A profit of zero within
      // rounding is left to the solver, whose unbounded verdict is certified on its own and
      // leaves just that unit without a value.
      if (!free_of_fixed || !(profit > 1e-15L * size)) continue;
      ShowWarning("Profit efficiency (EP) under " + StypeString(st) + " has no maximum: unit " +
                  ref.CaseNames[r - 1] + " makes a positive profit (" +
                  FloatText(static_cast<double>(profit), '.') + ") at the prices of unit " +
                  obs.CaseNames[o - 1] + " in the input price file " + price_file_ +
                  " and the output price file " + output_price_file_ + ", and under " +
                  StypeString(st) +
                  " it can be scaled up without bound. Use vrs, nirs or fdh, or check the prices");
      return false;
    }
  }
  return true;
}

bool TDeaProgram::PrepareDirections(const TDataset& obs, const TModelFrame& frame) {
  const int32_t rows = obs.m(), columns = obs.n(), n_inp = frame.nn_inp;
  auto fixed = [&](int32_t v) { return frame.FixedVarsOrdered.E1(v) == 1; };
  auto directions = std::make_unique<TDataset>(rows, columns);
  directions->VarNames = obs.VarNames;
  directions->CaseNames = obs.CaseNames;
  directions->mNet = obs.mNet;
  directions->Groups = Groups;
  directions->GroupOf = GroupOf;
  const TDirectionChoice choice = Settings.Direction;
  if (choice == TDirectionChoice::kFile) {
    // The file gives one row for every unit, or a row per unit matched by name; a column per
    // variable that is not fixed, matched by name.
    const TDataset& file = *DirectionFileSet;
    const std::string what = "direction file " + direction_file_;
    bool ok = CheckDataFile(file, what);
    std::vector<int32_t> file_column(static_cast<size_t>(columns) + 1, 0);
    for (int32_t v = 1; v <= columns; ++v) {
      if (fixed(v)) continue;
      file_column[v] = file.VarNames.IndexOf(obs.VarNames[v - 1]) + 1;
      if (file_column[v] == 0)
        ok = ShowWarning("The " + what + " does not contain variable heading " +
                         obs.VarNames[v - 1]);
    }
    if (!ok) return false;
    int reported = 0;
    auto problem = [&](const std::string& text) {
      ok = false;
      if (++reported <= kMaxReported) ShowWarning(text);
    };
    for (int32_t i = 1; i <= obs.mNet; ++i) {
      const std::string& unit = obs.CaseNames[i - 1];
      const int32_t row = file.m() == 1 ? 1 : file.CaseNames.IndexOf(unit) + 1;
      if (row == 0) {
        problem("The " + what + " has no row for unit " + unit +
                " (a direction file holds one row for every unit, or one row per unit named "
                "like it)");
        continue;
      }
      bool any = false;
      for (int32_t v = 1; v <= columns; ++v) {
        if (fixed(v)) continue;
        const double g = file.E(row, file_column[v]);
        if (!(g >= 0) || !std::isfinite(g))
          problem("The " + what + " gives unit " + file.CaseNames[row - 1] + " the direction " +
                  FloatText(g, '.') + " for variable " + obs.VarNames[v - 1] +
                  "; directions must be zero or positive");
        directions->SetE(i, v, g);
        any = any || g > 0;
      }
      if (!any)
        problem("The " + what + " gives unit " + file.CaseNames[row - 1] +
                " a direction of zeros on every variable that is not fixed");
    }
    if (reported > kMaxReported)
      ShowWarning(std::to_string(reported - kMaxReported) + " more problems in the " + what);
    if (!ok) return false;
    if (AverageUnit) {
      directions->AddAU(obs.mNet + 1);
      directions->AddGroupAU(obs.mNet + 2);
    }
  } else {
    std::vector<double> mean(static_cast<size_t>(columns) + 1, 0.0);
    for (int32_t v = 1; v <= columns; ++v) {
      long double sum = 0;
      for (int32_t i = 1; i <= obs.mNet; ++i) sum += obs.E(i, v);
      mean[v] = obs.mNet > 0 ? static_cast<double>(sum / obs.mNet) : 0.0;
    }
    std::vector<std::string> zero;
    for (int32_t i = 1; i <= rows; ++i) {
      bool any = false;
      for (int32_t v = 1; v <= columns; ++v) {
        const bool input = v <= n_inp;
        double g = 0;
        if (fixed(v))
          g = 0;
        else if (choice == TDirectionChoice::kMean)
          g = mean[v];
        else if (choice == TDirectionChoice::kBoth ||
                 (choice == TDirectionChoice::kInputs) == input)
          g = obs.E(i, v);
        directions->SetE(i, v, g);
        any = any || g > 0;
      }
      if (!any) zero.push_back(obs.CaseNames[i - 1]);
    }
    // Such a unit has no distance along its direction: the solver leaves it without a value.
    for (size_t k = 0; k < zero.size() && k < static_cast<size_t>(kMaxReported); ++k)
      ShowWarning("Unit " + zero[k] + " has a direction of zeros (direction " +
                  DirectionChoiceText(choice) + "): its D is left empty");
    if (zero.size() > static_cast<size_t>(kMaxReported))
      ShowWarning(std::to_string(zero.size() - kMaxReported) +
                  " more units have a direction of zeros: their D is left empty");
  }
  DirectionSet = std::move(directions);
  return true;
}

void TDeaProgram::ListGroups() {
  Groups.clear();
  for (int32_t i = 1; i <= ObsFileSet->m(); ++i) {
    const std::string label = FloatText(std::trunc(ObsFileSet->E(i, GroupVar)), '.');
    auto at = std::lower_bound(
        Groups.begin(), Groups.end(), label,
        [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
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
  const TRunPortScope port(Run);
  TMaskedFloatingPoint masked;
  files_written_.clear();
  last_was_test_ = false;
  struct TFreeGlobals {
    TDeaProgram& program;
    ~TFreeGlobals() { program.FreeGlobals(); }
  } free_globals{*this};
  InitialiseGlobals();
  ChecksFailedHere = !PrepareDataSets() || (Settings.Bootstrap && !CheckBootstrap());
  if (!Cluster->AllTrue(!ChecksFailedHere)) {
    Status("Finished running");
    return TRunOutcome::kChecksFailed;
  }
  Measures->SetUpModels(*this);
  // The other ranks of a job only run their share of the bootstrap's iterations.
  if (!Cluster->Root()) {
    if (Settings.Bootstrap) RunBootstrap();
    return BootCancelled ? TRunOutcome::kCancelled : TRunOutcome::kFinished;
  }
  // Every file of the run is named, checked and locked before the first is written.
  const std::unique_ptr<TOutputSession> outputs = OwnOutputs(PlannedOutputs(), "run");
  tidy_.Clear();
  tidy_.SetGroups(*MainModel.Obs);
  SolveAll();
  ComputePartialFrontiers();
  Measures->Calculate(0, *this);
  if (Settings.Bootstrap) RunBootstrap();
  UserPort().ShowProgress(false);
  files_written_.push_back(Measures->WriteReports(*this));
  if (Measures->GetInclude(MeasureType::OM)) files_written_.push_back(WriteOutlierFile());
  // The second stage follows a completed bootstrap of the measures (or none).
  if (Settings.SecondStage != TSecondStage::kNone && !BootCancelled) {
    RunSecondStage();
    UserPort().ShowProgress(false);
  }
  // The units whose bootstrap lacks values in some iterations are named.
  if (Settings.Bootstrap && BootCompleted > 0) {
    std::vector<std::pair<std::string, const TBootReport*>> reports;
    for (MeasureType MT : kAllMeasures)
      if (Measures->Bootstrapped(MT))
        reports.emplace_back(MeasureOptionName(MT), Measures->Measure[Index(MT)].get());
    WarnBootGaps(reports);
  }
  for (const std::string& file : Measures->WriteFullReports(*this)) files_written_.push_back(file);
  if (tidy_.Wanted(Settings.TidyFile)) {
    tidy_.Add("Summary", "", Measures->MeasureTable(*this));
    if (Settings.Bootstrap && BootCompleted > 0) {
      for (const auto& [label, table] : Measures->BootTables(*this))
        tidy_.Add("Bootstrap", label, table);
      std::vector<std::pair<std::string, double>> bandwidths;
      if (BootFront && BootParams.Homogenous)
        bandwidths.emplace_back("", BootFront->SmootherBandwidth());
      AddBootstrapSettings(tidy_, BootParams, bandwidths);
    }
    if (SecondStageResult.m() > 0)
      tidy_.Add("Second stage " + SecondStageName(Settings.SecondStage), "", SecondStageResult);
    if (!Settings.TidyFile.empty()) files_written_.push_back(tidy_.Write(Settings.TidyFile));
  }
  // The record last, then the digests of every file: a folder holding the files of one whole run
  // passes `sha256sum -c`.
  files_written_.push_back(WriteRunRecord());
  files_written_.push_back(outputs->WriteChecksums(ChecksumFileName()));
  Status("Finished running");
  return BootCancelled ? TRunOutcome::kCancelled : TRunOutcome::kFinished;
}

// The slacks-based measure divides each output slack by the unit's own output: a unit with a zero
// output that is not fixed has no SBM (nor SBM out) and is named with the output. Its SBM in is
// still defined, so the run goes on (the unit is counted as one without a value).
void TDeaProgram::WarnZeroSbmOutputs(const TDataset& obs, const TModelFrame& frame) const {
  const bool oriented_too = frame.DGP().SRadial == outp;
  int32_t found = 0;
  for (int32_t i = 1; i <= obs.m(); ++i) {
    for (int32_t v = frame.nn_inp + 1; v <= obs.n(); ++v) {
      if (frame.FixedVarsOrdered.E1(v) == 1 || obs.E(i, v) != 0) continue;
      if (++found <= kMaxReported)
        ShowWarning("Unit " + obs.CaseNames[static_cast<size_t>(i - 1)] + " has a zero " +
                    obs.VarNames[static_cast<size_t>(v - 1)] +
                    " (output): the slacks-based measure divides by it, so its SBM" +
                    (oriented_too ? " and SBM out are" : " is") + " left empty");
      break;
    }
  }
  if (found > kMaxReported)
    ShowWarning(std::to_string(found - kMaxReported) +
                " more units have a zero output: their SBM is left empty");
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

void TDeaProgram::WarnProfitWithoutValue(const TProfitModel& x) {
  int zero = 0, unbounded = 0;
  for (int32_t i = 1; i <= x.UnitStatus.m(); ++i) {
    const int32_t status = x.UnitStatus.E(i, 1);
    const std::string& unit = x.CaseNames[static_cast<size_t>(i - 1)];
    if (status == EFFSOLVE_UNIT_SOLVED && std::isnan(x.E.E1(i))) {
      if (++zero <= kMaxReported)
        ShowWarning("Unit " + unit +
                    " has zero value p.y + w.x at its prices (nothing priced is used or made): "
                    "its EP is left empty");
    } else if (status == EFFSOLVE_UNIT_UNBOUNDED) {
      if (++unbounded <= kMaxReported)
        ShowWarning("Unit " + unit + ": its profit under " + x.Stype() +
                    " has no maximum (a direction of the technology makes a profit at its "
                    "prices): its EP is left empty");
    }
  }
  if (zero > kMaxReported)
    ShowWarning(std::to_string(zero - kMaxReported) +
                " more units have zero value at their prices: their EP is left empty");
  if (unbounded > kMaxReported)
    ShowWarning(std::to_string(unbounded - kMaxReported) +
                " more units have no maximum profit: their EP is left empty");
  UnitsWithoutValue += zero + unbounded;
}

void TDeaProgram::SolveAll() {
  const TModelFrame& frame = MainModel;
  const TDataset& start = frame.Ref ? *frame.Ref : *frame.Obs;
  TDataset R = TDataset::CopyCreate(start);
  bool screened = false;
  TStype last_screened = fdh;
  for (TStype s : kScaleOrder) {
    if (!SolveModels->AnyOfType(s)) continue;
    const std::string s_text = StypeString(s);
    Status("Running additive model  " + s_text);
    // Each scale type is screened from the efficient set of the last one when its technology
    // lies within this one's; otherwise (nirs then ndrs) from the reference data again.
    if (screened && !TechnologyWithin(last_screened, s)) R = TDataset::CopyCreate(start);
    screened = true;
    last_screened = s;
    auto& pareto = static_cast<TParetoModel&>(*SolveModels->Model(s, add));
    pareto.Obs_Data.Assign(R);
    pareto.CaseNames = R.CaseNames;
    SolverCode = pareto.Solve();
    R = pareto.ParetoSet();
    if (Settings.ReportReference)
      files_written_.push_back(pareto.WriteResults(frame.ModelName, true));
    Status(ScreeningStatusText(pareto));
    for (TSorient o : kSolveOrder) {
      if (!SolveModels->fInclude(s, o)) continue;
      auto& x = static_cast<TEfficiencyModel&>(*SolveModels->Model(s, o));
      const bool radial_or_cost = o == inp || o == outp || o == cost;
      const bool with_slacks = radial_or_cost || o == sbm;
      if (o == cost)
        static_cast<TCostModel&>(x).ReportSolx = Settings.ReportSolx;
      else if (o == revenue)
        static_cast<TRevenueModel&>(x).ReportSoly = Settings.ReportSolx;
      else if (o == profit)
        static_cast<TProfitModel&>(x).ReportPlan = Settings.ReportSolx;
      else if (radial_or_cost)
        static_cast<TQuantityModel&>(x).ReportAdjusted = Settings.ReportAdjusted;
      x.Original_Ref_Data.Assign(R);
      x.RefCaseNames = R.CaseNames;
      // The graph measure has no weights, slacks or duals; the directional distance and revenue
      // have weights only, the slacks-based measure weights and slacks (with their targets).
      x.ReportSlacks = with_slacks && Settings.ReportSlacks;
      x.ReportShadow = radial_or_cost && Settings.ReportShadow;
      x.ReportTorgersen = radial_or_cost && Settings.ReportTorgersen;
      x.ReportSuper = radial_or_cost && Settings.ReportSuper;
      x.ReportLambda = o != graph && Settings.ReportLambda;
      x.fixed = frame.FixedVarsOrdered;
      x.Ref_Data.Assign(R);
      // A bootstrap starts its programmes from the bases of these optima.
      x.KeepOptimumUnits = Settings.Bootstrap;
      SolverCode = x.Solve();
      // Zero observed cost: the cost efficiency is undefined, whatever the solver made of it.
      if (o == cost)
        for (int32_t i : zero_cost_units_) x.E.SetE1(i, kNaN);
      // Zero observed revenue with no plan earning anything either: 0 / 0, no efficiency.
      if (o == revenue) {
        std::vector<std::string> undefined;
        for (int32_t i : zero_revenue_units_) {
          if (x.E.E1(i) != 1) continue;
          x.E.SetE1(i, kNaN);
          undefined.push_back(x.CaseNames[static_cast<size_t>(i - 1)]);
        }
        for (size_t k = 0; k < undefined.size() && k < static_cast<size_t>(kMaxReported); ++k)
          ShowWarning("Unit " + undefined[k] +
                      " earns no revenue at its output prices, and no plan within its inputs "
                      "would: its ER and ERA are left empty");
        if (undefined.size() > static_cast<size_t>(kMaxReported))
          ShowWarning(std::to_string(undefined.size() - kMaxReported) +
                      " more units earn no revenue: their ER and ERA are left empty");
      }
      if (o == profit) WarnProfitWithoutValue(static_cast<const TProfitModel&>(x));
      Status(SolveStatusText(s_text + " " + OrientWords(o), x));
      WarnUnitsWithoutValue(x);
      files_written_.push_back(x.WriteResults(frame.ModelName, true));
      if (tidy_.Wanted(Settings.TidyFile)) tidy_.AddModel(x);
    }
  }
}

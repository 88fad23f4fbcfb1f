/*
 * Drives the solver library's efficiency programmes and turns their arrays into named datasets. A
 * TSolveModel holds the observation matrix, which SetupFrom fills, optionally appending an average
 * unit. Each model's Solve sizes its result arrays in InitResults, passes raw pointers to the
 * matching solver entry, then normalises the values and marks efficient units. The *Set methods
 * build datasets from those arrays, and WriteResults and WriteSpecificResults append them to one
 * results file. Derived models override InitResults, ClearResults and WriteSpecificResults to add
 * or drop arrays and tables.
 */
#include "models/models.h"

#include <cmath>
#include <limits>

#include "effsolve.h"

namespace {

// kNaN marks a missing value in the result arrays.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The weight records are handed to the solver through reinterpret_cast, so size and field offsets
// must match exactly: k, l and v sit where the solver's unit, ref_unit and weight do.
static_assert(sizeof(TSparseDoubleRecord) == sizeof(EffsolveLambda) &&
                  offsetof(TSparseDoubleRecord, k) == offsetof(EffsolveLambda, unit) &&
                  offsetof(TSparseDoubleRecord, l) == offsetof(EffsolveLambda, ref_unit) &&
                  offsetof(TSparseDoubleRecord, v) == offsetof(EffsolveLambda, weight),
              "weight records must have the solver's layout");

// Valid only because of the layout check above; the records are passed to the solver as its own
// type.
EffsolveLambda* Records(TLambda& lambda) { return reinterpret_cast<EffsolveLambda*>(lambda.MA()); }

// The rows of `source` as a dataset with the given names.
TDataset NamedSet(const TDoubleArray& source, const std::string& name, const TNameList& var_names,
                  const TNameList& case_names, const std::string& file_name) {
  TDataset set;
  set.PutCopy(source);
  // All rows count as net rows here; callers lower mNet when the last row is the average unit.
  set.mNet = set.m();
  set.Name = name;
  set.VarNames = var_names;
  set.CaseNames = case_names;
  set.FileName = file_name;
  return set;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TSolveModel

TSolveModel::TSolveModel(TStype st, int32_t nn_inp, int32_t nn_outp, int32_t nn_obs)
    : n_inp(nn_inp), fStype(st) {
  // Observations are units by variables, inputs first and then outputs.
  Obs_Data.Dim(nn_obs, nn_inp + nn_outp);
  // The work size is (variables + inputs + 2) times (units + 1), over ten, plus one. Example: 3
  // inputs, 2 outputs and 100 units give (5 + 3 + 2) * 101 / 10 + 1 = 102, which is raised to
  // 4000.
  const int64_t work = (static_cast<int64_t>(n_var() + n_inp + 2) * (n_obs() + 1)) / 10 + 1;
  // The product is taken in 64 bits and capped at INT32_MAX, so the int32 field cannot overflow.
  mem = work <= 4000 ? 4000 : static_cast<int32_t>(std::min<int64_t>(work, INT32_MAX));
}

void TSolveModel::SetupFrom(TSorient so, const TDataset& DataSet, const TDataset* PriceSet,
                            bool CalcAU) {
  AUIncluded = CalcAU;
  Title = DataSet.Name;
  VarNames = DataSet.VarNames;
  CaseNames = DataSet.CaseNames;
  fSorient = so;
  const int32_t n = DataSet.m();
  // Without an average unit the data go in as they are. With one, the rows are copied, each
  // column's mean is appended as row n + 1, and the case is named AU.
  if (!CalcAU) {
    Obs_Data.Assign(DataSet);
  } else {
    CaseNames.Add("AU");
    for (int32_t j = 1; j <= n_var(); ++j) {
      // The sum runs in long double; only the mean is rounded back to double.
      long double sum = 0;
      for (int32_t i = 1; i <= n; ++i) {
        Obs_Data.SetE(i, j, DataSet.E(i, j));
        sum += DataSet.E(i, j);
      }
      Obs_Data.SetE(n + 1, j, static_cast<double>(sum / n));
    }
  }
  // Prices are set up only for the cost orientation, after the observations, with the same
  // average-unit choice.
  if (so == cost) SetupPrices(DataSet, PriceSet, CalcAU);
}

void TSolveModel::ClearResults() { Efficient.ReDim(0, 0); }

void TSolveModel::InitResults() {
  ClearResults();
  // -1 stands until Solve stores the solver's code, so unsolved results read as a failure of the
  // whole solve.
  ResultCode = -1;
  Efficient.ReDim(n_obs(), 1);
}

std::string TSolveModel::WriteResults(const std::string& OutName, bool UseSuffix) const {
  // With UseSuffix, the file name comes from OutName, the scale type and the orientation through
  // ResultsFileName.
  const std::string file_name = UseSuffix ? ResultsFileName(OutName, fStype, fSorient) : OutName;
  TTextWriter out(file_name);
  out.WriteLine(Title);
  out.WriteLine("ScaleType: ," + Stype());
  out.WriteLine("Orient: ," + Sorient());
  std::string inputs = "Inputs: ", outputs = "Outputs: ";
  for (int32_t j = 1; j <= n_var(); ++j) {
    // Columns 1..n_inp go on the Inputs line and the rest on the Outputs line, each after a comma
    // so that it falls in its own cell.
    std::string& line = j <= n_inp ? inputs : outputs;
    line += ',';
    line += CsvCell(j <= VarNames.Count() ? VarNames[j - 1] : "");
  }
  out.WriteLine(inputs);
  out.WriteLine(outputs);
  // The model-specific tables follow the common header lines, and the file is closed after them.
  WriteSpecificResults(out);
  out.Close();
  return file_name;
}

// ---------------------------------------------------------------------------------------------
// TParetoModel

TParetoModel::TParetoModel(TStype st, int32_t nn_inp, int32_t nn_outp, int32_t nn_obs)
    : TSolveModel(st, nn_inp, nn_outp, nn_obs) {
  // A screening model starts in the additive orientation.
  fSorient = add;
}

void TParetoModel::ClearResults() {
  TSolveModel::ClearResults();
  punits.ReDim(0, 0);
  n_refp = 0;
}

void TParetoModel::InitResults() {
  TSolveModel::InitResults();
  punits.ReDim(n_obs(), 1);
  n_refp = 0;
}

int32_t TParetoModel::Solve() {
  InitResults();
  // The library is used unless the scale is fdh without DominanceOnly; DominanceOnly asks it for
  // "fdh" whatever the model's scale.
  if (fStype != fdh || DominanceOnly) {
    // The library screens by dominance alone for the free disposal hull.
    const EffsolveOptions options = SolverOptions();
    ResultCode = pareto_ex(hWnd, mem, DominanceOnly ? "fdh" : Stype().c_str(), n_inp, n_outp(),
                           n_obs(), Obs_Data.MA(), &n_refp, punits.MA(), &options);
  } else {
    ResultCode = FDHParetoFilter(n_inp, Obs_Data, n_refp, punits);
  }
  // punits holds zero-based unit indices, hence the + 1; the loop is also bounded by the vector's
  // length.
  for (int32_t k = 1; k <= n_refp && k <= punits.m(); ++k) Efficient.SetE1(punits.E1(k) + 1, true);
  return ResultCode;
}

TDataset TParetoModel::ParetoSet() const {
  int32_t rows = 0;
  // The efficient units are counted first, so the dataset has exactly one row per efficient unit,
  // in unit order.
  for (int32_t i = 1; i <= Efficient.m(); ++i) rows += Efficient.E1(i) ? 1 : 0;
  TDataset set(rows, n_var());
  set.Name = "Pareto-efficient units";
  set.VarNames = VarNames;
  set.FileName = "np_add.csv";
  int32_t row = 0;
  for (int32_t i = 1; i <= Efficient.m(); ++i) {
    if (!Efficient.E1(i)) continue;
    set.AssignRow(++row, Obs_Data, i);
    set.CaseNames.Add(CaseNames[i - 1]);
  }
  return set;
}

void TParetoModel::WriteSpecificResults(TTextWriter& out) const { ParetoSet().AppendCSV(out); }

int32_t FDHParetoFilter(int32_t n_inp, const TDoubleMatrix& Obs_Data, int32_t& n_refp,
                        TLongVector& punits) {
  const int32_t n_obs = Obs_Data.m(), n_var = Obs_Data.n();
  const double* data = Obs_Data.MA();
  // Each variable's scale as the solver library measures it: the mean absolute value over the
  // units (1 where that is 0 or not finite).
  std::vector<double> scale(static_cast<size_t>(n_var), 1.0);
  for (int32_t v = 0; v < n_var; ++v) {
    double sum = 0.0;
    // Obs_Data is read row by row: unit u's variable v sits at u * n_var + v.
    for (int32_t u = 0; u < n_obs; ++u) sum += std::fabs(data[static_cast<int64_t>(u) * n_var + v]);
    const double mean = n_obs > 0 ? sum / n_obs : 0.0;
    if (mean > 0.0 && std::isfinite(mean)) scale[v] = mean;
  }
  // Listed unit a dominates candidate b: the library's test, with the tolerance of its Pareto
  // screening (never true for equal rows: every unit meets itself in the list).
  auto dominates = [&](int32_t a, int32_t b) {
    return effsolve_dominates(n_inp, n_var - n_inp, data + static_cast<int64_t>(a) * n_var,
                              data + static_cast<int64_t>(b) * n_var, scale.data()) == 1;
  };
  std::vector<int32_t> list(static_cast<size_t>(n_obs));
  for (int32_t p = 0; p < n_obs; ++p) list[p] = p;
  int32_t count = n_obs;
  int32_t pos = 0;
  for (int32_t j = 0; j < n_obs; ++j) {
    bool dominated = false;
    // Candidate j is tested against every unit still listed, including later units not yet tested.
    // pos tracks where j sits, because each kept unit advanced it and each removed unit was
    // erased. Example: three units, unit 1 dominated by unit 2, leave the list 0, 2 and n_refp =
    // 2.
    for (int32_t q = 0; q < count && !dominated; ++q) dominated = dominates(list[q], j);
    if (!dominated) {
      ++pos;
    } else {
      list.erase(list.begin() + pos);
      --count;
    }
  }
  n_refp = count;
  // Zero-based indices, as Solve expects from both paths.
  for (int32_t p = 0; p < count; ++p) punits.SetE1(p + 1, list[p]);
  return 1;
}

// ---------------------------------------------------------------------------------------------
// TEfficiencyModel

bool TEfficiencyModel::InReferenceSet(int32_t i) const {
  // With a named reference set, membership is by case name; otherwise it is the unit's efficient
  // flag from the last solve.
  if (RefCaseNames.Count() > 0) return RefCaseNames.IndexOf(CaseNames[i - 1]) >= 0;
  return Efficient.E1(i);
}

void TEfficiencyModel::InitResults() {
  TSolveModel::InitResults();
  E.ReDim(n_obs(), 1);
  UnitStatus.ReDim(n_obs(), 1);
  // Weights are kept when they are reported or needed for Torgersen's rho or CalcBigLambda. Room
  // is units times (variables + 1) records, capped at INT32_MAX / 16; for example, 100 units and 5
  // variables give 600.
  if (ReportLambda || ReportTorgersen || CalcBigLambda) {
    const int64_t capacity = static_cast<int64_t>(n_obs()) * (n_var() + 1);
    // Columns are the reference units when there is a reference set, otherwise the observed units
    // themselves.
    Lambda.Dim(n_obs(), n_ref() > 0 ? n_ref() : n_obs(),
               static_cast<int32_t>(std::min<int64_t>(capacity, INT32_MAX / 16)));
  } else {
    Lambda.Dim(0, 0, 0);
  }
  // Slacks and shadows have one column per variable plus one more, which VariableColumnsSet names
  // Scale.
  if (ReportSlacks || ReportTorgersen || CalcSlacks)
    Slacks.ReDim(n_obs(), n_var() + 1);
  else
    Slacks.ReDim(0, 0);
  if (ReportShadow || CalcShadow)
    Shadow.ReDim(n_obs(), n_var() + 1);
  else
    Shadow.ReDim(0, 0);
}

EffsolveOptions TEfficiencyModel::HintedOptions() {
  EffsolveOptions options = SolverOptions();
  // The hint arrays hold BasisWidth entries per unit.
  const size_t entries = static_cast<size_t>(n_obs()) * static_cast<size_t>(BasisWidth());
  // -1 fills the array before the solve, so entries not written read -1.
  if (KeepOptimumUnits) OptimumUnits.assign(entries, -1);
  // Start units are used only when their length is exactly units times BasisWidth; a stale or
  // empty hint is ignored.
  const bool hinted = StartUnits.size() == entries && entries > 0;
  if (hinted || KeepOptimumUnits) {
    // Without hints or kept optima, the options stay as SolverOptions gives them.
    options.basis_width = BasisWidth();
    options.start_units = hinted ? StartUnits.data() : nullptr;
    options.optimum_units = KeepOptimumUnits ? OptimumUnits.data() : nullptr;
  }
  return options;
}

void TEfficiencyModel::ClearResults() {
  TSolveModel::ClearResults();
  E.ReDim(0, 0);
  UnitStatus.ReDim(0, 0);
  Lambda.Dim(0, 0, 0);
  Slacks.ReDim(0, 0);
  Shadow.ReDim(0, 0);
}

void TEfficiencyModel::ReportAllResults() {
  ReportLambda = ReportSlacks = ReportShadow = ReportTorgersen = ReportSuper = true;
}

void TEfficiencyModel::Normalise() {
  // Efficiency flags come from the weights only when the weights are reported against the units
  // themselves; otherwise a value of 1 or more marks a unit efficient.
  const bool from_weights = ReportLambda && n_ref() == 0;
  for (int32_t i = 1; i <= n_obs(); ++i) {
    // !(x >= 0) also catches NaN, so every negative or missing value becomes NaN.
    if (!(E.E1(i) >= 0)) E.SetE1(i, kNaN);
    if (!from_weights) Efficient.SetE1(i, E.E1(i) >= 1);
  }
  if (from_weights) Lambda.SetEfficient(Efficient);
}

TDataset TEfficiencyModel::EfficiencySet() const {
  // The directional distance is no efficiency: 0 on the frontier, in units of the direction.
  TDataset set = fSorient == directional
                     ? NamedSet(E, "Directional distance", {"D"}, CaseNames, "np_eff.csv")
                 : fSorient == profit
                     ? NamedSet(E, "Nerlovian profit inefficiency", {"EP"}, CaseNames, "np_eff.csv")
                     : NamedSet(E, "Efficiency", {"E"}, CaseNames, "np_eff.csv");
  set.mNet = NetUnits();
  return set;
}

std::optional<TDataset> TEfficiencyModel::LambdaSet() const {
  // A PostN of 0 means no weights were stored, so there is no table.
  if (Lambda.PostN() == 0) return std::nullopt;
  TDataset set;
  if (n_ref() > 0) {
    // Against a separate reference set the weights are already units by reference units, with
    // columns named by RefCaseNames.
    set = Lambda.Square();
    set.VarNames = RefCaseNames;
  } else {
    // Otherwise only efficient units become columns, named in unit order.
    set = Lambda.TransformLambda(Efficient);
    for (int32_t i = 1; i <= Efficient.m(); ++i)
      if (Efficient.E1(i)) set.VarNames.Add(CaseNames[i - 1]);
  }
  set.Name = "Lambda";
  set.CaseNames = CaseNames;
  set.FileName = "np_lambd.csv";
  set.mNet = NetUnits();
  return set;
}

TDataset TEfficiencyModel::VariableColumnsSet(const TDoubleMatrix& source) const {
  // Constant returns to scale have no scale column, so the extra last column is dropped.
  const bool with_scale = fStype != crs;
  TNameList names = VarNames;
  names.resize(static_cast<size_t>(n_var()));
  if (with_scale) names.Add("Scale");
  TDataset set = NamedSet(with_scale ? static_cast<const TDoubleArray&>(source)
                                     : source.SubMatrix(1, 1, source.m(), n_var()),
                          "", names, CaseNames, "");
  set.mNet = NetUnits();
  return set;
}

std::optional<TDataset> TEfficiencyModel::SlackSet() const {
  if (Slacks.Length() == 0) return std::nullopt;
  TDataset set = VariableColumnsSet(Slacks);
  set.Name = "Slacks";
  set.FileName = "np_slack.csv";
  return set;
}

std::optional<TDataset> TEfficiencyModel::ShadowSet() const {
  if (Shadow.Length() == 0) return std::nullopt;
  TDataset set = VariableColumnsSet(Shadow);
  set.Name = "Shadows";
  set.FileName = "np_Shado.csv";
  return set;
}

TDataset TEfficiencyModel::SuperSet() const {
  TDataset set = NamedSet(E, "SuperEfficiency", {"SE"}, CaseNames, "np_sup.csv");
  set.mNet = NetUnits();
  // Each reference unit is solved against the other net units, using a one-unit auxiliary model
  // whose reference set has N - 1 rows.
  const int32_t N = NetUnits();
  const int32_t c = N - 1;
  std::unique_ptr<TSolveModel> base = CreateLike(fStype, n_inp, n_outp(), 1);
  auto& aux = static_cast<TEfficiencyModel&>(*base);
  aux.fSorient = fSorient;
  aux.Ref_Data.ReDim(c > 0 ? c : 0, n_var());
  // The reference rows start as net units 1..N-1; unit N stands in for unit k while k is measured.
  for (int32_t r = 1; r <= c; ++r) aux.Ref_Data.AssignRow(r, Obs_Data, r);
  const auto* cost_model = dynamic_cast<const TCostModel*>(this);
  for (int32_t k = 1; k <= N; ++k) {
    // Units outside the reference set keep the efficiency copied from E.
    if (!InReferenceSet(k)) continue;
    if (c == 0) {
      // A lone unit has no other units to be measured against.
      set.SetE(k, 1, kNaN);
      continue;
    }
    aux.Obs_Data.AssignRow(1, Obs_Data, k);
    // Example: with N = 4 and k = 2 the reference rows become units 1, 4 and 3, so unit 2 meets
    // every other unit; unit 4 (k > c) already meets rows 1..3.
    if (k <= c) aux.Ref_Data.AssignRow(k, Obs_Data, N);
    // A cost model measures the unit at its own prices, copied into row 1.
    if (cost_model != nullptr)
      static_cast<TCostModel&>(aux).Prices.AssignRow(1, cost_model->Prices, k);
    aux.Solve();
    set.SetE(k, 1, aux.E.E1(1));
    // Restores row k, so the next unit sees the starting reference rows.
    if (k <= c) aux.Ref_Data.AssignRow(k, Obs_Data, k);
  }
  return set;
}

TDataset TEfficiencyModel::FrontMappedSet() const {
  const int32_t rows = NetUnits();
  TDataset set(rows, n_var());
  set.Name = "FrontMappedSet all observations mapped to the frontier";
  set.VarNames = VarNames;
  set.CaseNames = CaseNames;
  set.CaseNames.resize(static_cast<size_t>(rows));
  set.FileName = "np_sup.csv";
  // For the additive orientation no values are filled in.
  if (fSorient == add) return set;
  for (int32_t i = 1; i <= rows; ++i) {
    for (int32_t v = 1; v <= n_var(); ++v) {
      double x = Obs_Data.E(i, v);
      const bool input = v <= n_inp;
      // Fixed variables keep their observed values. Inputs shrink by E under the input and cost
      // orientations, and outputs grow by 1/E under the output orientation; for example, input 10
      // with E = 0.8 maps to 8, and output 10 with E = 0.8 maps to 12.5.
      if (!IsFixed(v)) {
        if ((fSorient == inp || fSorient == cost) && input) x *= E.E1(i);
        if (fSorient == outp && !input) x /= E.E1(i);
      }
      set.SetE(i, v, x);
    }
  }
  return set;
}

void TEfficiencyModel::WriteSpecificResults(TTextWriter& out) const {
  std::string line = "Fixed: ";
  // fixed holds 1 for a fixed variable; their names follow "Fixed: ", each in its own cell.
  for (int32_t v = 1; v <= fixed.m() && v <= n_var(); ++v)
    if (fixed.E1(v) == 1) {
      line += ',';
      line += CsvCell(VarNames[v - 1]);
    }
  out.WriteLine(line);
  EfficiencySet().AppendCSV(out);
  // Each set is built only when its report is on; a set whose array was not computed is absent.
  auto append = [&out](const std::optional<TDataset>& set) {
    if (set) set->AppendCSV(out);
  };
  if (ReportLambda) append(LambdaSet());
  if (ReportShadow) append(ShadowSet());
  if (ReportSlacks) append(SlackSet());
  if (ReportTorgersen) append(TorgersenSet());
  // SuperSet always yields a table, solving once more for each reference unit.
  if (ReportSuper) SuperSet().AppendCSV(out);
}

TEfficiencyModel::TReferenceColumns TEfficiencyModel::ReferenceColumns() const {
  TReferenceColumns ref;
  // The reference columns are the reference units when a reference set is given, otherwise the
  // efficient net units, by unit number.
  if (n_ref() > 0) {
    for (int32_t r = 1; r <= n_ref(); ++r) {
      ref.columns.push_back(r);
      ref.names.Add(r <= RefCaseNames.Count() ? RefCaseNames[r - 1] : "");
    }
  } else {
    for (int32_t i = 1; i <= NetUnits(); ++i) {
      if (!Efficient.E1(i)) continue;
      ref.columns.push_back(i);
      ref.names.Add(CaseNames[i - 1]);
    }
  }
  return ref;
}

std::vector<double> TEfficiencyModel::ReferenceShares(const TReferenceColumns& ref,
                                                      const std::vector<double>& potential) const {
  const int32_t N = NetUnits();
  const size_t columns = ref.columns.size();
  // The column of each reference unit, -1 for a unit that is not a column.
  std::vector<int32_t> column_of(static_cast<size_t>(Lambda.n()) + 1, -1);
  for (size_t c = 0; c < columns; ++c)
    if (ref.columns[c] <= Lambda.n()) column_of[ref.columns[c]] = static_cast<int32_t>(c);
  const TSparseDoubleRecord* records = Lambda.MA();
  // Only records within both the stored count and PostN are read.
  const int32_t count = std::min(Lambda.Count(), Lambda.PostN());
  std::vector<double> entry(columns, 0.0);
  std::vector<double> weight(columns);
  std::vector<bool> used(columns);
  int32_t s = 0;
  for (int32_t i = 1; i <= N; ++i) {
    // Unit i's weights on the reference columns.
    std::fill(weight.begin(), weight.end(), 0.0);
    std::fill(used.begin(), used.end(), false);
    while (s < count && records[s].k + 1 < i) ++s;
    for (; s < count && records[s].k + 1 == i; ++s) {
      const int32_t r = records[s].l + 1;
      // A record outside the columns, or a second record for a column already seen, is skipped;
      // the first one counts.
      if (r < 1 || r > Lambda.n() || column_of[r] < 0 || used[column_of[r]]) continue;
      weight[column_of[r]] = records[s].v;
      used[column_of[r]] = true;
    }
    double weight_sum = 1;
    // Under vrs the weights sum to 1, so 1 is used; other scales divide by the unit's actual
    // weight sum.
    if (fStype != vrs) {
      weight_sum = 0;
      for (size_t c = 0; c < columns; ++c) weight_sum += weight[c];
    }
    // A reference unit without weight still takes 0 x potential / L_i: not-a-number when the
    // potential is not finite or L_i is 0.
    const bool zero_terms_missing =
        !std::isfinite(potential[i]) || weight_sum == 0 || std::isnan(weight_sum);
    // Unit i's potential is split across its reference units in proportion to their weights; for
    // example, weights 0.25 and 0.75 with potential 8 add 2 and 6.
    for (size_t c = 0; c < columns; ++c) {
      if (used[c])
        entry[c] += weight[c] * potential[i] / weight_sum;
      else if (zero_terms_missing)
        entry[c] += 0.0 * potential[i] / weight_sum;
    }
  }
  // Each share is its split potential over the net units' total potential.
  double total = 0;
  for (int32_t i = 1; i <= N; ++i) total += potential[i];
  for (double& share : entry) share /= total;
  return entry;
}

// ---------------------------------------------------------------------------------------------
// TQuantityModel

int32_t TQuantityModel::Solve() {
  InitResults();
  const EffsolveOptions options = HintedOptions();
  // The free disposal hull goes through FDHEfficiency; the other scales go to dea_ex with the
  // scale and orientation strings.
  if (fStype != fdh) {
    ResultCode = dea_ex(hWnd, mem, Stype().c_str(), Sorient().c_str(), n_inp, n_outp(), n_obs(),
                        Obs_Data.MA(), n_ref(), n_ref() > 0 ? Ref_Data.MA() : nullptr,
                        FixedOrNull(), E.MA(), Lambda.CountAddress(), Records(Lambda), Slacks.MA(),
                        Shadow.MA(), &options, UnitStatus.MA());
  } else {
    ResultCode = FDHEfficiency(fSorient, n_inp, Obs_Data, Ref_Data, fixed, E, Lambda, Slacks,
                               Shadow, &options, UnitStatus.MA());
  }
  Normalise();
  return ResultCode;
}

void TQuantityModel::InitResults() {
  TEfficiencyModel::InitResults();
  // The slack-adjusted and Torgersen tables need slacks even when slacks are not reported, so the
  // slacks are sized here.
  if ((ReportAdjusted || ReportTorgersen) && Slacks.Length() == 0)
    Slacks.ReDim(n_obs(), n_var() + 1);
}

void TQuantityModel::ReportAllResults() {
  TEfficiencyModel::ReportAllResults();
  ReportAdjusted = true;
}

void TQuantityModel::WriteSpecificResults(TTextWriter& out) const {
  TEfficiencyModel::WriteSpecificResults(out);
  if (ReportAdjusted) {
    if (std::optional<TDataset> set = AdjustedSet()) set->AppendCSV(out);
  }
}

std::optional<TDataset> TQuantityModel::AdjustedSet() const {
  if (Slacks.Length() == 0) return std::nullopt;
  // Every orientation except output-increasing adjusts the inputs.
  const bool input = fSorient != outp;
  const int32_t first = input ? 1 : n_inp + 1;
  const int32_t columns = input ? n_inp : n_outp();
  const int32_t N = NetUnits();
  // One row per observation, plus an Industry row of aggregate ratios.
  TDataset set(n_obs() + 1, columns);
  set.Name = "Slack adjusted efficiency";
  set.CaseNames = CaseNames;
  set.CaseNames.resize(static_cast<size_t>(n_obs()));
  set.CaseNames.Add("Industry");
  for (int32_t c = 0; c < columns; ++c) set.VarNames.Add(VarNames[first + c - 1]);
  // An average unit, if any, is the last observation row and is left out of the net rows.
  set.mNet = AUIncluded ? n_obs() - 1 : n_obs();
  for (int32_t c = 1; c <= columns; ++c) {
    const int32_t v = first + c - 1;
    double sum_observed = 0, sum_target = 0;
    for (int32_t i = 1; i <= n_obs(); ++i) {
      const double observed = Obs_Data.E(i, v);
      const double s = Slacks.E(i, v);
      double target, value;
      if (input) {
        // The input target is the radial contraction minus the slack; for example, x = 10, E = 0.8
        // and s = 1 give target 7 and value 0.7. A zero input counts as 1.
        target = E.E1(i) * observed - s;
        value = observed == 0 ? 1 : target / observed;
      } else {
        // The output target is the expansion by 1/E plus the slack; for example, y = 8, E = 0.8
        // and s = 2 give target 12 and value 8/12.
        target = observed / E.E1(i) + s;
        value = target == 0 ? 1 : observed / target;
      }
      set.SetE(i, c, value);
      // Only net units enter the Industry totals.
      if (i <= N) {
        sum_observed += observed;
        sum_target += target;
      }
    }
    // Industry is total target over total observed for inputs, and total observed over total
    // target for outputs.
    set.SetE(n_obs() + 1, c, input ? sum_target / sum_observed : sum_observed / sum_target);
  }
  return set;
}

std::optional<TDataset> TQuantityModel::TorgersenSet() const {
  if (Lambda.PostN() == 0 || Slacks.Length() == 0) return std::nullopt;
  const bool input = fSorient != outp;
  const int32_t first = input ? 1 : n_inp + 1;
  const int32_t columns = input ? n_inp : n_outp();
  const TReferenceColumns ref = ReferenceColumns();
  TDataset set(static_cast<int32_t>(ref.columns.size()), columns);
  set.Name = input ? "Input saving potential referencing shares (Torgersen's rho)"
                   : "Output increasing potential referencing shares (Torgersen's rho)";
  set.CaseNames = ref.names;
  for (int32_t c = 0; c < columns; ++c) set.VarNames.Add(VarNames[first + c - 1]);
  set.FileName = "np_torg.csv";
  // potential is indexed 1..NetUnits; entry 0 is unused.
  std::vector<double> potential(static_cast<size_t>(NetUnits()) + 1, 0.0);
  for (int32_t c = 1; c <= columns; ++c) {
    const int32_t v = first + c - 1;
    for (int32_t i = 1; i <= NetUnits(); ++i) {
      const double e = E.E1(i), x = Obs_Data.E(i, v), s = Slacks.E(i, v);
      // The input potential is the radial saving plus the slack; for example, E = 0.8, x = 10 and
      // s = 1 give 3. The output potential is (1 - E) y / E + s, so y = 8 with E = 0.8 adds 2 plus
      // the slack, and E = 0 leaves only the slack.
      if (input)
        potential[i] = (1 - e) * x + s;
      else
        potential[i] = e != 0 ? (1 - e) * x / e + s : s;
    }
    const std::vector<double> shares = ReferenceShares(ref, potential);
    for (size_t r = 0; r < shares.size(); ++r) set.SetE(static_cast<int32_t>(r) + 1, c, shares[r]);
  }
  return set;
}

int32_t FDHEfficiency(TSorient orientation, int32_t n_inp, const TDoubleMatrix& Obs_Data,
                      const TDoubleMatrix& Ref_Data, const TLongVector& fixed, TDoubleVector& E,
                      TLambda& Lambda, TDoubleMatrix& Slacks, TDoubleMatrix& Shadow,
                      const EffsolveOptions* options, int32_t* unit_status) {
  // The solver enumerates the free disposal hull without a programme.
  return dea_ex(-2, 4000, "fdh", orientation == outp ? "outputincreasing" : "inputsaving", n_inp,
                Obs_Data.n() - n_inp, Obs_Data.m(), Obs_Data.MA(), Ref_Data.m(),
                Ref_Data.m() > 0 ? Ref_Data.MA() : nullptr, fixed.m() > 0 ? fixed.MA() : nullptr,
                E.MA(), Lambda.CountAddress(), Records(Lambda), Slacks.MA(), Shadow.MA(), options,
                unit_status);
}

// ---------------------------------------------------------------------------------------------
// TCostModel

TCostModel::TCostModel(TStype st, int32_t nn_inp, int32_t nn_outp, int32_t nn_obs)
    : TEfficiencyModel(st, nn_inp, nn_outp, nn_obs) {
  fSorient = cost;
  // One price per unit and input.
  Prices.Dim(nn_obs, nn_inp);
}

void TCostModel::SetupPrices(const TDataset& DataSet, const TDataset* PriceSet, bool CalcAU) {
  // Without a price set, Prices stays as the constructor dimensioned it.
  if (PriceSet == nullptr) return;
  if (!CalcAU) {
    Prices.Assign(*PriceSet);
    return;
  }
  const int32_t n = DataSet.m();
  for (int32_t j = 1; j <= n_inp; ++j) {
    long double spent = 0, quantity = 0;
    for (int32_t i = 1; i <= n; ++i) {
      Prices.SetE(i, j, PriceSet->E(i, j));
      spent += static_cast<long double>(PriceSet->E(i, j)) * DataSet.E(i, j);
      quantity += DataSet.E(i, j);
    }
    // The cost-weighted mean price: spending over n times the mean quantity.
    Prices.SetE(n + 1, j, static_cast<double>(spent / (n * (quantity / n))));
  }
}

int32_t TCostModel::Solve() {
  InitResults();
  const EffsolveOptions options = HintedOptions();
  ResultCode = deacost_ex(hWnd, mem, Stype().c_str(), n_inp, n_outp(), n_obs(), Obs_Data.MA(),
                          Prices.MA(), n_ref(), n_ref() > 0 ? Ref_Data.MA() : nullptr,
                          FixedOrNull(), E.MA(), Lambda.CountAddress(), Records(Lambda),
                          Slacks.MA(), Shadow.MA(), solx.MA(), &options, UnitStatus.MA());
  Normalise();
  return ResultCode;
}

void TCostModel::InitResults() {
  TEfficiencyModel::InitResults();
  // The optimal input quantities are units by inputs.
  solx.ReDim(n_obs(), n_inp);
}

void TCostModel::ClearResults() {
  TEfficiencyModel::ClearResults();
  solx.ReDim(0, 0);
}

void TCostModel::ReportAllResults() {
  TEfficiencyModel::ReportAllResults();
  ReportSolx = true;
}

void TCostModel::WriteSpecificResults(TTextWriter& out) const {
  TEfficiencyModel::WriteSpecificResults(out);
  if (ReportSolx) OptimalXSet().AppendCSV(out);
}

std::optional<TDataset> TCostModel::TorgersenSet() const {
  if (Lambda.PostN() == 0) return std::nullopt;
  const TReferenceColumns ref = ReferenceColumns();
  TDataset set(static_cast<int32_t>(ref.columns.size()), 1);
  set.Name = "Cost saving potential referencing shares (Torgersen's rho)";
  set.CaseNames = ref.names;
  set.VarNames = {"CostRho"};
  set.FileName = "np_torg.csv";
  std::vector<double> potential(static_cast<size_t>(NetUnits()) + 1, 0.0);
  for (int32_t i = 1; i <= NetUnits(); ++i) {
    double observed_cost = 0;
    // Observed cost at the unit's own prices; the potential is (1 - E) times that cost, so E = 0.9
    // and cost 200 give 20.
    for (int32_t j = 1; j <= n_inp; ++j) observed_cost += Obs_Data.E(i, j) * Prices.E(i, j);
    potential[i] = (1 - E.E1(i)) * observed_cost;
  }
  const std::vector<double> shares = ReferenceShares(ref, potential);
  for (size_t r = 0; r < shares.size(); ++r) set.SetE(static_cast<int32_t>(r) + 1, 1, shares[r]);
  return set;
}

TDataset TCostModel::OptimalXSet() const {
  // The first n_inp names, or fewer if the list is shorter.
  TNameList inputs(VarNames.begin(), VarNames.begin() + std::min(n_inp, VarNames.Count()));
  TDataset set = NamedSet(solx, "Optimal Input Quantities", inputs, CaseNames, "np_solx.csv");
  set.mNet = NetUnits();
  return set;
}

// ---------------------------------------------------------------------------------------------
// TGraphModel

void TGraphModel::InitResults() {
  TSolveModel::InitResults();
  E.ReDim(n_obs(), 1);
  UnitStatus.ReDim(n_obs(), 1);
  // The bisection yields no weights, slacks or duals.
  Lambda.Dim(0, 0, 0);
  Slacks.ReDim(0, 0);
  Shadow.ReDim(0, 0);
}

int32_t TGraphModel::Solve() {
  InitResults();
  const EffsolveOptions options = SolverOptions();
  ResultCode = deagraph_ex(Stype().c_str(), n_inp, n_outp(), n_obs(), Obs_Data.MA(), n_ref(),
                           n_ref() > 0 ? Ref_Data.MA() : nullptr, FixedOrNull(), E.MA(), &options,
                           UnitStatus.MA());
  Normalise();
  return ResultCode;
}

// ---------------------------------------------------------------------------------------------
// TDirectionalModel

void TDirectionalModel::InitResults() {
  TEfficiencyModel::InitResults();
  // The distance has weights but no slacks or duals of its own.
  Slacks.ReDim(0, 0);
  Shadow.ReDim(0, 0);
}

int32_t TDirectionalModel::Solve() {
  InitResults();
  const EffsolveOptions options = SolverOptions();
  ResultCode =
      deadirectional_ex(Stype().c_str(), n_inp, n_outp(), n_obs(), Obs_Data.MA(), Direction.MA(),
                        n_ref(), n_ref() > 0 ? Ref_Data.MA() : nullptr, FixedOrNull(), E.MA(),
                        Lambda.CountAddress(), Records(Lambda), &options, UnitStatus.MA());
  // A negative distance (a unit outside the technology) is a value; a unit is on the frontier
  // along its direction when its distance is 0.
  const bool from_weights = ReportLambda && n_ref() == 0;
  // Unlike Normalise, negative distances are kept, and a distance of exactly 0 marks a unit
  // efficient.
  for (int32_t i = 1; i <= n_obs(); ++i)
    if (!from_weights) Efficient.SetE1(i, E.E1(i) == 0);
  if (from_weights) Lambda.SetEfficient(Efficient);
  return ResultCode;
}

TDataset TDirectionalModel::DirectionSet() const {
  TDataset set = NamedSet(Direction, "Directions", VarNames, CaseNames, "np_dir.csv");
  set.mNet = NetUnits();
  return set;
}

void TDirectionalModel::WriteSpecificResults(TTextWriter& out) const {
  TEfficiencyModel::WriteSpecificResults(out);
  DirectionSet().AppendCSV(out);
}

// ---------------------------------------------------------------------------------------------
// TRevenueModel

void TRevenueModel::InitResults() {
  TEfficiencyModel::InitResults();
  Slacks.ReDim(0, 0);
  Shadow.ReDim(0, 0);
  // The optimal output quantities are units by outputs.
  soly.ReDim(n_obs(), n_outp());
}

void TRevenueModel::ClearResults() {
  TEfficiencyModel::ClearResults();
  soly.ReDim(0, 0);
}

// Only weights and optimal outputs are switched on; the slacks and duals are emptied in
// InitResults.
void TRevenueModel::ReportAllResults() {
  ReportLambda = true;
  ReportSoly = true;
}

int32_t TRevenueModel::Solve() {
  InitResults();
  const EffsolveOptions options = SolverOptions();
  ResultCode =
      dearevenue_ex(Stype().c_str(), n_inp, n_outp(), n_obs(), Obs_Data.MA(), OutputPrices.MA(),
                    n_ref(), n_ref() > 0 ? Ref_Data.MA() : nullptr, FixedOrNull(), E.MA(),
                    Lambda.CountAddress(), Records(Lambda), soly.MA(), &options, UnitStatus.MA());
  Normalise();
  return ResultCode;
}

void TRevenueModel::WriteSpecificResults(TTextWriter& out) const {
  TEfficiencyModel::WriteSpecificResults(out);
  if (ReportSoly) OptimalYSet().AppendCSV(out);
}

TDataset TRevenueModel::OptimalYSet() const {
  // The names after the first n_inp, which are the outputs.
  TNameList outputs(VarNames.begin() + std::min(n_inp, VarNames.Count()), VarNames.end());
  TDataset set = NamedSet(soly, "Optimal Output Quantities", outputs, CaseNames, "np_soly.csv");
  set.mNet = NetUnits();
  return set;
}

// ---------------------------------------------------------------------------------------------
// TSbmModel

void TSbmModel::InitResults() {
  TEfficiencyModel::InitResults();
  Shadow.ReDim(0, 0);
  // EOriented holds the oriented measure beside the non-oriented one in E.
  EOriented.ReDim(n_obs(), 1);
  OrientedStatus.ReDim(n_obs(), 1);
}

void TSbmModel::ClearResults() {
  TEfficiencyModel::ClearResults();
  EOriented.ReDim(0, 0);
  OrientedStatus.ReDim(0, 0);
}

int32_t TSbmModel::Solve() {
  InitResults();
  const EffsolveOptions options = SolverOptions();
  const double* ref = n_ref() > 0 ? Ref_Data.MA() : nullptr;
  // There are two solves: the non-oriented measure with weights and slacks goes into E, and the
  // oriented one goes into EOriented without weights or slacks.
  const int32_t whole =
      deasbm_ex(Stype().c_str(), "nonoriented", n_inp, n_outp(), n_obs(), Obs_Data.MA(), n_ref(),
                ref, FixedOrNull(), E.MA(), Lambda.CountAddress(), Records(Lambda),
                Slacks.Length() > 0 ? Slacks.MA() : nullptr, &options, UnitStatus.MA());
  const int32_t oriented =
      deasbm_ex(Stype().c_str(), SorientString(Oriented).c_str(), n_inp, n_outp(), n_obs(),
                Obs_Data.MA(), n_ref(), ref, FixedOrNull(), EOriented.MA(), nullptr, nullptr,
                nullptr, &options, OrientedStatus.MA());
  // A negative code from either solve wins, the first solve's first; otherwise the outcome bits of
  // both are combined, so a bit set by either shows.
  ResultCode = whole < 0 ? whole : oriented < 0 ? oriented : (whole | oriented);
  Normalise();
  // EOriented gets the same missing-value rule that Normalise applies to E.
  for (int32_t i = 1; i <= n_obs(); ++i)
    if (!(EOriented.E1(i) >= 0)) EOriented.SetE1(i, kNaN);
  return ResultCode;
}

TDataset TSbmModel::SbmSet() const {
  // Two columns: the slacks-based measure and the oriented measure under OrientedLabel.
  TDataset set(n_obs(), 2);
  set.Name = "Slacks-based measure";
  set.VarNames = {"SBM", OrientedLabel()};
  set.CaseNames = CaseNames;
  set.FileName = "np_eff.csv";
  for (int32_t i = 1; i <= n_obs(); ++i) {
    set.SetE(i, 1, E.E1(i));
    set.SetE(i, 2, EOriented.E1(i));
  }
  set.mNet = NetUnits();
  return set;
}

std::optional<TDataset> TSbmModel::TargetSet() const {
  if (Slacks.Length() == 0) return std::nullopt;
  TNameList names = VarNames;
  names.resize(static_cast<size_t>(n_var()));
  TDataset set(n_obs(), n_var());
  set.Name = "Targets";
  set.VarNames = names;
  set.CaseNames = CaseNames;
  set.FileName = "np_target.csv";
  for (int32_t i = 1; i <= n_obs(); ++i) {
    for (int32_t v = 1; v <= n_var(); ++v) {
      const double s = Slacks.E(i, v);
      // Targets are inputs less their slack and outputs plus theirs; for example, input 10 with
      // slack 2 gives 8.
      set.SetE(i, v, v <= n_inp ? Obs_Data.E(i, v) - s : Obs_Data.E(i, v) + s);
    }
  }
  set.mNet = NetUnits();
  return set;
}

void TSbmModel::WriteSpecificResults(TTextWriter& out) const {
  std::string line = "Fixed: ";
  for (int32_t v = 1; v <= fixed.m() && v <= n_var(); ++v)
    if (fixed.E1(v) == 1) {
      line += ',';
      line += CsvCell(VarNames[v - 1]);
    }
  out.WriteLine(line);
  // Only the measure, the weights, the slacks and the targets are written; there are no shadow,
  // Torgersen or superefficiency tables.
  SbmSet().AppendCSV(out);
  if (ReportLambda)
    if (auto set = LambdaSet()) set->AppendCSV(out);
  if (ReportSlacks) {
    if (auto set = SlackSet()) set->AppendCSV(out);
    if (auto set = TargetSet()) set->AppendCSV(out);
  }
}

// ---------------------------------------------------------------------------------------------
// TProfitModel

void TProfitModel::InitResults() {
  TEfficiencyModel::InitResults();
  Slacks.ReDim(0, 0);
  Shadow.ReDim(0, 0);
  solx.ReDim(n_obs(), n_inp);
  soly.ReDim(n_obs(), n_outp());
  MaxProfit.ReDim(n_obs(), 1);
}

void TProfitModel::ClearResults() {
  TEfficiencyModel::ClearResults();
  solx.ReDim(0, 0);
  soly.ReDim(0, 0);
  MaxProfit.ReDim(0, 0);
}

void TProfitModel::ReportAllResults() {
  ReportLambda = true;
  ReportPlan = true;
}

int32_t TProfitModel::Solve() {
  InitResults();
  const EffsolveOptions options = SolverOptions();
  ResultCode = deaprofit_ex(Stype().c_str(), n_inp, n_outp(), n_obs(), Obs_Data.MA(), Prices.MA(),
                            OutputPrices.MA(), n_ref(), n_ref() > 0 ? Ref_Data.MA() : nullptr,
                            FixedOrNull(), E.MA(), MaxProfit.MA(), Lambda.CountAddress(),
                            Records(Lambda), solx.MA(), soly.MA(), &options, UnitStatus.MA());
  // The inefficiency may be negative outside the reference set; only a finite value is one. A
  // unit is efficient when it makes the largest profit.
  const bool from_weights = ReportLambda && n_ref() == 0;
  for (int32_t i = 1; i <= n_obs(); ++i) {
    // Any non-finite inefficiency or profit becomes NaN; negative values stay.
    if (!std::isfinite(E.E1(i))) E.SetE1(i, kNaN);
    if (!std::isfinite(MaxProfit.E1(i))) MaxProfit.SetE1(i, kNaN);
    // An inefficiency of exactly 0 marks the unit efficient.
    if (!from_weights) Efficient.SetE1(i, E.E1(i) == 0);
  }
  if (from_weights) Lambda.SetEfficient(Efficient);
  return ResultCode;
}

void TProfitModel::WriteSpecificResults(TTextWriter& out) const {
  TEfficiencyModel::WriteSpecificResults(out);
  // Without ReportPlan, only the base tables are written.
  if (!ReportPlan) return;
  OptimalXSet().AppendCSV(out);
  OptimalYSet().AppendCSV(out);
  MaxProfitSet().AppendCSV(out);
}

TDataset TProfitModel::OptimalXSet() const {
  TNameList inputs(VarNames.begin(), VarNames.begin() + std::min(n_inp, VarNames.Count()));
  TDataset set = NamedSet(solx, "Optimal Input Quantities", inputs, CaseNames, "np_solx.csv");
  set.mNet = NetUnits();
  return set;
}

TDataset TProfitModel::OptimalYSet() const {
  TNameList outputs(VarNames.begin() + std::min(n_inp, VarNames.Count()), VarNames.end());
  TDataset set = NamedSet(soly, "Optimal Output Quantities", outputs, CaseNames, "np_soly.csv");
  set.mNet = NetUnits();
  return set;
}

TDataset TProfitModel::MaxProfitSet() const {
  TDataset set = NamedSet(MaxProfit, "Maximum Profit", {"Profit"}, CaseNames, "np_profit.csv");
  set.mNet = NetUnits();
  return set;
}

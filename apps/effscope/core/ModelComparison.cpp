// The model specification test: a main model (H0) against an alternate model that differs in its
// variables or its data generating process. Pseudo reference data are generated under the main
// model only; both models are re-estimated against them in every iteration and the ratio of their
// efficiencies (S2) is bootstrapped with them.
#include <algorithm>
#include <memory>

#include "bootstrap/BootProgress.h"
#include "bootstrap/BootStatusU.h"
#include "effscope/core/maindea.h"

namespace {

// A quantity model of a frame's DGP with the Pareto screening of its scale type, and the origin
// of its reference rows (the reference data's rows they come from), which its hints follow.
struct TTestModel {
  std::unique_ptr<TParetoModel> pareto;
  std::unique_ptr<TQuantityModel> model;
  TRowOrigin origin;
  // The hints of its bootstrap solves, and the reference rows they name.
  const TBootHints* hints = nullptr;
  int32_t references = 0;
  // Screens pseudo sets: by dominance, and by the additive programmes only when the solves
  // against the set are many for its size (ScreenFully).
  bool pseudo = false;
};

// The rows of `set` come from the rows 0..m-1 of the reference data, in order.
TRowOrigin AllRows(const TDataset& set) {
  TRowOrigin origin(static_cast<size_t>(set.m()));
  for (int32_t r = 0; r < set.m(); ++r) origin[static_cast<size_t>(r)] = r;
  return origin;
}

TTestModel MakeTestModel(const TModelFrame& frame, int32_t threads) {
  const TDGP dgp = frame.DGP();
  TTestModel test;
  test.model = TSolveModel::Setup<TQuantityModel>(dgp.SType, dgp.SRadial, frame.nn_inp, *frame.Obs,
                                                  nullptr, false);
  test.model->Original_Ref_Data = *frame.Ref;
  test.model->RefCaseNames = frame.Ref->CaseNames;
  test.model->fixed = frame.FixedVarsOrdered;
  test.model->SetThreads(threads);
  test.pareto =
      TSolveModel::Setup<TParetoModel>(dgp.SType, add, frame.nn_inp, *frame.Ref, nullptr, false);
  test.pareto->SetThreads(threads);
  return test;
}

// The Pareto-efficient units of `reference` (whose rows have `origin`) under the model's scale
// type (the dominated units of a reference set change no efficiency), their origin in
// test.origin; `code` takes the screening's solver code. A pseudo set is screened by dominance,
// and by the additive programmes only when the `solves` against it are many for its size.
TDataset Screen(TTestModel& test, const TDataset& reference, const TRowOrigin& origin,
                int32_t solves, int32_t& code) {
  auto screen = [&](const TDataset& set, const TRowOrigin& rows, bool dominance_only) {
    test.pareto->DominanceOnly = dominance_only;
    test.pareto->Obs_Data.Assign(set);
    test.pareto->CaseNames = set.CaseNames;
    code = test.pareto->Solve();
    test.origin = ScreenedOrigin(*test.pareto, rows);
    return test.pareto->ParetoSet();
  };
  if (!test.pseudo) return screen(reference, origin, false);
  TDataset undominated = screen(reference, origin, true);
  if (!ScreenFully(solves, undominated.m())) return undominated;
  const TRowOrigin rows = test.origin;
  return screen(undominated, rows, false);
}

// Solves the model against screened reference units, whose origin is `origin`, each unit started
// from its hints when the model has them. Returns the solver's code of the efficiency solve, or
// the screening's when that failed.
int32_t SolveScreened(TTestModel& test, const TDataset& screened, const TRowOrigin& origin,
                      int32_t screening) {
  test.model->Ref_Data.Assign(screened);
  if (test.hints != nullptr) test.hints->Apply(*test.model, origin, test.references);
  const int32_t code = test.model->Solve();
  return code != 0 ? code : screening;
}

// The position of a scale type in the order of ever smaller Pareto-efficient sets of one data
// set: the free disposal hull's efficient units include the variable-returns ones, and so on.
int Looseness(TStype s) {
  switch (s) {
    case fdh:
      return 0;
    case vrs:
      return 1;
    case nirs:
    case ndrs:
      return 2;
    case crs:
      return 3;
  }
  return 0;
}

// Solves both models: against their own reference sets (whose rows have the origins given), or,
// when the two sets are the same data, against one screening chain that starts with the looser
// scale type and screens the stricter one's units from its efficient set (as a run chains its
// scale types; a pseudo set left undominated serves the stricter type too unless its solves are
// many for its size). Returns the alternate model's code; `main_code` takes the main model's.
int32_t SolveBoth(TTestModel& main, const TDataset& main_reference, const TRowOrigin& main_origin,
                  TTestModel& alt, const TDataset& alt_reference, const TRowOrigin& alt_origin,
                  bool same_reference, int32_t& main_code) {
  int32_t screening = 0;
  // Technologies that are not nested (nirs and ndrs) cannot share one screening chain.
  const TStype main_type = main.model->StypeValue(), alt_type = alt.model->StypeValue();
  if (!TechnologyWithin(main_type, alt_type) && !TechnologyWithin(alt_type, main_type))
    same_reference = false;
  if (!same_reference) {
    const TDataset main_set =
        Screen(main, main_reference, main_origin, main.model->n_obs(), screening);
    main_code = SolveScreened(main, main_set, main.origin, screening);
    const TDataset alt_set = Screen(alt, alt_reference, alt_origin, alt.model->n_obs(), screening);
    return SolveScreened(alt, alt_set, alt.origin, screening);
  }
  const bool main_first = Looseness(main.model->StypeValue()) <= Looseness(alt.model->StypeValue());
  TTestModel& first = main_first ? main : alt;
  TTestModel& second = main_first ? alt : main;
  const bool shared = first.model->StypeValue() == second.model->StypeValue();
  const int32_t first_solves = first.model->n_obs() + (shared ? second.model->n_obs() : 0);
  const TDataset first_set = Screen(first, main_reference, main_origin, first_solves, screening);
  const int32_t first_code = SolveScreened(first, first_set, first.origin, screening);
  int32_t second_code;
  if (shared || (first.pseudo && first.pareto->DominanceOnly &&
                 !ScreenFully(second.model->n_obs(), first_set.m()))) {
    // The same front, or an undominated set too small to be worth screening further.
    second.origin = first.origin;
    second_code = SolveScreened(second, first_set, first.origin, screening);
  } else {
    const TDataset second_set =
        Screen(second, first_set, first.origin, second.model->n_obs(), screening);
    second_code = SolveScreened(second, second_set, second.origin, screening);
  }
  main_code = main_first ? first_code : second_code;
  return main_first ? second_code : first_code;
}

// For each row of `reference` (one-based), the row of the same unit in `other`: matched by case
// name, the k-th unit of a name to the k-th of that name; 0 when `other` lacks it.
std::vector<int32_t> UnitMap(const TDataset& reference, const TDataset& other) {
  std::vector<int32_t> map(static_cast<size_t>(reference.m()) + 1, 0);
  std::vector<bool> taken(static_cast<size_t>(other.m()) + 1, false);
  for (int32_t r = 1; r <= reference.m(); ++r) {
    for (int32_t a = 1; a <= other.m(); ++a) {
      if (!taken[a] && other.CaseNames[a - 1] == reference.CaseNames[r - 1]) {
        map[r] = a;
        taken[a] = true;
        break;
      }
    }
  }
  return map;
}

// For each column of `reference` (one-based), the column of the same variable in `other`, or 0.
std::vector<int32_t> VariableMap(const TDataset& reference, const TDataset& other) {
  std::vector<int32_t> map(static_cast<size_t>(reference.n()) + 1, 0);
  for (int32_t j = 1; j <= reference.n(); ++j)
    map[j] = other.VarNames.IndexOf(reference.VarNames[j - 1]) + 1;
  return map;
}

}  // namespace

bool TDeaProgram::PrepareAlternateDataSets() {
  TModelFrame& frame = AlternateModel;
  // 1. The observations of the main preparation.
  if (!ObsFileSet)
    ObsFileSet =
        std::make_unique<TDataset>(frame.RefSet ? TDataset::CopyCreate(*frame.RefSet) : TDataset());
  const TDataset& observations = *ObsFileSet;
  const int32_t n = observations.n();
  bool ok = true;
  if (!frame.HasDataFile()) ok = ShowWarning("No data file is open");
  // 2. Fixed flags, inputs and outputs in column order; an observation file's columns are
  // matched by name.
  frame.FixedVars.ReDim(n, 1);
  std::vector<int32_t> inputs, outputs;
  bool unmatched = false;
  for (size_t r = 0; r < frame.VarArray.size(); ++r) {
    const TVariables& row = frame.VarArray[r];
    // Environmental variables take no part in the frontier of either model.
    if (row.Role == TRole::Excluded || row.Role == TRole::Environment) continue;
    int32_t i = static_cast<int32_t>(r) + 1;
    if (!ObservationFileName().empty()) {
      i = observations.VarNames.IndexOf(row.Name) + 1;
      if (i == 0) {
        ok = ShowWarning("Observation file does not contain variable heading " + row.Name);
        unmatched = true;
        continue;
      }
    }
    if (i > n) continue;
    if (row.Fixed) frame.FixedVars.SetE1(i, 1);
    (row.Role == TRole::Input ? inputs : outputs).push_back(i);
  }
  frame.nn_inp = static_cast<int32_t>(inputs.size());
  // 3. Roles present, and something to scale in the alternate DGP's orientation.
  if (outputs.empty() && !unmatched) ok = ShowWarning("No outputs");
  if (inputs.empty() && !unmatched) ok = ShowWarning("No inputs");
  const std::vector<int32_t>& scaled = frame.DGP().SRadial == outp ? outputs : inputs;
  if (!scaled.empty() && std::all_of(scaled.begin(), scaled.end(),
                                     [&](int32_t c) { return frame.FixedVars.E1(c) == 1; }))
    ok = ShowWarning(frame.DGP().SRadial == outp
                         ? "Every output of the alternate model is fixed: nothing is left to "
                           "scale radially"
                         : "Every input of the alternate model is fixed: nothing is left to "
                           "scale radially");
  // 4. The reference file names every variable.
  std::vector<int32_t> prepared = inputs;
  prepared.insert(prepared.end(), outputs.begin(), outputs.end());
  std::vector<int32_t> ref_columns;
  if (ok && frame.HasDataFile()) {
    for (int32_t column : prepared) {
      const std::string& name = observations.VarNames[column - 1];
      const int32_t at = frame.RefSet->VarNames.IndexOf(name) + 1;
      if (at == 0) ok = ShowWarning("Reference file does not contain variable heading " + name);
      ref_columns.push_back(at);
    }
  }
  // Quantities and magnitudes the solver takes (the main preparation checked only the main
  // model's columns).
  ok = CheckRunQuantities(frame, inputs, outputs) && ok;
  if (ok)
    ok = CheckMagnitudes(observations, prepared,
                         ObservationFileName().empty() ? "data file" : "observation file");
  if (ok && !ObservationFileName().empty())
    ok = CheckMagnitudes(*frame.RefSet, ref_columns, "data file");
  if (!ok) return false;
  // 5. The observation set: inputs, then outputs, then the average units of the main preparation.
  const int32_t columns = static_cast<int32_t>(prepared.size());
  auto obs = MakeObservationSet(observations, prepared, frame);
  // 6. The reference set: every unit of the data set, the same columns picked by name.
  const TDataset& data = *frame.RefSet;
  auto ref = std::make_unique<TDataset>(data.m(), columns);
  ref->Name = data.Name;
  ref->CaseNames = data.CaseNames;
  for (int32_t t = 1; t <= columns; ++t) {
    ref->VarNames.Add(obs->VarNames[t - 1]);
    for (int32_t i = 1; i <= data.m(); ++i) ref->SetE(i, t, data.E(i, ref_columns[t - 1]));
  }
  frame.Ref = std::move(ref);
  frame.Obs = std::move(obs);
  return true;
}

TRunOutcome TDeaProgram::TestBtnClick() {
  const TRunPortScope port(Run);
  TMaskedFloatingPoint masked;
  files_written_.clear();
  last_was_test_ = true;
  for (auto& report : test_reports_) report.reset();
  struct TFreeGlobals {
    TDeaProgram& program;
    ~TFreeGlobals() { program.FreeGlobals(); }
  } free_globals{*this};
  InitialiseGlobals();
  // The test needs the main model's radial efficiency only: no prices, no other measure.
  const TDGP dgp = MainModel.DGP();
  Measures = std::make_unique<TMeasures>(
      TMeasureSet{dgp.SRadial == outp ? MeasureType::E2 : MeasureType::E1}, dgp);
  BootIterations = BootParams.Iterations;
  BootFront = std::make_unique<TBootFront>(BootParams);
  ChecksFailedHere = !PrepareDataSets() || !PrepareAlternateDataSets() || !CheckBootstrap();
  if (!Cluster->AllTrue(!ChecksFailedHere)) {
    Status("Finished running");
    return TRunOutcome::kChecksFailed;
  }

  // The reports, one row per observation and average unit.
  const TDataset& obs = *MainModel.Obs;
  auto make_report = [&](const TModelFrame& frame, const std::string& kind,
                         const std::string& short_name, bool adjust) {
    auto report =
        std::make_unique<TBootReport>(frame.Obs->m() - n_AU, n_AU, BootParams, frame.Obs->CaseNames,
                                      Groups, GroupOf, frame.ModelName + kind, short_name);
    report->Descriptives = false;
    report->Adjust = adjust;
    // The two models' radial efficiencies may take their intervals on the distance scale; the
    // S2 ratio is reported as its plain bootstrap distribution.
    report->Reciprocal = adjust && BootParams.IntervalScale == TIntervalScale::Reciprocal;
    return report;
  };
  test_reports_[0] = make_report(MainModel, " Main Bootstrapped", "Main Boot", true);
  test_reports_[1] = make_report(AlternateModel, " Alternate Bootstrapped", "Alt Boot", true);
  test_reports_[2] = make_report(MainModel, " S2 statistic Bootstrapped", "S2 Boot", false);
  // Every file of the test is named, checked and locked before the first is written (by rank 0,
  // which writes them all).
  std::unique_ptr<TOutputSession> outputs;
  if (Cluster->Root()) outputs = OwnOutputs(PlannedTestOutputs(), "test");
  TBootReport& main_report = *test_reports_[0];
  TBootReport& alt_report = *test_reports_[1];
  TBootReport& s2_report = *test_reports_[2];
  auto put = [&](int32_t k, const TTestModel& main, const TTestModel& alt) {
    for (int32_t i = 1; i <= obs.m(); ++i) {
      main_report.PutValue(k, i, main.model->E.E1(i));
      alt_report.PutValue(k, i, alt.model->E.E1(i));
      s2_report.PutValue(k, i, main_report.GetValue(k, i) / alt_report.GetValue(k, i));
    }
  };

  // The index maps from the main reference set to the alternate one.
  const TDataset& main_ref = *MainModel.Ref;
  const TDataset& alt_ref = *AlternateModel.Ref;
  const std::vector<int32_t> unit_map = UnitMap(main_ref, alt_ref);
  const std::vector<int32_t> variable_map = VariableMap(main_ref, alt_ref);
  // The alternate reference data are the main's, unit for unit and variable for variable: the
  // iterations' pseudo sets are then the same for both models.
  bool same_reference = main_ref.m() == alt_ref.m() && main_ref.n() == alt_ref.n();
  for (int32_t p = 1; same_reference && p <= main_ref.m(); ++p) same_reference = unit_map[p] == p;
  for (int32_t j = 1; same_reference && j <= main_ref.n(); ++j)
    same_reference = variable_map[j] == j;

  // Both models on the observed data (rank 0 reports them; the other ranks of a job only run
  // their share of the iterations).
  boot_hints_ = TBootHints();
  alt_hints_ = TBootHints();
  if (Cluster->Root()) {
    TTestModel main = MakeTestModel(MainModel, Run.ThreadCount());
    TTestModel alt = MakeTestModel(AlternateModel, Run.ThreadCount());
    // The optima on the data start the bootstrap's programmes.
    main.model->KeepOptimumUnits = true;
    alt.model->KeepOptimumUnits = true;
    Status("Running the main and the alternate model");
    int32_t main_code = 0;
    const int32_t alt_code = SolveBoth(main, main_ref, AllRows(main_ref), alt, alt_ref,
                                       AllRows(alt_ref), same_reference, main_code);
    boot_hints_.Take(dgp.SType, dgp.SRadial, *main.model, main.origin);
    const TDGP alt_dgp_hint = AlternateModel.DGP();
    alt_hints_.Take(alt_dgp_hint.SType, alt_dgp_hint.SRadial, *alt.model, alt.origin);
    SolverCode = main_code;
    Status(SolveStatusText("Main model " + StypeString(dgp.SType) + " " + OrientWords(dgp.SRadial),
                           *main.model));
    // As in a run: the units without a value on the data are named (and make the command line
    // exit with 4).
    WarnUnitsWithoutValue(*main.model);
    const TDGP alt_dgp = AlternateModel.DGP();
    SolverCode = alt_code;
    Status(SolveStatusText(
        "Alternate model " + StypeString(alt_dgp.SType) + " " + OrientWords(alt_dgp.SRadial),
        *alt.model));
    WarnUnitsWithoutValue(*alt.model);
    put(0, main, alt);
  }

  // The bootstrap under the main model.
  const int32_t iterations = BootIterations;
  {
    const TBootProgressScope progress(BootStatus(), iterations);
    PrepareFronts({&boot_hints_, &alt_hints_});
    const std::vector<TBootReport*> reports = {&main_report, &alt_report, &s2_report};
    RunIterations(iterations, reports, [&, this]() -> TIterationWork {
      // The pseudo sets are screened by dominance, and by the additive programmes only when
      // the solves against a set are many for its size.
      auto main = std::make_shared<TTestModel>(MakeTestModel(MainModel, 1));
      auto alt = std::make_shared<TTestModel>(MakeTestModel(AlternateModel, 1));
      main->pseudo = true;
      alt->pseudo = true;
      main->hints = &boot_hints_;
      main->references = main_ref.m();
      alt->hints = &alt_hints_;
      alt->references = alt_ref.m();
      auto front = std::make_shared<TDataset>();
      auto alt_front = std::make_shared<TDataset>();
      auto origin = std::make_shared<TRowOrigin>();
      auto alt_origin = std::make_shared<TRowOrigin>();
      return
          [&, this, main, alt, front, alt_front, origin, alt_origin](int32_t k, std::string& last) {
            BootFront->GetFrontSet(k, *front);
            boot_hints_.FrontOrigin(*BootFront, k, *origin);
            int32_t main_code = 0;
            if (same_reference) {
              const int32_t code =
                  SolveBoth(*main, *front, *origin, *alt, *front, *origin, true, main_code);
              put(k, *main, *alt);
              last = "Alternate ";
              return code;
            }
            // The alternate reference set: the units of the pseudo set (in its order), with the
            // pseudo values of the variables both models use and the observed values of the others.
            // The pseudo set lists reference units in their order, so its rows are matched by
            // walking the main reference set.
            const int32_t rows = front->m();
            *alt_front = TDataset(rows, alt_ref.n());
            alt_front->VarNames = alt_ref.VarNames;
            alt_origin->clear();
            int32_t kept = 0;
            int32_t p = 1;
            for (int32_t r = 1; r <= rows; ++r) {
              while (p <= main_ref.m() && main_ref.CaseNames[p - 1] != front->CaseNames[r - 1]) ++p;
              if (p > main_ref.m()) break;
              const int32_t a = unit_map[p++];
              if (a == 0) continue;
              alt_origin->push_back(a - 1);
              alt_front->AssignRow(++kept, alt_ref, a);
              alt_front->CaseNames.Add(alt_ref.CaseNames[a - 1]);
              for (int32_t j = 1; j <= front->n(); ++j)
                if (variable_map[j] > 0) alt_front->SetE(kept, variable_map[j], front->E(r, j));
            }
            if (kept < rows) {
              TDataset trimmed(kept, alt_ref.n());
              trimmed.VarNames = alt_front->VarNames;
              trimmed.CaseNames = alt_front->CaseNames;
              for (int32_t r = 1; r <= kept; ++r) trimmed.AssignRow(r, *alt_front, r);
              *alt_front = std::move(trimmed);
            }
            const int32_t code =
                SolveBoth(*main, *front, *origin, *alt, *alt_front, *alt_origin, false, main_code);
            put(k, *main, *alt);
            last = "Alternate ";
            return code;
          };
    });
  }
  if (BootCancelled)
    for (auto& report : test_reports_) report->KeepIterations(BootCompleted, true);
  if (!Cluster->Root()) return BootCancelled ? TRunOutcome::kCancelled : TRunOutcome::kFinished;

  // The reports (none when no iteration completed), the summary and the record.
  UserPort().ShowProgress(false);
  if (BootCompleted > 0) {
    for (auto& report : test_reports_) {
      report->Threads = Run.Threads;
      report->Write();
      for (const std::string& file : report->FileNames()) files_written_.push_back(file);
    }
    WarnBootGaps({{"Main", test_reports_[0].get()},
                  {"Alt", test_reports_[1].get()},
                  {"S2", test_reports_[2].get()}});
  }
  files_written_.push_back(WriteTestSummary());
  files_written_.push_back(WriteRunRecord());
  files_written_.push_back(outputs->WriteChecksums(ChecksumFileName()));
  Status("Finished running");
  return BootCancelled ? TRunOutcome::kCancelled : TRunOutcome::kFinished;
}

std::vector<std::string> TDeaProgram::PlannedTestOutputs() const {
  std::vector<std::string> files = BootFront->FileNames();
  for (const auto& report : test_reports_)
    for (const std::string& file : report->FileNames()) files.push_back(file);
  files.push_back(TestSummaryFileName());
  files.push_back(RunRecordFileName());
  files.push_back(ChecksumFileName());
  return files;
}

std::string TDeaProgram::WriteTestSummary() const {
  const std::string file_name = TestSummaryFileName();
  TTextWriter out(file_name);
  out.WriteLine(MainModel.ModelName + " Test Summary");
  out.WriteLine();
  out.WriteLine("Null hypthesis model DGP:");
  MainModel.WriteDGP(out);
  out.WriteLine();
  out.WriteLine("Alternate hypthesis model DGP:");
  AlternateModel.WriteDGP(out);
  out.Close();
  return file_name;
}

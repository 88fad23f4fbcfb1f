// The measure bootstrap of a run: its checks, the reference fronts and the iterations, solved
// side by side by workers that each own a set of models.
#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>

#include "bootstrap/BootProgress.h"
#include "bootstrap/BootStatusU.h"
#include "effscope/core/maindea.h"

namespace {

constexpr std::array<TStype, kStypeCount> kScaleOrder = {fdh, vrs, nirs, ndrs, crs};
constexpr std::array<TSorient, 7> kSolveOrder = {inp, outp, cost, graph, directional, revenue, sbm};

// One bootstrap iteration's solves: for every scale type in use the pseudo set screened (starting
// from the previous scale type's set) and that scale type's models solved against it, each unit's
// programme started from the hints of the observed data. The screening first drops the dominated
// units (cheap, and they change no efficiency); the additive programmes that would drop the
// remaining inefficient units run only when that scale type's solves are many for the units left
// (ScreenFully), where they save more than they cost. `origin` holds the origin of the front's
// rows on entry (it follows the screening). Returns the solver code of the last solve; `last`
// names the last model solved.
int32_t SolveIteration(TSolveModels& models, const TDataset& front, const TBootHints& hints,
                       TRowOrigin& origin, int32_t references, std::string& last) {
  int32_t code = -1;
  TDataset reference;
  const TDataset* R = &front;
  bool undominated = false;  // R holds no dominated unit
  bool efficient = false;    // R holds the Pareto-efficient units of the last scale type only
  TStype screened_type = fdh;
  bool chained = false;
  TStype last_type = fdh;
  const TRowOrigin front_origin = origin;
  for (TStype s : kScaleOrder) {
    if (!models.AnyOfType(s)) continue;
    // A scale type whose technology does not hold the last one's (ndrs after nirs) starts
    // again from the whole front.
    if (chained && !TechnologyWithin(last_type, s)) {
      R = &front;
      origin = front_origin;
      undominated = false;
      efficient = false;
    }
    chained = true;
    last_type = s;
    auto& pareto = static_cast<TParetoModel&>(*models.Model(s, add));
    auto screen = [&](bool dominance_only) {
      pareto.DominanceOnly = dominance_only;
      pareto.Obs_Data.Assign(*R);
      pareto.CaseNames = R->CaseNames;
      code = pareto.Solve();
      reference = pareto.ParetoSet();
      origin = ScreenedOrigin(pareto, origin);
      R = &reference;
      last = StypeString(s) + "/" + SorientString(add);
    };
    if (!undominated) screen(true);
    undominated = true;
    int32_t solves = 0;
    for (TSorient o : kSolveOrder)
      solves += models.fInclude(s, o) ? models.Model(s, o)->n_obs() : 0;
    if (s != fdh && !(efficient && screened_type == s) && ScreenFully(solves, R->m())) {
      screen(false);
      efficient = true;
      screened_type = s;
    }
    for (TSorient o : kSolveOrder) {
      if (!models.fInclude(s, o)) continue;
      auto& x = static_cast<TEfficiencyModel&>(*models.Model(s, o));
      x.Ref_Data.Assign(*R);
      hints.Apply(x, origin, references);
      code = x.Solve();
      last = StypeString(s) + "/" + SorientString(o);
    }
  }
  return code;
}

}  // namespace

uint64_t TDeaProgram::BootstrapMemoryNeed() const {
  const TDataset& obs = *MainModel.Obs;
  const uint64_t iterations = static_cast<uint64_t>(std::max(BootParams.Iterations, 0));
  const uint64_t report_rows =
      static_cast<uint64_t>(obs.m()) + TBootReport::kSummaryRows + Groups.size();
  uint64_t measures = 0;
  for (MeasureType MT : kAllMeasures) measures += Measures->Bootstrapped(MT) ? 1 : 0;
  // A model test keeps three reports: the two models' efficiencies and their ratio.
  if (last_was_test_) measures = 3;
  const TDataset& ref = MainModel.Ref ? *MainModel.Ref : obs;
  const uint64_t ref_units = static_cast<uint64_t>(ref.m());
  // The bootstrap values of every included measure, in single precision.
  uint64_t need = measures * report_rows * iterations * sizeof(float);
  // The draws: a double per unit and iteration, or a membership flag.
  need += iterations * ref_units * (BootParams.Homogenous ? sizeof(double) : 1);
  // A per-iteration file is written from a double copy of one measure's values.
  if (BootParams.FullReport) need += report_rows * iterations * sizeof(double);
  // Each worker's models: data, reference data and results, a few doubles per unit and variable.
  const uint64_t workers = static_cast<uint64_t>(Run.ThreadCount());
  need += workers * 16 * (static_cast<uint64_t>(obs.m()) + ref_units) *
          (static_cast<uint64_t>(obs.n()) + 2) * sizeof(double);
  return need;
}

bool TDeaProgram::CheckBootstrap() {
  bool ok = true;
  // Only the radial-type measures have a bootstrap procedure.
  if (Measures && !last_was_test_) {
    for (MeasureType MT : kAllMeasures)
      if (Measures->GetInclude(MT) && !Bootstrappable(MT) && !IsSbmCompanion(MT))
        ok = ShowWarning(MeasureCaption(MT) +
                         " cannot be bootstrapped: the bootstrap procedures are defined for the "
                         "radial-type measures only; run it without the bootstrap");
  }
  const TDataset& ref = MainModel.Ref ? *MainModel.Ref : *MainModel.Obs;
  if (BootParams.SubSample && !BootParams.Homogenous) {
    // The test solves the alternate model against the subsamples too.
    int32_t n_var = MainModel.Obs->n();
    if (last_was_test_ && AlternateModel.Obs) n_var = std::max(n_var, AlternateModel.Obs->n());
    const std::string problem =
        TBootFront::SampleShareProblem(ref.m(), BootParams.SampleShare, n_var);
    if (!problem.empty()) ok = ShowWarning(problem);
  }
  const uint64_t available = AvailableMemory ? AvailableMemory() : SystemAvailableMemory();
  const uint64_t need = BootstrapMemoryNeed();
  if (available > 0 && need > available) {
    ok = ShowWarning("The bootstrap needs about " + MegabytesText(need) + " of memory for " +
                     std::to_string(BootParams.Iterations) + " iterations of " +
                     std::to_string(MainModel.Obs->m()) + " units, but only " +
                     MegabytesText(available) +
                     " are available: choose fewer iterations or fewer measures");
  }
  return ok;
}

void TDeaProgram::PrepareFronts(const std::vector<TBootHints*>& hints) {
  // The other ranks of a job assemble their iterations from rank 0's fronts and draws, and start
  // their programmes from rank 0's hints.
  TBootCluster& cluster = *Cluster;
  if (!cluster.Root()) {
    std::string prepared;
    cluster.Broadcast(prepared);
    // Nothing comes when the preparation was cancelled on rank 0: so is the bootstrap here.
    if (prepared.empty())
      BootStatus().Cancel();
    else
      BootFront->RestorePrepared(prepared);
    // The hints come whether or not the preparation completed, so that every rank receives the
    // same broadcasts.
    for (TBootHints* h : hints) {
      std::string bytes;
      cluster.Broadcast(bytes);
      h->Restore(bytes);
    }
    return;
  }

  // One seeding per bootstrap: every draw of every iteration follows from it.
  BootSeed = Run.Seed != 0 ? Run.Seed : ClockSeed();
  TRandomGenerator& random = Run.Random;
  random.Seed(BootSeed);

  // The fronts, from the reference data's efficiencies measured against themselves.
  const TModelFrame& frame = MainModel;
  const TDGP dgp = frame.DGP();
  const TDataset& reference = frame.Ref ? *frame.Ref : *frame.Obs;
  auto model = TSolveModel::Setup<TQuantityModel>(dgp.SType, dgp.SRadial, frame.nn_inp, reference,
                                                  nullptr, false);
  model->fixed = frame.FixedVarsOrdered;
  model->SetThreads(Run.ThreadCount());
  BootStatus().SetIterationLine("Measuring the reference units against themselves");
  SolverCode = model->Solve();
  // A cancel stops the preparation; the iterations then see the cancel and run none.
  const bool complete =
      BootFront->Prepare(model->E, reference, frame.nn_inp, frame.FixedVarsOrdered, dgp.SType,
                         dgp.SRadial, random, {}, PreparationProgress(BootStatus()));
  for (const std::string& file : BootFront->FilesWritten()) files_written_.push_back(file);
  // The smoothed procedure's pseudo units come from the reference units with a finite
  // efficiency, in order.
  TRowOrigin kept;
  for (int32_t i = 1; i <= reference.mNet; ++i)
    if (i <= model->E.Length() && std::isfinite(model->E.E1(i))) kept.push_back(i - 1);
  for (TBootHints* h : hints) h->SetSmoothedRows(kept);
  if (cluster.Ranks() > 1) {
    std::string prepared = complete ? BootFront->SavePrepared() : std::string();
    cluster.Broadcast(prepared);
    for (TBootHints* h : hints) {
      std::string bytes = h->Save();
      cluster.Broadcast(bytes);
    }
  }
}

void TDeaProgram::RunIterations(int32_t iterations, const std::vector<TBootReport*>& reports,
                                const std::function<TIterationWork()>& worker) {
  const TIterationsDone done = RunBootIterations(BootStatus(), iterations, Run.Threads, worker,
                                                 SolverCode, *Cluster, reports);
  SolverCode = done.LastCode;
  BootCancelled = done.Cancelled;
  BootCompleted = done.Completed;
}

void TDeaProgram::RunBootstrap() {
  const int32_t iterations = BootIterations;
  // The progress display goes away however the bootstrap ends.
  const TBootProgressScope progress(BootStatus(), iterations);

  // The hints: each model's optimum on the observed data, its reference rows followed through
  // the screening chain of the run.
  boot_hints_ = TBootHints();
  const TModelFrame& frame = MainModel;
  const TDataset& reference = frame.Ref ? *frame.Ref : *frame.Obs;
  if (Cluster->Root()) {
    TRowOrigin all(static_cast<size_t>(reference.m()));
    for (int32_t r = 0; r < reference.m(); ++r) all[r] = r;
    TRowOrigin origin = all;
    bool chained = false;
    TStype last_type = fdh;
    for (TStype s : kScaleOrder) {
      if (!SolveModels->AnyOfType(s)) continue;
      // The run's screening chain starts again where the technologies are not nested.
      if (chained && !TechnologyWithin(last_type, s)) origin = all;
      chained = true;
      last_type = s;
      origin =
          ScreenedOrigin(static_cast<const TParetoModel&>(*SolveModels->Model(s, add)), origin);
      for (TSorient o : kSolveOrder)
        if (SolveModels->fInclude(s, o))
          boot_hints_.Take(s, o, static_cast<const TEfficiencyModel&>(*SolveModels->Model(s, o)),
                           origin);
    }
  }
  PrepareFronts({&boot_hints_});

  const int32_t references = reference.m();
  RunIterations(iterations, BootstrappedMeasures(), [this, &frame, references]() -> TIterationWork {
    auto models = std::make_shared<TSolveModels>();
    Measures->SetUpModelSet(*this, *models);
    // Every solve of a worker runs on the worker's own thread only, so that the workers do
    // not oversubscribe the cores.
    for (TStype s : kScaleOrder) {
      if (models->fInclude(s, add)) models->Model(s, add)->SetThreads(1);
      for (TSorient o : kSolveOrder) {
        if (!models->fInclude(s, o)) continue;
        auto& x = static_cast<TEfficiencyModel&>(*models->Model(s, o));
        x.fixed = frame.FixedVarsOrdered;
        x.SetThreads(1);
      }
    }
    auto front = std::make_shared<TDataset>();
    auto origin = std::make_shared<TRowOrigin>();
    return [this, models, front, origin, references](int32_t k, std::string& last) {
      BootFront->GetFrontSet(k, *front);
      boot_hints_.FrontOrigin(*BootFront, k, *origin);
      const int32_t code = SolveIteration(*models, *front, boot_hints_, *origin, references, last);
      Measures->Calculate(k, *this, *models);
      return code;
    };
  });

  if (BootCancelled) {
    for (MeasureType MT : kAllMeasures)
      Measures->Measure[static_cast<int>(MT)]->KeepIterations(
          Measures->Bootstrapped(MT) ? BootCompleted : 0, true);
  }
}

std::vector<TBootReport*> TDeaProgram::BootstrappedMeasures() const {
  std::vector<TBootReport*> reports;
  for (MeasureType MT : kAllMeasures)
    if (Measures->Bootstrapped(MT)) reports.push_back(Measures->Measure[static_cast<int>(MT)].get());
  return reports;
}

std::vector<std::string> TMeasures::WriteFullReports(const TDeaProgram& program) {
  std::vector<std::string> files;
  if (!program.Settings.Bootstrap || program.BootCompleted == 0 || !BootParams.FullReport)
    return files;
  for (MeasureType MT : kAllMeasures) {
    if (Bootstrapped(MT))
      for (const std::string& file : Measure[static_cast<int>(MT)]->WriteFull())
        files.push_back(file);
  }
  return files;
}

// The measure bootstrap of a run: its checks, the reference fronts and the iterations, solved
// side by side by workers that each own a set of models.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "BootProgress.h"
#include "BootStatusU.h"
#include "maindea.h"

namespace {

constexpr std::array<TStype, 4> kScaleOrder = {fdh, vrs, nirs, crs};
constexpr std::array<TSorient, 3> kSolveOrder = {inp, outp, cost};

std::string Megabytes(uint64_t bytes) {
  return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB";
}

// One bootstrap iteration's solves: the Pareto screening of every scale type in use, each
// starting from the previous one's efficient set, and the models of that scale type against it.
// Returns the solver code of the last solve; `last` names the last model solved.
int32_t SolveIteration(TSolveModels& models, const TDataset& front, std::string& last) {
  int32_t code = -1;
  TDataset reference;
  const TDataset* R = &front;
  for (TStype s : kScaleOrder) {
    if (!models.AnyOfType(s)) continue;
    auto& pareto = static_cast<TParetoModel&>(*models.Model(s, add));
    pareto.Obs_Data.Assign(*R);
    pareto.CaseNames = R->CaseNames;
    code = pareto.Solve();
    reference = pareto.ParetoSet();
    R = &reference;
    last = StypeString(s) + "/" + SorientString(add);
    for (TSorient o : kSolveOrder) {
      if (!models.fInclude(s, o)) continue;
      auto& x = static_cast<TEfficiencyModel&>(*models.Model(s, o));
      x.Ref_Data.Assign(*R);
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
  for (MeasureType MT : kAllMeasures) measures += Measures->GetInclude(MT) ? 1 : 0;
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
  const uint64_t workers = Threads > 0 ? static_cast<uint64_t>(Threads)
                                       : std::max(1u, std::thread::hardware_concurrency());
  need += workers * 16 * (static_cast<uint64_t>(obs.m()) + ref_units) *
          (static_cast<uint64_t>(obs.n()) + 2) * sizeof(double);
  return need;
}

bool TDeaProgram::CheckBootstrap() {
  bool ok = true;
  const TDataset& ref = MainModel.Ref ? *MainModel.Ref : *MainModel.Obs;
  if (BootParams.SubSample && !BootParams.Homogenous) {
    const std::string problem = TBootFront::SampleShareProblem(ref.m(), BootParams.SampleShare);
    if (!problem.empty()) ok = ShowWarning(problem);
  }
  const uint64_t available = AvailableMemory ? AvailableMemory() : SystemAvailableMemory();
  const uint64_t need = BootstrapMemoryNeed();
  if (available > 0 && need > available) {
    ok = ShowWarning("The bootstrap needs about " + Megabytes(need) + " of memory for " +
                     std::to_string(BootParams.Iterations) + " iterations of " +
                     std::to_string(MainModel.Obs->m()) + " units, but only " +
                     Megabytes(available) +
                     " are available: choose fewer iterations or fewer measures");
  }
  return ok;
}

void TDeaProgram::PrepareFronts() {
  TBootCluster& cluster = *Cluster;
  std::string prepared;
  if (cluster.Root()) {
    // One seeding per bootstrap: every draw of every iteration follows from it.
    BootSeed = BootParams.Seed != 0 ? BootParams.Seed : ClockSeed();
    TRandomGenerator& random = ProgramRandom();
    random.Seed(BootSeed);

    // The fronts, from the reference data's efficiencies measured against themselves.
    const TModelFrame& frame = MainModel;
    const TDGP dgp = frame.DGP();
    const TDataset& reference = frame.Ref ? *frame.Ref : *frame.Obs;
    auto model = TSolveModel::Setup<TQuantityModel>(dgp.SType, dgp.SRadial, frame.nn_inp,
                                                    reference, nullptr, false);
    model->fixed = frame.FixedVarsOrdered;
    SolverCode = model->Solve();
    BootFront->Prepare(model->E, reference, frame.nn_inp, frame.FixedVarsOrdered, dgp.SType,
                       dgp.SRadial, random);
    for (const std::string& file : BootFront->FilesWritten()) files_written_.push_back(file);
    if (cluster.Ranks() > 1) prepared = BootFront->SavePrepared();
  }
  // The other ranks assemble their iterations from rank 0's fronts and draws.
  if (cluster.Ranks() > 1) {
    cluster.Broadcast(prepared);
    if (!cluster.Root()) BootFront->RestorePrepared(prepared);
  }
}

void TDeaProgram::RunIterations(int32_t iterations, const std::function<TIterationWork()>& worker,
                                const std::vector<TBootReport*>& reports) {
  TBootStatus& status = BootStatus();
  TBootCluster& cluster = *Cluster;
  // This rank's share of the iterations (all of them in one process). Workers take the share's
  // iterations in ascending order and always finish the one they took, so the iterations
  // completed when a cancel stops the hand-out are the share's first ones.
  const int32_t share = cluster.ShareCount(iterations);
  const int32_t ranks = cluster.Ranks();
  status.SetModelLine("Running bootstrap iterations");
  const int32_t cores =
      Threads > 0 ? Threads
                  : static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
  const int32_t workers = std::max(1, std::min(cores, share));
  std::atomic<int32_t> next{1};
  std::atomic<int32_t> done{0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable changed;
  std::exception_ptr failure;
  std::string last_model;
  int32_t last_code = SolverCode;
  bool cancelled = false;

  auto work = [&]() {
    try {
      const TIterationWork iteration = worker();
      std::string last;
      while (!stop.load()) {
        const int32_t j = next.fetch_add(1);
        if (j > share) break;
        const int32_t code = iteration(cluster.ShareIteration(j), last);
        {
          std::lock_guard<std::mutex> lock(mutex);
          last_model = last;
          last_code = code;
        }
        done.fetch_add(1);
        changed.notify_one();
      }
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex);
      if (!failure) failure = std::current_exception();
      stop.store(true);
      changed.notify_one();
    }
  };
  cluster.Begin();
  // A cancel given while the fronts were prepared stops the bootstrap before any iteration.
  std::vector<std::thread> threads;
  if (status.Cancelled()) {
    cancelled = true;
    cluster.AnnounceStop();
  } else {
    threads.reserve(static_cast<size_t>(workers));
    for (int32_t w = 0; w < workers; ++w) threads.emplace_back(work);
  }

  // The calling thread shows progress (of all ranks, estimated from this one's share) and
  // watches for a cancel here or a stop of another rank.
  if (!cancelled) {
    std::unique_lock<std::mutex> lock(mutex);
    int32_t shown = -1;
    while (true) {
      changed.wait_for(lock, std::chrono::milliseconds(100));
      const int32_t completed = done.load();
      if (completed != shown) {
        shown = completed;
        const int32_t overall = std::min(iterations, completed * ranks);
        const std::string line = "Iteration: " + std::to_string(overall) + "/" +
                                 std::to_string(iterations) + " " + last_model;
        lock.unlock();
        status.SetBarPosition(overall);
        status.SetIterationLine(line);
        lock.lock();
      }
      if (failure) {
        cluster.AnnounceStop();
        break;
      }
      if (completed >= share) break;
      lock.unlock();
      const bool cancel = status.Cancelled();
      const bool stopped = cancel || cluster.StopAnnounced();
      lock.lock();
      if (stopped) {
        stop.store(true);
        cancelled = cancel;
        if (cancel) cluster.AnnounceStop();
        break;
      }
    }
  }
  for (std::thread& thread : threads) thread.join();
  SolverCode = last_code;

  if (ranks == 1) {
    if (failure) std::rethrow_exception(failure);
    BootCompleted = done.load();
    BootCancelled = cancelled;
    return;
  }
  // Every rank learns what the others did; a failed rank stops all of them without reports.
  TShareStatus mine;
  mine.done = done.load();
  mine.cancelled = cancelled;
  if (failure) {
    mine.failed = true;
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      mine.message = e.what();
    } catch (...) {
      mine.message = "an unknown error";
    }
  }
  const TClusterOutcome outcome = cluster.Finish(mine, iterations);
  if (outcome.failed_rank >= 0)
    throw EClusterFailure("the bootstrap failed on rank " + std::to_string(outcome.failed_rank) +
                          " of " + std::to_string(ranks) + ": " + outcome.message +
                          "; no reports were written");
  cluster.GatherIterations(reports, outcome.completed);
  BootCompleted = outcome.completed;
  BootCancelled = outcome.cancelled;
}

void TDeaProgram::RunBootstrap() {
  const int32_t iterations = BootIterations;
  // The progress display goes away however the bootstrap ends.
  const TBootProgressScope progress(BootStatus(), iterations);

  PrepareFronts();

  const TModelFrame& frame = MainModel;
  RunIterations(iterations, [this, &frame]() -> TIterationWork {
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
    return [this, models, front](int32_t k, std::string& last) {
      BootFront->GetFrontSet(k, *front);
      const int32_t code = SolveIteration(*models, *front, last);
      Measures->Calculate(k, *this, *models);
      return code;
    };
  }, BootstrappedMeasures());

  if (BootCancelled) {
    for (MeasureType MT : kAllMeasures)
      Measures->Measure[static_cast<int>(MT)]->KeepIterations(
          Measures->GetInclude(MT) ? BootCompleted : 0, true);
  }
}

std::vector<TBootReport*> TDeaProgram::BootstrappedMeasures() const {
  std::vector<TBootReport*> reports;
  for (MeasureType MT : kAllMeasures)
    if (Measures->GetInclude(MT)) reports.push_back(Measures->Measure[static_cast<int>(MT)].get());
  return reports;
}

std::vector<std::string> TMeasures::WriteFullReports(const TDeaProgram& program) {
  std::vector<std::string> files;
  if (!program.Settings.Bootstrap || program.BootCompleted == 0 || !BootParams.FullReport)
    return files;
  for (MeasureType MT : kAllMeasures) {
    if (GetInclude(MT)) files.push_back(Measure[static_cast<int>(MT)]->WriteFull());
  }
  return files;
}

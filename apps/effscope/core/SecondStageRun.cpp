// The run's partial frontiers with their outlier view, the environmental variables and the second
// stage: the truncated regression of the units' distances on their environment, with its
// parametric bootstrap (algorithm 1) or with a first bootstrap that corrects the distances for
// their bias before the regression (algorithm 2).
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "bootstrap/BootProgress.h"
#include "bootstrap/SecondStage.h"
#include "effscope/core/maindea.h"

namespace {

// Marks a unit without a distance; regress drops it because it fails isfinite.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// A unit whose score is below 1 by more than the solver's tolerance is inefficient: only these
// enter the truncated regression (an efficient unit's distance, exactly 1, lies on the
// truncation point and has no density there).
constexpr double kEfficientTolerance = 1e-9;
// The random streams of the second stage's loops, apart from the measures' bootstrap.
constexpr uint32_t kFirstLoopStream = 1;
// Both loops draw from the same seed and iteration number, so different stream numbers are what
// keep their draws apart.
constexpr uint32_t kRegressionStream = 2;

// Takes zero-based rows into names and names at most 20 of them. For 23 rows this gives 20 names,
// then " and 3 more".
std::string UnitList(const TNameList& names, const std::vector<int32_t>& rows) {
  constexpr size_t kNamed = 20;
  std::string text;
  for (size_t k = 0; k < rows.size() && k < kNamed; ++k)
    text += (k > 0 ? ", " : "") + names[static_cast<size_t>(rows[k])];
  if (rows.size() > kNamed) text += " and " + std::to_string(rows.size() - kNamed) + " more";
  return text;
}

}  // namespace

// kNone gives "none", and so does any value outside the three cases. This is the word written
// after --second-stage and under "Second stage" in the record.
std::string SecondStageName(TSecondStage stage) {
  switch (stage) {
    case TSecondStage::kSW1:
      return "sw1";
    case TSecondStage::kSW2:
      return "sw2";
    case TSecondStage::kNone:
      break;
  }
  return "none";
}

// The columns are one-based columns of ObsFileSet, and EnvSet gets one column per environmental
// variable with one row per observation unit. Every check runs, so all problems are named
// together. ok takes the result of ShowWarning, and EnvSet is filled only when ok stays true.
bool TDeaProgram::PrepareEnvironment(const std::vector<int32_t>& columns) {
  // Cleared first, so an empty list or a failed check leaves no set from an earlier run behind.
  EnvSet = TDataset();
  if (columns.empty()) return true;
  const TDataset& observations = *ObsFileSet;
  bool ok = true;
  const int32_t units = observations.m();
  TDataset env(units, static_cast<int32_t>(columns.size()));
  env.Descriptives = false;
  env.CaseNames = observations.CaseNames;
  for (size_t k = 0; k < columns.size(); ++k) {
    const int32_t column = columns[k];
    const std::string& name = observations.VarNames[column - 1];
    env.VarNames.Add(name);
    int32_t missing = 0;
    for (int32_t i = 1; i <= units; ++i) {
      const double v = observations.E(i, column);
      // Only the first missing value of each variable is named. The value, NaN included, is still
      // copied.
      if (!std::isfinite(v) && ++missing == 1)
        ok = ShowWarning("The environmental variable " + name + " has no number for unit " +
                         observations.CaseNames[i - 1]);
      env.SetE(i, static_cast<int32_t>(k) + 1, v);
    }
    // The constant test runs only when nothing is missing and compares exactly with the first
    // unit; three units all holding 5 are warned about.
    if (missing == 0 && units > 0) {
      const double first = observations.E(1, column);
      bool constant = true;
      for (int32_t i = 2; i <= units && constant; ++i) constant = observations.E(i, column) == first;
      if (constant)
        ok = ShowWarning("The environmental variable " + name +
                         " has the same value for every unit: it cannot be told apart from the "
                         "regression's constant");
    }
  }
  // The regression estimates a constant, one coefficient per variable and sigma, and needs more
  // units than that (only the inefficient units enter it, which the run checks once it knows
  // them).
  const int32_t parameters = static_cast<int32_t>(columns.size()) + 2;
  // For example, two environmental variables give 4 parameters, so at least 5 units are needed.
  // The count here is every unit.
  if (Settings.SecondStage != TSecondStage::kNone && units <= parameters)
    ok = ShowWarning("The second stage estimates " + std::to_string(parameters) +
                     " parameters (a constant, " + std::to_string(columns.size()) +
                     " environmental variable(s) and sigma) but there are only " +
                     std::to_string(units) + " units");
  if (ok) EnvSet = std::move(env);
  return ok;
}

// Returns at once unless OM or OA is included. The reference set is frame.Ref when there is one.
// Otherwise it is the observations, counting only their mNet real units.
void TDeaProgram::ComputePartialFrontiers() {
  const bool om = Measures->GetInclude(MeasureType::OM);
  if (!om && !Measures->GetInclude(MeasureType::OA)) return;
  const TModelFrame& frame = MainModel;
  const TDataset& obs = *frame.Obs;
  const TDataset& ref = frame.Ref ? *frame.Ref : obs;
  const int32_t references = frame.Ref ? ref.m() : obs.mNet;
  // Index 0 always holds the chosen order m. With OM the outlier orders follow it. Calculate reads
  // OM from front(), and WriteOutlierFile drops index 0.
  PartialOrders = {Settings.OrderM};
  if (om)
    for (int32_t m : OutlierOrders(references)) PartialOrders.push_back(m);
  Status("Computing the partial frontiers (order m " + std::to_string(Settings.OrderM) +
         ", order alpha " + FloatText(Settings.OrderAlpha, '.') + ")");
  PartialScores = PartialFrontierScores(obs, ref, frame.nn_inp, frame.FixedVarsOrdered,
                                        frame.DGP().SRadial, PartialOrders, Settings.OrderAlpha,
                                        Run.ThreadCount());
  // Units are found unscored from their order-alpha score alone, over every observation row,
  // average units included.
  std::vector<int32_t> unscored;
  for (int32_t i = 0; i < obs.m(); ++i)
    if (std::isnan(PartialScores.OrderAlpha[static_cast<size_t>(i)])) unscored.push_back(i);
  if (!unscored.empty())
    ShowWarning("OM/OA: no partial-frontier score for " + std::to_string(unscored.size()) +
                (unscored.size() == 1 ? " unit" : " units") +
                " that no reference unit could replace (" +
                (frame.DGP().SRadial == outp ? "none uses at most its inputs"
                                             : "none produces at least its outputs") +
                "): " + UnitList(obs.CaseNames, unscored));
}

// Needs ComputePartialFrontiers to have run with OM included. Column k of view_scores and ms[k]
// refer to the same order, because both drop index 0. Only the mNet real units are passed on.
std::string TDeaProgram::WriteOutlierFile() const {
  const TModelFrame& frame = MainModel;
  const TDataset& obs = *frame.Obs;
  const std::vector<int32_t> ms(PartialOrders.begin() + 1, PartialOrders.end());
  // The view's scores: the outlier columns of the partial scores, for the real units.
  TPartialScores view_scores;
  for (int32_t i = 0; i < obs.mNet; ++i) {
    const std::vector<double>& row = PartialScores.OrderM[static_cast<size_t>(i)];
    view_scores.OrderM.emplace_back(row.begin() + 1, row.end());
  }
  // The view gives the number of units scored, and for each order the count and share beyond 1.
  // Its staying list holds zero-based units, which index CaseNames and view_scores directly.
  const TOutlierView view = MakeOutlierView(view_scores, ms, obs.mNet);
  const std::string file_name = OutlierFileName();
  TTextWriter out(file_name);
  out.WriteLine(file_name);
  frame.WriteDGP(out);
  out.WriteLine("Units scored: ," + std::to_string(view.scored));
  // One row per outlier order. With no outlier orders the table has no rows.
  TDataset shares(static_cast<int32_t>(ms.size()), 3);
  shares.Name = "Share of the units beyond the order-m frontier (score above 1)";
  shares.Descriptives = false;
  for (const char* column : {"m", "Units beyond", "Share beyond"}) shares.VarNames.Add(column);
  for (size_t k = 0; k < ms.size(); ++k) {
    const int32_t row = static_cast<int32_t>(k) + 1;
    shares.CaseNames.Add("m=" + std::to_string(ms[k]));
    shares.SetE(row, 1, ms[k]);
    shares.SetE(row, 2, view.beyond[k]);
    shares.SetE(row, 3, view.share[k]);
  }
  out.WriteLine();
  shares.AppendCSV(out);
  out.WriteLine();
  // One row per unit in the staying list, one column per order. The caption names the last order,
  // or "-" when there is none.
  TDataset staying(static_cast<int32_t>(view.staying.size()), static_cast<int32_t>(ms.size()));
  staying.Name = "Units beyond the frontier at m = " +
                 (ms.empty() ? std::string("-") : std::to_string(ms.back())) +
                 ", with their order-m scores";
  staying.Descriptives = false;
  for (int32_t m : ms) staying.VarNames.Add("m=" + std::to_string(m));
  for (size_t r = 0; r < view.staying.size(); ++r) {
    const int32_t unit = view.staying[r];
    staying.CaseNames.Add(obs.CaseNames[static_cast<size_t>(unit)]);
    for (size_t k = 0; k < ms.size(); ++k)
      staying.SetE(static_cast<int32_t>(r) + 1, static_cast<int32_t>(k) + 1,
                   view_scores.OrderM[static_cast<size_t>(unit)][k]);
  }
  staying.AppendCSV(out);
  out.Close();
  return file_name;
}

// Needs EnvSet rows aligned with the observation rows, and the radial score of the DGP computed;
// InitialiseGlobals adds E1 or E2 for that. On any failure, give_up stores the problem in
// SecondStageProblem, warns and returns false, and no file is written.
bool TDeaProgram::RunSecondStage() {
  const TModelFrame& frame = MainModel;
  const TDGP dgp = frame.DGP();
  const TDataset& obs = *frame.Obs;
  const int32_t units = obs.mNet;
  const bool sw2 = Settings.SecondStage == TSecondStage::kSW2;
  // Used as "return give_up(...)", so each failure leaves the method at that point.
  auto give_up = [this](const std::string& problem) {
    SecondStageProblem = problem;
    ShowWarning("Second stage: " + problem + "; no table is written");
    return false;
  };
  // The distances: reciprocals of the DGP's radial scores, 1 on the frontier.
  const TMeasure& score =
      *Measures->Measure[static_cast<int>(dgp.SRadial == outp ? MeasureType::E2 : MeasureType::E1)];
  // Sized to mNet, so average units never enter. For example, E1 = 0.8 gives a distance of 1.25,
  // while a score that is zero, negative or not finite leaves NaN.
  std::vector<double> delta(static_cast<size_t>(units), kNaN);
  std::vector<int32_t> unscored;
  for (int32_t i = 1; i <= units; ++i) {
    const double e = score.GetValue(0, i);
    if (std::isfinite(e) && e > 0)
      delta[static_cast<size_t>(i - 1)] = 1 / e;
    else
      unscored.push_back(i - 1);
  }
  if (!unscored.empty())
    ShowWarning("Second stage: " + std::to_string(unscored.size()) +
                " unit(s) without a radial score are left out: " +
                UnitList(obs.CaseNames, unscored));
  const int32_t vars = EnvSet.n();
  std::vector<std::string> names = {"constant"};
  for (int32_t j = 0; j < vars; ++j) names.push_back(EnvSet.VarNames[static_cast<size_t>(j)]);
  names.push_back("sigma");
  // Takes a zero-based unit i and reads EnvSet row i + 1.
  auto environment = [&](int32_t i) {
    std::vector<double> z(static_cast<size_t>(vars));
    for (int32_t j = 1; j <= vars; ++j) z[static_cast<size_t>(j - 1)] = EnvSet.E(i + 1, j);
    return z;
  };
  // The regression over the units whose distance exceeds 1.
  auto regress = [&](const std::vector<double>& distances, std::vector<std::vector<double>>& z,
                     int32_t& count) {
    std::vector<double> y;
    z.clear();
    for (int32_t i = 0; i < units; ++i) {
      const double d = distances[static_cast<size_t>(i)];
      // The threshold 1/(1 - 1e-9) is about 1.000000001, so a distance within that of 1 counts as
      // efficient. z is rebuilt with only the kept units, so it stays aligned with y.
      if (std::isfinite(d) && d > 1 / (1 - kEfficientTolerance)) {
        y.push_back(d);
        z.push_back(environment(i));
      }
    }
    count = static_cast<int32_t>(y.size());
    return FitTruncatedRegression(y, z);
  };

  // One seed for every draw of the second stage: the run's, or the measures' bootstrap's.
  const uint32_t seed = Run.Seed != 0 ? Run.Seed : (Settings.Bootstrap ? BootSeed : ClockSeed());
  BootSeed = seed;
  // The regression bootstrap takes BootParams' iteration count even when the measures are not
  // bootstrapped.
  const int32_t iterations = BootParams.Iterations;

  std::vector<std::vector<double>> z;
  int32_t regressed = 0;
  TTruncatedFit fit = regress(delta, z, regressed);
  // An empty regression is named before a non-converged one.
  if (regressed == 0) return give_up("every unit is efficient: there is nothing to regress");
  if (!fit.Converged)
    return give_up("the truncated regression over the " + std::to_string(regressed) +
                   " inefficient units failed: " + fit.Problem);

  if (sw2) {
    // The first bootstrap: pseudo units drawn from the fitted model, the units measured against
    // them, and each unit's distance corrected by its bootstrap bias.
    const int32_t first = Settings.FirstIterations;
    // The sample holds the observed rows of the scored units in the observation columns (inputs,
    // then outputs), so the pseudo data share its layout.
    std::vector<int32_t> scored;
    for (int32_t i = 0; i < units; ++i)
      if (std::isfinite(delta[static_cast<size_t>(i)])) scored.push_back(i);
    TDataset sample(static_cast<int32_t>(scored.size()), obs.n());
    sample.VarNames = obs.VarNames;
    for (size_t r = 0; r < scored.size(); ++r) {
      sample.CaseNames.Add(obs.CaseNames[static_cast<size_t>(scored[r])]);
      for (int32_t j = 1; j <= obs.n(); ++j)
        sample.SetE(static_cast<int32_t>(r) + 1, j, obs.E(scored[r] + 1, j));
    }
    // Iteration k writes only slot k - 1, so workers never write the same vector.
    std::vector<std::vector<double>> boot(static_cast<size_t>(first));
    {
      const TBootProgressScope progress(BootStatus(), first);
      BootStatus().SetModelLine("Second stage: bias correction of the scores");
      const TIterationsDone done = RunBootIterations(
          BootStatus(), first, Run.Threads,
          [&]() -> TIterationWork {
            // Each call of the factory builds its own single-threaded model on the sample, and its
            // own pseudo matrix, which the returned work reuses on every iteration. Ref_Data is
            // replaced on each iteration, so the sample is measured against pseudo units.
            auto model = std::shared_ptr<TQuantityModel>(TSolveModel::Setup<TQuantityModel>(
                dgp.SType, dgp.SRadial, frame.nn_inp, sample, nullptr, false));
            model->fixed = frame.FixedVarsOrdered;
            model->SetThreads(1);
            auto pseudo = std::make_shared<TDoubleMatrix>();
            return [&, model, pseudo](int32_t k, std::string& last) {
              // The draws of iteration k depend only on the seed, the stream and k, not on which
              // thread runs it.
              TStreamRandom random(seed, kFirstLoopStream, k);
              pseudo->Dim(sample.m(), sample.n());
              for (int32_t r = 1; r <= sample.m(); ++r) {
                const int32_t i = scored[static_cast<size_t>(r - 1)];
                const std::vector<double> zi = environment(i);
                // mu is the constant plus the sum of each coefficient times the unit's
                // environment; the drawn distance follows a normal with mu and sigma, truncated at
                // 1.
                double mu = fit.Beta[0];
                for (int32_t j = 0; j < vars; ++j)
                  mu += fit.Beta[static_cast<size_t>(j) + 1] * zi[static_cast<size_t>(j)];
                const double drawn = DrawTruncatedNormal(mu, fit.Sigma, 1.0, random);
                const double d = delta[static_cast<size_t>(i)];
                // The unit's projection on the frontier, moved out by the drawn distance.
                for (int32_t j = 1; j <= sample.n(); ++j) {
                  const bool is_input = j <= frame.nn_inp;
                  // Input orientation scales the inputs, output orientation the outputs, and fixed
                  // variables are never scaled. For example, an input of 10 with a distance of
                  // 1.25 projects to 8, and a drawn distance of 1.5 moves it to 12.
                  const bool scaled = is_input == (dgp.SRadial != outp) &&
                                      frame.FixedVarsOrdered.E1(j) != 1;
                  double v = sample.E(r, j);
                  if (scaled) v *= is_input ? drawn / d : d / drawn;
                  pseudo->SetE(r, j, v);
                }
              }
              model->Ref_Data.Assign(*pseudo);
              const int32_t code = model->Solve();
              std::vector<double>& values = boot[static_cast<size_t>(k - 1)];
              values.assign(scored.size(), kNaN);
              for (int32_t r = 1; r <= sample.m(); ++r) {
                const double e = model->E.E1(r);
                // A score that is not finite or not positive leaves the unit NaN in that
                // iteration.
                if (std::isfinite(e) && e > 0) values[static_cast<size_t>(r - 1)] = 1 / e;
              }
              last = "second stage " + StypeString(dgp.SType) + "/" + SorientString(dgp.SRadial);
              return code;
            };
          },
          SolverCode);
      SolverCode = done.LastCode;
      // A cancellation sets BootCancelled and abandons the whole second stage.
      if (done.Cancelled) {
        BootCancelled = true;
        return give_up("cancelled during the bias correction");
      }
    }
    // The bias-corrected distances: 2 delta - the mean of its bootstrap values, for units with
    // a value in at least half of the iterations.
    std::vector<double> corrected(static_cast<size_t>(units), kNaN);
    for (size_t r = 0; r < scored.size(); ++r) {
      double sum = 0;
      int32_t count = 0;
      for (const std::vector<double>& values : boot)
        if (std::isfinite(values[r])) {
          sum += values[r];
          ++count;
        }
      const size_t i = static_cast<size_t>(scored[r]);
      // For example, a distance of 1.25 with a bootstrap mean of 1.3 over 60 of 100 iterations
      // gives 1.2. With values in only 40 of 100 iterations the unit stays NaN and the regression
      // drops it.
      if (2 * count >= first) corrected[i] = 2 * delta[i] - sum / count;
    }
    // z now holds the environments of the corrected units, and the regression bootstrap uses
    // these.
    fit = regress(corrected, z, regressed);
    if (regressed == 0)
      return give_up("no unit's bias-corrected distance exceeds 1: there is nothing to regress");
    if (!fit.Converged)
      return give_up("the truncated regression of the bias-corrected distances over " +
                     std::to_string(regressed) + " units failed: " + fit.Problem);
  }

  // The parametric bootstrap of the regression.
  TSecondStageEstimates estimates;
  estimates.Names = names;
  // The constant and the coefficients come first and sigma last, in the same order as names.
  estimates.Estimate = fit.Beta;
  estimates.Estimate.push_back(fit.Sigma);
  estimates.Replications.assign(static_cast<size_t>(iterations), {});
  {
    const TBootProgressScope progress(BootStatus(), iterations);
    BootStatus().SetModelLine("Second stage: bootstrap of the regression");
    const TIterationsDone done = RunBootIterations(
        BootStatus(), iterations, Run.Threads,
        [&]() -> TIterationWork {
          return [&](int32_t k, std::string& last) {
            TStreamRandom random(seed, kRegressionStream, k);
            // Each replication writes only its own slot. A replication that did not converge ends
            // in NaN, which the count below reads.
            estimates.Replications[static_cast<size_t>(k - 1)] = Replicate(fit, z, random);
            last = "second stage regression";
            return 0;
          };
        },
        SolverCode);
    if (done.Cancelled) {
      BootCancelled = true;
      return give_up("cancelled during the bootstrap of the regression");
    }
  }
  SecondStageResult = SecondStageTable(estimates);
  SecondStageResult.Name = "Truncated regression, bootstrap of " + std::to_string(iterations) +
                           " replications: estimate, mean, standard error, intervals (90, 95, "
                           "99 %) and whether 0 lies inside";
  int32_t failed = 0;
  for (const std::vector<double>& rep : estimates.Replications)
    if (std::isnan(rep.back())) ++failed;
  if (failed > 0)
    ShowWarning("Second stage: the regression failed to converge in " + std::to_string(failed) +
                " of " + std::to_string(iterations) +
                " bootstrap replications; column N counts those used");

  // Written only after every step succeeded. Pushing the name onto files_written_ lets the run
  // record and the checksums list it.
  const std::string file_name = SecondStageFileName();
  TTextWriter out(file_name);
  out.WriteLine(file_name);
  frame.WriteDGP(out);
  out.WriteLine(std::string("Algorithm: ,") + (sw2 ? "sw2" : "sw1"));
  out.WriteLine(std::string("Dependent: ,1/") + (dgp.SRadial == outp ? "E2" : "E1") +
                " truncated at 1");
  out.WriteLine("Units regressed: ," + std::to_string(regressed));
  out.WriteLine("Log-likelihood: ," + FloatText(fit.LogLikelihood, '.'));
  if (sw2) out.WriteLine("First iterations: ," + std::to_string(Settings.FirstIterations));
  out.WriteLine("Iterations: ," + std::to_string(iterations));
  out.WriteLine("Seed: ," + std::to_string(seed));
  out.WriteLine();
  SecondStageResult.AppendCSV(out);
  out.Close();
  files_written_.push_back(file_name);
  return true;
}

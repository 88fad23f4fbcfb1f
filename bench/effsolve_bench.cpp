// Times the programs' efficiency workflow (input-oriented vrs): Pareto screening of all units,
// then the radial efficiency of every unit against the Pareto-efficient units with all outputs
// (E, weights, slacks, shadow prices). The same job is done by the solver library, on one thread
// and on all threads, and by GLPK with one model per programme changed in place and warm-started
// from the previous unit's basis, with and without a dominance filter before the additive
// programmes. Times are process CPU seconds (all threads together). The run checks that all
// agree: the same Pareto-efficient units, efficiencies within 1e-9, identical results on one and
// on all threads.
//
// Usage: effsolve_bench [units ...]   (default: 2000 10000)
//        effsolve_bench lib [units]   the library alone on one thread (default 10000 units): the
//        CPU seconds of the best of the repeats, then those of the whole process.
//        effsolve_bench hard [units]   the library alone on hard data (default 2000 units): sizes
//        spread over 6 and 9 decades, clusters of near-identical units (noise 1e-9 and 1e-5).
#include <glpk.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "effsolve.h"

namespace {

constexpr int kInputs = 2;
constexpr int kOutputs = 2;
constexpr int kVars = kInputs + kOutputs;
constexpr int kRepeats = 3;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Cobb-Douglas units: inputs uniform on [1, 10], frontier output volume prod x_j^(0.8 / n_inp),
// exponential inefficiency (mean 0.25 in logs), each output a random share of the volume.
std::vector<double> CobbDouglas(int units, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::exponential_distribution<double> inefficiency(4.0);
  std::vector<double> data;
  data.reserve(static_cast<size_t>(units) * kVars);
  for (int r = 0; r < units; ++r) {
    double log_volume = 0.0;
    double x[kInputs];
    for (double& v : x) {
      v = 1.0 + 9.0 * uniform(rng);
      log_volume += std::log(v) * 0.8 / kInputs;
    }
    const double volume = std::exp(log_volume - inefficiency(rng));
    data.insert(data.end(), x, x + kInputs);
    for (int k = 0; k < kOutputs; ++k) data.push_back(volume * (0.3 + uniform(rng)));
  }
  return data;
}

std::vector<double> Rows(const std::vector<double>& data, const std::vector<int>& rows) {
  std::vector<double> out;
  out.reserve(rows.size() * kVars);
  for (int r : rows)
    out.insert(out.end(), data.begin() + r * kVars, data.begin() + (r + 1) * kVars);
  return out;
}

// Mean absolute value of each variable over the given units: the weights of the slack totals,
// as the library measures them.
std::vector<double> Scales(const std::vector<double>& data, int units) {
  std::vector<double> scale(kVars, 0.0);
  for (int r = 0; r < units; ++r) {
    for (int j = 0; j < kVars; ++j) scale[j] += std::fabs(data[r * kVars + j]);
  }
  for (double& s : scale) s = s > 0.0 ? s / units : 1.0;
  return scale;
}

struct JobResult {
  std::vector<int> efficient;
  std::vector<double> e;
  int failed = 0;
};

// The library's job, as the programs call it.
JobResult EffsolveJob(const std::vector<double>& data, int n) {
  JobResult job;
  std::vector<int32_t> punits(static_cast<size_t>(n));
  int32_t n_refp = 0;
  if (pareto(-2, 4000, "vrs", kInputs, kOutputs, n, data.data(), &n_refp, punits.data()) != 0) {
    ++job.failed;
  }
  job.efficient.assign(punits.begin(), punits.begin() + n_refp);
  const std::vector<double> ref = Rows(data, job.efficient);
  job.e.assign(static_cast<size_t>(n), 0.0);
  std::vector<EffsolveLambda> lambda(static_cast<size_t>(n) * (kVars + 1));
  std::vector<double> slacks(static_cast<size_t>(n) * (kVars + 1));
  std::vector<double> shadow(static_cast<size_t>(n) * (kVars + 1));
  int32_t n_lambda = static_cast<int32_t>(lambda.size());
  if (dea(-2, 4000, "vrs", "inputsaving", kInputs, kOutputs, n, data.data(), n_refp, ref.data(),
          nullptr, job.e.data(), &n_lambda, lambda.data(), slacks.data(), shadow.data()) != 0) {
    ++job.failed;
  }
  return job;
}

// Hard data: unit sizes 10^(decades u), inputs size times [0.5, 1.5], outputs size times a
// Cobb-Douglas volume of those factors with inefficiency, each times its own share.
std::vector<double> SizeSpread(int units, double decades, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::exponential_distribution<double> inefficiency(4.0);
  std::vector<double> data;
  for (int r = 0; r < units; ++r) {
    const double size = std::pow(10.0, decades * uniform(rng));
    double log_volume = 0.0;
    for (int j = 0; j < kInputs; ++j) {
      const double f = 0.5 + uniform(rng);
      log_volume += std::log(f) / kInputs;
      data.push_back(size * f);
    }
    const double volume = size * std::exp(log_volume - inefficiency(rng));
    for (int k = 0; k < kOutputs; ++k) data.push_back(volume * (0.3 + uniform(rng)));
  }
  return data;
}

// Hard data: copies of 20 Cobb-Douglas prototypes, every value times (1 + noise z).
std::vector<double> Clusters(int units, double noise, unsigned seed) {
  const std::vector<double> proto = CobbDouglas(20, seed);
  std::mt19937 rng(seed + 1);
  std::normal_distribution<double> z(0.0, 1.0);
  std::vector<double> data;
  for (int r = 0; r < units; ++r) {
    const int p = static_cast<int>(rng() % 20u);
    for (int j = 0; j < kVars; ++j) data.push_back(proto[p * kVars + j] * (1.0 + noise * z(rng)));
  }
  return data;
}

// The programs' workflow on one thread (Pareto screening, then E, weights, slacks and shadow
// prices against the Pareto-efficient units) for a scale type and orientation; counts the units
// without an efficiency.
int HardJob(const std::vector<double>& data, int n, const char* stype, const char* orient) {
  std::vector<int32_t> punits(static_cast<size_t>(n));
  int32_t n_refp = 0;
  pareto(-2, 4000, stype, kInputs, kOutputs, n, data.data(), &n_refp, punits.data());
  const std::vector<double> ref =
      Rows(data, std::vector<int>(punits.begin(), punits.begin() + n_refp));
  std::vector<double> e(static_cast<size_t>(n));
  std::vector<EffsolveLambda> lambda(static_cast<size_t>(n) * (kVars + 1));
  std::vector<double> slacks(static_cast<size_t>(n) * (kVars + 1));
  std::vector<double> shadow(static_cast<size_t>(n) * (kVars + 1));
  int32_t n_lambda = static_cast<int32_t>(lambda.size());
  dea(-2, 4000, stype, orient, kInputs, kOutputs, n, data.data(), n_refp, ref.data(), nullptr,
      e.data(), &n_lambda, lambda.data(), slacks.data(), shadow.data());
  int missing = 0;
  for (double v : e) missing += std::isnan(v) ? 1 : 0;
  return missing;
}

int HardSets(int n) {
  std::printf("Hard sets, %d units, %d inputs, %d outputs: pareto, then dea with every output,\n",
              n, kInputs, kOutputs);
  std::printf("one thread; process CPU seconds, best of %d runs; units without E.\n\n", kRepeats);
  struct Set {
    const char* name;
    std::vector<double> data;
  } sets[] = {{"sizes over 6 decades", SizeSpread(n, 6.0, 77u)},
              {"sizes over 9 decades", SizeSpread(n, 9.0, 78u)},
              {"clusters, noise 1e-9", Clusters(n, 1e-9, 79u)},
              {"clusters, noise 1e-5", Clusters(n, 1e-5, 80u)}};
  const char* models[][2] = {{"vrs", "inputsaving"},
                             {"vrs", "outputincreasing"},
                             {"crs", "inputsaving"},
                             {"nirs", "outputincreasing"}};
  effsolve_set_threads(1);
  for (const Set& set : sets) {
    for (const auto& m : models) {
      double best = 1e300;
      int missing = 0;
      for (int rep = 0; rep < kRepeats; ++rep) {
        const double c0 = CpuSeconds();
        missing = HardJob(set.data, n, m[0], m[1]);
        best = std::min(best, CpuSeconds() - c0);
      }
      std::printf("%-22s %-4s %-17s %8.3f s %6d missing\n", set.name, m[0], m[1], best, missing);
    }
  }
  return 0;
}

// GLPK with automatic scaling and tolerances of 1e-9 (with its defaults it accepts answers about
// 1e-7 from the optimum), primal simplex warm-started from the basis of the previous solve.
bool GlpkSolve(glp_prob* lp, double* objective) {
  glp_smcp parm;
  glp_init_smcp(&parm);
  parm.msg_lev = GLP_MSG_OFF;
  parm.tol_bnd = 1e-9;
  parm.tol_dj = 1e-9;
  if (glp_simplex(lp, &parm) != 0) {
    glp_adv_basis(lp, 0);  // a singular warm basis: restart once from a crash basis
    if (glp_simplex(lp, &parm) != 0) return false;
  }
  *objective = glp_get_obj_val(lp);
  return glp_get_status(lp) == GLP_OPT;
}

// Loads rows x columns given column by column (entries of row i of column c in cols[c][i]).
void LoadColumns(glp_prob* lp, const std::vector<std::vector<double>>& cols) {
  std::vector<int> ia{0};
  std::vector<int> ja{0};
  std::vector<double> ar{0.0};
  for (size_t c = 0; c < cols.size(); ++c) {
    for (size_t i = 0; i < cols[c].size(); ++i) {
      if (cols[c][i] == 0.0) continue;
      ia.push_back(static_cast<int>(i) + 1);
      ja.push_back(static_cast<int>(c) + 1);
      ar.push_back(cols[c][i]);
    }
  }
  glp_load_matrix(lp, static_cast<int>(ia.size()) - 1, ia.data(), ja.data(), ar.data());
}

// The same job by GLPK: one additive programme per unit against all units, with its right-hand
// side changed in place; with `dominance_filter`, first the library's dominance filter (a cheap
// sort and comparison), so that GLPK solves additive programmes only for the undominated units,
// against the undominated units, a much stronger baseline. The radial programme has the efficient
// units' weights and the radial variable as columns; per unit the radial column and the output rows
// change in place, and a second solve with the radial value fixed maximises the scaled slacks.
JobResult GlpkJob(const std::vector<double>& data, int n, bool dominance_filter) {
  JobResult job;
  const std::vector<double> scale = Scales(data, n);
  auto value = [&](int u, int j) {
    return j < kInputs ? data[u * kVars + j] : -data[u * kVars + j];
  };
  std::vector<double> key(static_cast<size_t>(n), 0.0);
  for (int u = 0; u < n; ++u) {
    for (int j = 0; j < kVars; ++j) key[u] += value(u, j) / scale[j];
  }
  std::vector<int> order(static_cast<size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&](int a, int b) { return key[a] != key[b] ? key[a] < key[b] : a < b; });
  const double tolerance = 1e-9 * kVars;
  std::vector<int> undominated;
  for (int d : order) {
    bool dominated = false;
    for (int u : undominated) {
      if (!dominance_filter) break;
      bool weakly = true;
      for (int j = 0; j < kVars && weakly; ++j) weakly = value(d, j) >= value(u, j);
      if (weakly && key[d] - key[u] > tolerance) {
        dominated = true;
        break;
      }
    }
    if (!dominated) undominated.push_back(d);
  }
  std::sort(undominated.begin(), undominated.end());

  // Additive programme: columns lambda_u (undominated units), then the slacks.
  const int nu = static_cast<int>(undominated.size());
  glp_prob* add = glp_create_prob();
  glp_add_rows(add, kVars + 1);
  glp_add_cols(add, nu + kVars);
  std::vector<std::vector<double>> cols;
  for (int u : undominated) {
    std::vector<double> col(data.begin() + u * kVars, data.begin() + (u + 1) * kVars);
    col.push_back(1.0);
    cols.push_back(col);
  }
  for (int j = 0; j < kVars; ++j) {
    std::vector<double> col(kVars + 1, 0.0);
    col[j] = j < kInputs ? 1.0 : -1.0;
    cols.push_back(col);
    glp_set_obj_coef(add, nu + j + 1, 1.0 / scale[j]);
  }
  LoadColumns(add, cols);
  for (int c = 1; c <= nu + kVars; ++c) glp_set_col_bnds(add, c, GLP_LO, 0.0, 0.0);
  glp_set_row_bnds(add, kVars + 1, GLP_FX, 1.0, 1.0);
  glp_set_obj_dir(add, GLP_MAX);
  glp_scale_prob(add, GLP_SF_AUTO);
  for (int u : undominated) {
    for (int j = 0; j < kVars; ++j) {
      const double v = data[u * kVars + j];
      glp_set_row_bnds(add, j + 1, GLP_FX, v, v);
    }
    double total = 0.0;
    if (!GlpkSolve(add, &total)) {
      ++job.failed;
      continue;
    }
    if (total <= tolerance) job.efficient.push_back(u);
  }
  glp_delete_prob(add);

  // Radial programme: column 1 theta, then lambda_r (efficient units), then the slacks.
  const int ne = static_cast<int>(job.efficient.size());
  const std::vector<double> ref = Rows(data, job.efficient);
  const std::vector<double> ref_scale = Scales(ref, ne);
  glp_prob* rad = glp_create_prob();
  glp_add_rows(rad, kVars + 1);
  glp_add_cols(rad, 1 + ne + kVars);
  cols.assign(1, std::vector<double>(kVars + 1, 0.0));
  for (int j = 0; j < kInputs; ++j) cols[0][j] = -data[j];
  for (int r = 0; r < ne; ++r) {
    std::vector<double> col(ref.begin() + r * kVars, ref.begin() + (r + 1) * kVars);
    col.push_back(1.0);
    cols.push_back(col);
  }
  for (int j = 0; j < kVars; ++j) {
    std::vector<double> col(kVars + 1, 0.0);
    col[j] = j < kInputs ? 1.0 : -1.0;
    cols.push_back(col);
  }
  LoadColumns(rad, cols);
  for (int c = 1; c <= 1 + ne + kVars; ++c) glp_set_col_bnds(rad, c, GLP_LO, 0.0, 0.0);
  for (int j = 0; j < kInputs; ++j) glp_set_row_bnds(rad, j + 1, GLP_FX, 0.0, 0.0);
  glp_set_row_bnds(rad, kVars + 1, GLP_FX, 1.0, 1.0);
  glp_scale_prob(rad, GLP_SF_AUTO);
  job.e.assign(static_cast<size_t>(n), std::nan(""));
  int index[kInputs + 1];
  double values[kInputs + 1];
  for (int o = 0; o < n; ++o) {
    for (int j = 0; j < kInputs; ++j) {
      index[j + 1] = j + 1;
      values[j + 1] = -data[o * kVars + j];
    }
    glp_set_mat_col(rad, 1, kInputs, index, values);
    for (int k = kInputs; k < kVars; ++k) {
      const double v = data[o * kVars + k];
      glp_set_row_bnds(rad, k + 1, GLP_FX, v, v);
    }
    glp_set_obj_dir(rad, GLP_MIN);
    glp_set_obj_coef(rad, 1, 1.0);
    for (int j = 0; j < kVars; ++j) glp_set_obj_coef(rad, 2 + ne + j, 0.0);
    glp_set_col_bnds(rad, 1, GLP_LO, 0.0, 0.0);
    double theta = 0.0;
    if (!GlpkSolve(rad, &theta)) {
      ++job.failed;
      continue;
    }
    job.e[o] = theta;
    // A hair above the optimum, so that GLPK's own round-off cannot make the fixed programme
    // infeasible.
    const double fixed_theta = theta * (1.0 + 1e-10);
    glp_set_col_bnds(rad, 1, GLP_FX, fixed_theta, fixed_theta);
    glp_set_obj_coef(rad, 1, 0.0);
    for (int j = 0; j < kVars; ++j) glp_set_obj_coef(rad, 2 + ne + j, 1.0 / ref_scale[j]);
    glp_set_obj_dir(rad, GLP_MAX);
    double slack_total = 0.0;
    if (!GlpkSolve(rad, &slack_total)) ++job.failed;
  }
  glp_delete_prob(rad);
  return job;
}

// Runs a job `repeats` times; returns the least CPU time (and the wall time of that run).
template <typename Job>
double Timed(Job job, JobResult* result, double* wall, int repeats = kRepeats) {
  double best = 1e300;
  for (int rep = 0; rep < repeats; ++rep) {
    const double w0 = WallSeconds();
    const double c0 = CpuSeconds();
    JobResult r = job();
    const double cpu = CpuSeconds() - c0;
    if (cpu < best) {
      best = cpu;
      *wall = WallSeconds() - w0;
    }
    *result = std::move(r);
  }
  return best;
}

// The library's workflow alone on one thread, without GLPK.
int LibraryAlone(int n) {
  const std::vector<double> data = CobbDouglas(n, 20240u + static_cast<unsigned>(n));
  effsolve_set_threads(1);
  JobResult job;
  double wall = 0.0;
  const double cpu = Timed([&] { return EffsolveJob(data, n); }, &job, &wall);
  std::printf("effsolve alone, %d units, one thread: pareto (vrs), then dea (vrs, inputsaving)\n",
              n);
  std::printf("with every output; %zu Pareto-efficient units, %d failed calls\n",
              job.efficient.size(), job.failed);
  std::printf("best of %d: CPU s %.3f, wall s %.3f\n", kRepeats, cpu, wall);
  std::printf("process CPU s: %.2f\n", CpuSeconds());
  return job.failed > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  // GLPK frees its work arrays on every solve; without this the allocator hands that memory back
  // to the system each time, which would charge GLPK heavily in system time.
  mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
  glp_term_out(GLP_OFF);
  if (argc > 1 && std::string(argv[1]) == "lib") {
    return LibraryAlone(argc > 2 ? std::atoi(argv[2]) : 10000);
  }
  if (argc > 1 && std::string(argv[1]) == "hard") {
    return HardSets(argc > 2 ? std::atoi(argv[2]) : 2000);
  }
  std::vector<int> sizes;
  for (int a = 1; a < argc; ++a) sizes.push_back(std::atoi(argv[a]));
  if (sizes.empty()) sizes = {2000, 10000};

  const int all_threads = effsolve_set_threads(0);
  std::printf("Workflow: pareto (vrs) on all units, then dea (vrs, inputsaving) of every unit\n");
  std::printf("against the Pareto-efficient units with E, weights, slacks and shadow prices.\n");
  std::printf("Data: Cobb-Douglas, %d inputs, %d outputs, seed 20240 + units.\n", kInputs,
              kOutputs);
  std::printf(
      "Times: process CPU seconds (all threads), best of %d runs (GLPK without the filter:\n",
      kRepeats);
  std::printf("one run); malloc trim threshold set to 512 MB so that GLPK is not charged for\n");
  std::printf(
      "returning memory to the system. GLPK: the same programmes, one model each, changed\n");
  std::printf(
      "in place and warm-started; 'GLPK+filter' screens by dominance before its additive\n");
  std::printf("programmes, as the library does.\n\n");
  std::printf("%6s %8s %11s %12s %8s %10s %11s %8s %8s %9s %6s\n", "units", "frontier",
              "effsolve 1t", "effsolve all", "wall all", "GLPK", "GLPK+filter", "ratio", "ratio",
              "max |dE|", "sets");
  std::printf("%6s %8s %11s %12s %8s %10s %11s %8s %8s %9s %6s\n", "", "", "CPU s", "CPU s", "s",
              "CPU s", "CPU s", "GLPK/1t", "filt/1t", "", "");
  int status = 0;
  for (int n : sizes) {
    const std::vector<double> data = CobbDouglas(n, 20240u + static_cast<unsigned>(n));
    JobResult one, all, glpk, glpk_plain;
    double wall_one = 0.0, wall_all = 0.0, wall_glpk = 0.0, wall_plain = 0.0;
    effsolve_set_threads(1);
    const double cpu_one = Timed([&] { return EffsolveJob(data, n); }, &one, &wall_one);
    effsolve_set_threads(0);
    const double cpu_all = Timed([&] { return EffsolveJob(data, n); }, &all, &wall_all);
    const double cpu_glpk = Timed([&] { return GlpkJob(data, n, true); }, &glpk, &wall_glpk);
    const double cpu_plain =
        Timed([&] { return GlpkJob(data, n, false); }, &glpk_plain, &wall_plain, 1);
    double max_diff = 0.0;
    for (int o = 0; o < n; ++o) {
      for (const JobResult* g : {&glpk, &glpk_plain}) {
        const double d = std::fabs(one.e[o] - g->e[o]);
        max_diff = std::isnan(d) ? INFINITY : std::max(max_diff, d);
      }
    }
    const bool same_sets = one.efficient == glpk.efficient && one.efficient == glpk_plain.efficient;
    const bool threads_agree = one.e == all.e && one.efficient == all.efficient;
    std::printf("%6d %8zu %11.3f %12.3f %8.3f %10.3f %11.3f %8.1f %8.1f %9.1e %6s\n", n,
                one.efficient.size(), cpu_one, cpu_all, wall_all, cpu_plain, cpu_glpk,
                cpu_plain / cpu_one, cpu_glpk / cpu_one, max_diff, same_sets ? "equal" : "DIFFER");
    const int failed = one.failed + all.failed + glpk.failed + glpk_plain.failed;
    if (!same_sets || !threads_agree || failed > 0 || max_diff > 1e-9) {
      std::printf("  check failed: sets %s, 1 vs %d threads %s, failed solves %d\n",
                  same_sets ? "equal" : "differ", all_threads,
                  threads_agree ? "identical" : "differ", failed);
      status = 1;
    }
  }
  std::printf("\n'all' = %d threads (effsolve_set_threads(0)).\n", all_threads);
  return status;
}

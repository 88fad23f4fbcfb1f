/*
 * Fits and bootstraps a normal regression of scores on environmental variables, truncated below at
 * 1. FitTruncatedRegression standardizes the regressors and maximises the likelihood with NLopt's
 * L-BFGS, with a Nelder–Mead pass when it stalls. It then checks stationarity and a finite maximum
 * and maps the estimates back to the original scale. Replicate draws pseudo-scores from a fit with
 * DrawTruncatedNormal and a TStreamRandom, then refits from the fitted values. SecondStageTable
 * turns the estimates and replications into means, standard deviations, basic bootstrap intervals
 * and zero-inside flags.
 */
#include "bootstrap/SecondStage.h"

#include <nlopt.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kLogSqrt2Pi = 0.91893853320467274178;

// log Phi(c) and the inverse Mills ratio phi(c) / Phi(c), accurate far into the lower tail.
void LogPhiAndMills(double c, double& log_phi, double& mills) {
  // Computing Phi through erfc avoids cancellation in the lower tail.
  if (c > -30) {
    const double Phi = 0.5 * std::erfc(-c / std::sqrt(2.0));
    log_phi = std::log(Phi);
    mills = std::exp(-0.5 * c * c - kLogSqrt2Pi) / Phi;
    return;
  }
  // Mills' asymptotic series: Phi(c) = phi(c) / -c (1 - 1/c^2 + 3/c^4 - ...).
  const double c2 = c * c;
  // At c = -30 the last term is about 2e-8 of the first.
  const double series = 1 - 1 / c2 + 3 / (c2 * c2) - 15 / (c2 * c2 * c2);
  log_phi = -0.5 * c2 - kLogSqrt2Pi - std::log(-c) + std::log(series);
  mills = -c / series;
}

// Holds y by reference, so y must outlive every optimisation using it.
struct TProblem {
  const std::vector<double>& y;
  Eigen::MatrixXd X;  // standardized regressors with the constant first
};

// The negative log-likelihood of parameters (gamma, log sigma) and its gradient.
double NegativeLogLikelihood(unsigned n, const double* p, double* grad, void* data) {
  // Per unit, log sigma + r^2/2 + log Phi((mu - 1)/sigma): the normal density term plus the log of
  // the probability of exceeding 1, leaving out the constant log sqrt(2 pi).
  const TProblem& problem = *static_cast<const TProblem*>(data);
  const Eigen::Index k = problem.X.cols();
  const Eigen::Map<const Eigen::VectorXd> gamma(p, k);
  // The last parameter is log sigma, so sigma stays positive without a bound.
  const double s = p[n - 1];
  const double sigma = std::exp(s);
  const Eigen::VectorXd mu = problem.X * gamma;
  double value = 0;
  Eigen::VectorXd d_mu(mu.size());
  double d_s = 0;
  for (Eigen::Index i = 0; i < mu.size(); ++i) {
    const double r = (problem.y[static_cast<size_t>(i)] - mu[i]) / sigma;
    const double c = (mu[i] - 1) / sigma;
    double log_phi, mills;
    LogPhiAndMills(c, log_phi, mills);
    value += s + 0.5 * r * r + log_phi;
    // Per unit, d/dmu is (mills - r)/sigma. The derivative with respect to log sigma is 1 - r^2 -
    // c mills, since r and c both scale by 1/sigma.
    d_mu[i] = (mills - r) / sigma;
    d_s += 1 - r * r - c * mills;
  }
  if (grad) {
    // By the chain rule through mu = X gamma.
    const Eigen::VectorXd g = problem.X.transpose() * d_mu;
    for (Eigen::Index j = 0; j < k; ++j) grad[j] = g[j];
    grad[n - 1] = d_s;
  }
  // A non-finite value is reported as the largest double, so the optimisers treat that point as
  // very poor.
  return std::isfinite(value) ? value : std::numeric_limits<double>::max();
}

}  // namespace

TTruncatedFit FitTruncatedRegression(const std::vector<double>& y,
                                     const std::vector<std::vector<double>>& z,
                                     const std::vector<double>* start) {
  TTruncatedFit fit;
  const size_t n = y.size();
  const size_t vars = z.empty() ? 0 : z.front().size();
  const size_t k = vars + 1;
  // k coefficients plus sigma need at least k + 2 units. Example: two variables give k = 3, so at
  // least 5 units.
  if (n < k + 2) {
    fit.Problem = "too few units (" + std::to_string(n) + ") for " + std::to_string(k + 1) +
                  " parameters";
    return fit;
  }
  // Standardize the regressors: mean 0 and standard deviation 1 keep the problem well scaled
  // whatever the units of the variables.
  std::vector<double> mean(vars, 0), scale(vars, 0);
  for (size_t j = 0; j < vars; ++j) {
    for (size_t i = 0; i < n; ++i) mean[j] += z[i][j];
    mean[j] /= static_cast<double>(n);
    for (size_t i = 0; i < n; ++i) scale[j] += (z[i][j] - mean[j]) * (z[i][j] - mean[j]);
    // The population deviation (divisor n). A constant column would make the design singular, so
    // the fit stops there.
    scale[j] = std::sqrt(scale[j] / static_cast<double>(n));
    if (!(scale[j] > 0)) {
      fit.Problem = "an environmental variable is constant over the units regressed";
      return fit;
    }
  }
  TProblem problem{y, Eigen::MatrixXd(static_cast<Eigen::Index>(n), static_cast<Eigen::Index>(k))};
  for (size_t i = 0; i < n; ++i) {
    problem.X(static_cast<Eigen::Index>(i), 0) = 1;
    for (size_t j = 0; j < vars; ++j)
      problem.X(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j + 1)) =
          (z[i][j] - mean[j]) / scale[j];
  }
  // The first guess: the given parameters in the standardized form, or least squares.
  std::vector<double> p(k + 1);
  const Eigen::Map<const Eigen::VectorXd> yv(y.data(), static_cast<Eigen::Index>(n));
  // A start counts only with k + 1 values and a positive sigma. Original-scale coefficients are
  // multiplied by scale, and coefficient × mean moves into the constant, the inverse of the
  // mapping at the end.
  if (start && start->size() == k + 1 && (*start)[k] > 0) {
    double constant = (*start)[0];
    for (size_t j = 0; j < vars; ++j) {
      p[j + 1] = (*start)[j + 1] * scale[j];
      constant += (*start)[j + 1] * mean[j];
    }
    p[0] = constant;
    p[k] = std::log((*start)[k]);
  } else {
    // Least squares on the standardized design; sigma is the residual root mean square, at least
    // 1e-3 so its log stays finite.
    const Eigen::VectorXd b = problem.X.colPivHouseholderQr().solve(yv);
    const double rss = (yv - problem.X * b).squaredNorm();
    for (size_t j = 0; j < k; ++j) p[j] = b[static_cast<Eigen::Index>(j)];
    p[k] = std::log(std::max(std::sqrt(rss / static_cast<double>(n)), 1e-3));
  }
  // L-BFGS from the first guess; should it stop short of a stationary point (a failure code, or
  // rounding far from the optimum), a derivative-free simplex search gets close and L-BFGS
  // polishes from there.
  auto minimise = [&](nlopt_algorithm algorithm, int evaluations) {
    // Each call builds and frees its own optimiser and continues from p, which nlopt_optimize
    // overwrites with its final point.
    nlopt_opt opt = nlopt_create(algorithm, static_cast<unsigned>(k + 1));
    nlopt_set_min_objective(opt, NegativeLogLikelihood, &problem);
    nlopt_set_ftol_rel(opt, 1e-14);
    nlopt_set_xtol_rel(opt, 1e-12);
    nlopt_set_maxeval(opt, evaluations);
    double value = 0;
    const nlopt_result code = nlopt_optimize(opt, p.data(), &value);
    nlopt_destroy(opt);
    return code;
  };
  // The optimum must be a stationary point of a finite likelihood.
  std::vector<double> grad(k + 1);
  double value = 0;
  auto stationary = [&]() {
    value = NegativeLogLikelihood(static_cast<unsigned>(k + 1), p.data(), grad.data(), &problem);
    double largest = 0;
    for (double g : grad) largest = std::max(largest, std::fabs(g));
    // Example: with 100 units, every gradient component must be at most 1e-3.
    return std::isfinite(value) && std::isfinite(largest) &&
           largest <= 1e-4 * std::sqrt(static_cast<double>(n));
  };
  nlopt_result code = minimise(NLOPT_LD_LBFGS, 5000);
  if (!stationary()) {
    // The Nelder–Mead result code is not kept; only the L-BFGS polish after it is judged.
    minimise(NLOPT_LN_NELDERMEAD, 40000);
    code = minimise(NLOPT_LD_LBFGS, 5000);
    if (!stationary()) {
      fit.Problem = "the likelihood did not converge (NLopt code " + std::to_string(code) + ")";
      return fit;
    }
  }
  // A maximum far in the tail, where the fitted normal puts almost all its mass below 1, is the
  // likelihood running off to infinity (an exponential limit), not a finite estimate.
  const Eigen::Map<const Eigen::VectorXd> gamma(p.data(), static_cast<Eigen::Index>(k));
  const double sigma = std::exp(p[k]);
  // The smallest standardized gap (mu_i - 1)/sigma. Example: mu 0.5 with sigma 0.02 gives -25,
  // rejected.
  const double lowest = ((problem.X * gamma).array() - 1).minCoeff() / sigma;
  if (!(sigma > 0) || !std::isfinite(sigma) || lowest < -20) {
    fit.Problem = "the likelihood has no finite maximum (it rises without bound)";
    return fit;
  }
  fit.Beta.assign(k, 0);
  double constant = p[0];
  for (size_t j = 0; j < vars; ++j) {
    // beta_j = p_j / scale_j, and the constant loses beta_j × mean_j, undoing the standardization.
    fit.Beta[j + 1] = p[j + 1] / scale[j];
    constant -= fit.Beta[j + 1] * mean[j];
  }
  fit.Beta[0] = constant;
  fit.Sigma = sigma;
  // Restores the n log sqrt(2 pi) constant left out of the objective.
  fit.LogLikelihood = -value - static_cast<double>(n) * kLogSqrt2Pi;
  fit.Converged = true;
  return fit;
}

// The seed fills the upper half, the stream is XORed into the top byte and the iteration is
// multiplied in. Four discarded outputs mix the result, so each (seed, stream, iteration) gives
// its own fixed stream, whatever thread draws it.
TStreamRandom::TStreamRandom(uint32_t seed, uint32_t stream, int64_t iteration) {
  state_ = (static_cast<uint64_t>(seed) << 32) ^ (static_cast<uint64_t>(stream) << 56) ^
           static_cast<uint64_t>(iteration) * 0x9E3779B97F4A7C15ull;
  // A few rounds mix the three numbers into every bit of the state.
  for (int r = 0; r < 4; ++r) Next();
}

uint64_t TStreamRandom::Next() {
  // splitmix64
  uint64_t x = (state_ += 0x9E3779B97F4A7C15ull);
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

double TStreamRandom::Uniform() {
  // The top 53 bits plus one half, scaled so the result lies strictly inside (0, 1) and its log
  // stays finite.
  return (static_cast<double>(Next() >> 11) + 0.5) * (1.0 / 9007199254740992.0);
}

double NormalQuantile(double p) {
  // Gives -inf for 0 and +inf for 1; NaN for any other value outside (0, 1), NaN included.
  if (!(p > 0 && p < 1)) return p == 0 ? -HUGE_VAL : p == 1 ? HUGE_VAL : kNaN;
  // Acklam's rational approximation (relative error 1.2e-9), then one Halley step on the exact
  // distribution function.
  static const double a[] = {-3.969683028665376e+01, 2.209460984245205e+02,
                             -2.759285104469687e+02, 1.383577518672690e+02,
                             -3.066479806614716e+01, 2.506628277459239e+00};
  static const double b[] = {-5.447609879822406e+01, 1.615858368580409e+02,
                             -1.556989798598866e+02, 6.680131188771972e+01,
                             -1.328068155288572e+01};
  static const double c[] = {-7.784894002430293e-03, -3.223964580411365e-01,
                             -2.400758277161838e+00, -2.549732539343734e+00,
                             4.374664141464968e+00,  2.938163982698783e+00};
  static const double d[] = {7.784695709041462e-03, 3.224671290700398e-01,
                             2.445134137142996e+00, 3.754408661907416e+00};
  double x;
  // Below 0.02425 and above 1 - 0.02425 a tail formula in sqrt(-2 log) is used, with log1p for the
  // upper tail; in between, a rational function of p - 0.5.
  const double low = 0.02425;
  if (p < low) {
    const double q = std::sqrt(-2 * std::log(p));
    x = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
        ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
  } else if (p <= 1 - low) {
    const double q = p - 0.5, r = q * q;
    x = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
        (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
  } else {
    const double q = std::sqrt(-2 * std::log1p(-p));
    x = -(((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
        ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
  }
  // One Halley correction: e is the error of Phi(x) and u is e divided by the density at x.
  const double e = 0.5 * std::erfc(-x / std::sqrt(2.0)) - p;
  const double u = e * std::sqrt(2 * M_PI) * std::exp(x * x / 2);
  return x - u / (1 + x * u / 2);
}

double DrawTruncatedNormal(double mean, double sigma, double lower, TStreamRandom& random) {
  // l is the standardized truncation point; a standard draw above l is mapped back by mean and
  // sigma.
  const double l = (lower - mean) / sigma;
  double x;
  if (l < 5) {
    // The inverse of the distribution function over the upper tail beyond l: x = Phi^-1(1 - v)
    // with v uniform on (0, 1 - Phi(l)), taken on the upper tail for accuracy.
    const double tail = 0.5 * std::erfc(l / std::sqrt(2.0));
    // Example: l = 0 gives tail 0.5, and v = 0.1 gives x ≈ 1.28.
    const double v = random.Uniform() * tail;
    x = -NormalQuantile(v);
    // Rounding can leave x just below l, so it is clamped.
    if (x < l) x = l;
  } else {
    // Far in the tail: Robert's exponential rejection sampler.
    const double rate = 0.5 * (l + std::sqrt(l * l + 4));
    for (;;) {
      x = l - std::log(random.Uniform()) / rate;
      if (std::log(random.Uniform()) <= -0.5 * (x - rate) * (x - rate)) break;
    }
  }
  return mean + sigma * x;
}

std::vector<double> Replicate(const TTruncatedFit& fit, const std::vector<std::vector<double>>& z,
                              TStreamRandom& random) {
  std::vector<double> y(z.size());
  for (size_t i = 0; i < z.size(); ++i) {
    // mu uses the fit's original-scale coefficients on the raw z, and each pseudo-score is drawn
    // above 1.
    double mu = fit.Beta[0];
    for (size_t j = 0; j < z[i].size(); ++j) mu += fit.Beta[j + 1] * z[i][j];
    y[i] = DrawTruncatedNormal(mu, fit.Sigma, 1.0, random);
  }
  // The start is the coefficients followed by sigma, the k + 1 values FitTruncatedRegression
  // accepts.
  std::vector<double> start = fit.Beta;
  start.push_back(fit.Sigma);
  const TTruncatedFit refit = FitTruncatedRegression(y, z, &start);
  // Coefficients then sigma; a failed refit leaves every value NaN, which SecondStageTable skips.
  std::vector<double> values(fit.Beta.size() + 1, kNaN);
  if (!refit.Converged) return values;
  std::copy(refit.Beta.begin(), refit.Beta.end(), values.begin());
  values.back() = refit.Sigma;
  return values;
}

// If qL is not whole, the value at index floor(qL); if whole, the mean of that value and the one
// before it, with q ≤ 0 or q ≥ 1 giving an end. Example with L = 10: q = 0.05 gives sorted[0], and
// q = 0.5 gives the mean of sorted[4] and sorted[5].
double SortedPercentile(const std::vector<double>& sorted, double q) {
  const size_t L = sorted.size();
  if (L == 0) return kNaN;
  const double a = q * static_cast<double>(L);
  const double whole = std::trunc(a);
  const size_t b = static_cast<size_t>(whole);
  if (a != whole) return sorted[std::min(b, L - 1)];
  if (q <= 0) return sorted.front();
  if (q >= 1) return sorted.back();
  return (sorted[b - 1] + sorted[b]) / 2;
}

TDataset SecondStageTable(const TSecondStageEstimates& estimates) {
  // One row per name, the last being sigma; each replication vector is indexed like Names.
  const int32_t rows = static_cast<int32_t>(estimates.Names.size());
  TDataset table(rows, static_cast<int32_t>(kSecondStageColumns.size()));
  table.Name.clear();
  table.Descriptives = false;
  for (const std::string& column : kSecondStageColumns) table.VarNames.Add(column);
  for (const std::string& name : estimates.Names) table.CaseNames.Add(name);
  for (int32_t r = 0; r < rows; ++r) {
    std::vector<double> values;
    // Non-finite replications are left out, so the count in the last column is per row.
    for (const std::vector<double>& rep : estimates.Replications)
      if (std::isfinite(rep[static_cast<size_t>(r)])) values.push_back(rep[static_cast<size_t>(r)]);
    std::sort(values.begin(), values.end());
    const double e = estimates.Estimate[static_cast<size_t>(r)];
    const double n = static_cast<double>(values.size());
    double mean = kNaN, sd = kNaN;
    if (!values.empty()) mean = std::accumulate(values.begin(), values.end(), 0.0) / n;
    if (values.size() > 1) {
      double ss = 0;
      for (double v : values) ss += (v - mean) * (v - mean);
      sd = std::sqrt(ss / (n - 1));
    }
    auto put = [&](int32_t column, double v) { table.SetE(r + 1, column, v); };
    put(1, e);
    put(2, mean);
    put(3, sd);
    const bool is_sigma = r == rows - 1;
    int32_t column = 4;
    for (double a : {0.05, 0.025, 0.005}) {
      // Basic bootstrap interval. Example: e = 0.5 with 5% and 95% percentiles 0.3 and 0.8 gives
      // (0.2, 0.7) in columns 4 and 5; the 95% interval goes in 6 and 7, the 99% in 8 and 9.
      const double lo = values.empty() ? kNaN : 2 * e - SortedPercentile(values, 1 - a);
      const double up = values.empty() ? kNaN : 2 * e - SortedPercentile(values, a);
      put(column++, lo);
      put(column++, up);
    }
    for (double a : {0.05, 0.025, 0.005}) {
      // Reads back the interval just written. The flags (1 when 0 lies inside) fill columns 10 to
      // 12, and the count fills column 13.
      const int32_t lo_column = a == 0.05 ? 4 : a == 0.025 ? 6 : 8;
      const double lo = table.E(r + 1, lo_column), up = table.E(r + 1, lo_column + 1);
      // Whether 0 lies inside the interval says nothing for sigma, which is positive.
      put(column++, is_sigma || std::isnan(lo) ? kNaN : (lo <= 0 && 0 <= up ? 1.0 : 0.0));
    }
    put(column, n);
  }
  return table;
}

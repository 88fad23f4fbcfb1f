// The second stage of an efficiency study: the truncated normal regression of the units'
// distances (the reciprocals of their radial efficiency scores, each at least 1) on environmental
// variables, estimated by maximum likelihood, and its parametric bootstrap.
//
// The model: delta_i = z_i beta + e_i with e_i normal (0, sigma^2) truncated so that delta_i >= 1,
// z_i = (1, the unit's environmental values). The log-likelihood of the units with delta_i > 1 is
// sum log phi(r_i) - log sigma - log Phi(c_i), r_i = (delta_i - z_i beta) / sigma,
// c_i = (z_i beta - 1) / sigma. A positive coefficient goes with larger distances: lower
// efficiency.
//
// The bootstrap replications draw delta*_i = z_i beta + e*_i from the fitted truncated normal
// for the same units and refit; the table reports each parameter's estimate, the mean and
// standard deviation of its replications and the intervals of the distribution of
// (replication - estimate) turned round the estimate: Lo<a> = 2 E - P(1 - a), Up<a> = 2 E - P(a)
// for a = 0.05, 0.025, 0.005 (90, 95 and 99 %).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dmatrix/Dmatrix.h"

// The result of a fit: the coefficients (constant first) and sigma, or a problem.
struct TTruncatedFit {
  bool Converged = false;
  std::vector<double> Beta;
  double Sigma = 0;
  double LogLikelihood = 0;
  std::string Problem;  // why there is no estimate, when not converged
};

// Fits the regression of `y` (each > 1) on a constant and the columns of `z` (one row per
// element of y). `start` (constant first, then sigma last), when given, is the first guess; else
// least squares gives it. Uses NLopt's L-BFGS on standardized regressors.
TTruncatedFit FitTruncatedRegression(const std::vector<double>& y,
                                     const std::vector<std::vector<double>>& z,
                                     const std::vector<double>* start = nullptr);

// A generator of its own for every bootstrap iteration: its draws depend on the seed, the stream
// (which loop of the procedure) and the iteration only, never on the thread that makes them.
class TStreamRandom {
 public:
  TStreamRandom(uint32_t seed, uint32_t stream, int64_t iteration);
  uint64_t Next();
  // Uniform in (0, 1).
  double Uniform();

 private:
  uint64_t state_;
};

// The standard normal quantile of p in (0, 1), to full double precision.
double NormalQuantile(double p);
// A draw of mean + sigma x, x standard normal truncated to x >= (lower - mean) / sigma.
double DrawTruncatedNormal(double mean, double sigma, double lower, TStreamRandom& random);

// Parameter names (constant, each variable, "sigma"), the estimate on the data and the values of
// every replication (a failed replication holds not-a-number values).
struct TSecondStageEstimates {
  std::vector<std::string> Names;
  std::vector<double> Estimate;                  // the coefficients, then sigma
  std::vector<std::vector<double>> Replications;  // [iteration][parameter]
};
// One replication: new distances for the units of `z` drawn from the fit, and the fit to them.
// Returns the coefficients then sigma, or not-a-number values when the fit failed.
std::vector<double> Replicate(const TTruncatedFit& fit, const std::vector<std::vector<double>>& z,
                              TStreamRandom& random);
// The result table: one row per parameter, the columns of kSecondStageColumns.
inline const std::vector<std::string> kSecondStageColumns = {
    "Estimate", "Mean",      "StdErr",     "Lo0.05",     "Up0.05",     "Lo0.025", "Up0.025",
    "Lo0.005",  "Up0.005",   "ZeroIn0.05", "ZeroIn0.025", "ZeroIn0.005", "N"};
TDataset SecondStageTable(const TSecondStageEstimates& estimates);
// The percentile P(q) of ascending `sorted` as the bootstrap tables take it.
double SortedPercentile(const std::vector<double>& sorted, double q);

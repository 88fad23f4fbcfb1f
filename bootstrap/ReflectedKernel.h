// The reflected kernel smoother of the smoothed bootstrap, drawn from without a table: a
// pseudo-efficiency is a score or its mirror image 2 - score, drawn with equal chances, plus the
// bandwidth times a standard normal deviate, shrunk about the iteration's mean draw so that the
// draws keep the variance of the mirrored scores, and folded at 1. Its bandwidth comes from the
// inefficient units' scores (the efficient units' scores of 1 are an artefact of the estimator and
// would shrink it), by the robust normal-reference rule or least-squares cross-validation, rescaled
// to the whole sample; or the user gives it.
#pragma once

#include <cstdint>
#include <vector>

#include "bootstrap/BootForm.h"
#include "bootstrap/Random.h"
#include "dmatrix/Dmatrix.h"

class TReflectedKernel {
 public:
  // A score at or above 1 - kEfficientTolerance counts as efficient for the bandwidth.
  static constexpr double kEfficientTolerance = 1e-9;

  // From the finite elements of Data (scores not finite, failed or infeasible units, stay out).
  // The bandwidth is `rule`'s (Given: `given`), times SmoothingParam.
  TReflectedKernel(const TDoubleVector& Data, double SmoothingParam, TBandwidthRule rule,
                   double given);

  // Overwrites every element of Drawn (one iteration, one element per reference unit) with a
  // draw: beta_i a score or its mirror image, chosen uniformly among the 2n; then
  // t = mean(beta) + (beta_i + h z_i - mean(beta)) / sqrt(1 + h^2 / var), var the sample
  // variance of the 2n scores and mirror images and z_i a standard normal deviate; folded to 2 - t
  // above 1. A draw at or below 0 would make negative or infinite pseudo data: that unit's beta and
  // z are drawn again. Requires CanDraw().
  void DrawRandom(TDoubleVector& Drawn, TRandomGenerator& random) const;
  bool CanDraw() const { return can_draw_; }

  // The bandwidth used (after SmoothingParam) and before it.
  double Bandwidth() const { return h_; }
  double RuleOutput() const { return base_h_; }
  // The sample variance of the scores and their mirror images, and how many are inefficient.
  double Variance() const { return variance_; }
  int32_t Inefficient() const { return inefficient_; }

  // The bandwidths of the two rules for these scores, rescaled to the whole sample: over the
  // mirrored set M of the m inefficient scores e and 2 - e, the rule's
  // 0.9 min(sd(M), IQR(M) / 1.349) (2m)^(-1/5) (sd alone when the IQR is 0), or the minimiser
  // of the least-squares cross-validation criterion of a Gaussian kernel estimate over M,
  // searched between 0.1 and 1 times 1.144 sd(M) (2m)^(-1/5); then times
  // sd(scores) / sd(M) (2m / n)^(1/5). 0 when no score is inefficient or M has no spread.
  static double RuleBandwidth(const std::vector<double>& scores);
  static double CrossValidationBandwidth(const std::vector<double>& scores);
  // The cross-validation criterion of a Gaussian kernel estimate of `sample` with bandwidth h:
  // the integral of the squared estimate minus twice the mean leave-one-out estimate at the
  // sample points.
  static double CrossValidationScore(const std::vector<double>& sample, double h);
  // The mirrored set of the inefficient scores: each e < 1 and 2 - e.
  static std::vector<double> MirroredInefficient(const std::vector<double>& scores);

  // A standard normal deviate from two uniform draws of `random` (Box-Muller, cosine branch).
  static double NormalDeviate(TRandomGenerator& random);

 private:
  std::vector<double> scores_;
  double h_ = 0, base_h_ = 0, variance_ = 0, shrink_ = 1;
  int32_t inefficient_ = 0;
  bool can_draw_ = false;
};

// The reflected kernel smoother of units observed in T periods, drawn jointly so that a unit's
// pseudo-efficiencies keep the correlation of its efficiencies across the periods: a unit's
// vector of scores is drawn with one of its 2^T mirror images (each period's score e or 2 - e,
// all equally likely), plus h times a normal vector with the covariance of that mirror image of
// the data (the scores' sample covariance with the signs of the mirrored periods), shrunk about
// the iteration's mean draw by 1 / sqrt(1 + h^2), each period folded at 1. The bandwidth is the
// normal-reference one of a T-variate density in units of that covariance,
// h = (4 / ((T + 2) N))^(1 / (T + 4)) for N units (or the one given), times the smoothing factor.
class TJointReflectedKernel {
 public:
  // `scores`: N units, each with its T finite scores.
  TJointReflectedKernel(const std::vector<std::vector<double>>& scores, double SmoothingParam,
                        TBandwidthRule rule, double given);
  // One iteration: `drawn` becomes N vectors of T pseudo-efficiencies in (0, 1]. A vector with a
  // draw at or below 0 is drawn again.
  void DrawRandom(std::vector<std::vector<double>>& drawn, TRandomGenerator& random) const;
  double Bandwidth() const { return h_; }
  // The scores' sample covariance, row after row (T x T).
  const std::vector<double>& Covariance() const { return covariance_; }

 private:
  std::vector<std::vector<double>> scores_;
  size_t periods_ = 0;
  double h_ = 0;
  std::vector<double> covariance_;
  // Lower Cholesky factor of the covariance (a small ridge added when it is singular).
  std::vector<double> factor_;
};

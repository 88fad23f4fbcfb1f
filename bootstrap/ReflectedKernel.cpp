/*
 * Builds the smoothed bootstrap's pseudo-efficiency generators. TReflectedKernel keeps the finite
 * scores, takes a base bandwidth from the rule, cross-validation or the given value, scales it by
 * the smoothing factor and precomputes the shrink factor. DrawRandom then resamples scores and
 * mirror images, adds Gaussian noise, shrinks about the iteration mean and folds at 1, redrawing
 * non-positive values. TJointReflectedKernel does the same for whole vectors of T periods, with
 * noise shaped by a Cholesky factor of the scores' covariance and sign-flipped for mirrored
 * periods. Every random number comes from the TRandomGenerator passed in, so the draws depend only
 * on its state and the call order.
 */
#include "bootstrap/ReflectedKernel.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace {

// Sums in long double to limit rounding over many scores; the only caller, SampleVariance, passes
// at least two values.
long double Mean(const std::vector<double>& x) {
  long double sum = 0;
  for (double v : x) sum += v;
  return sum / static_cast<long double>(x.size());
}

// Sample variance (divisor n - 1); 0 for fewer than two values.
double SampleVariance(const std::vector<double>& x) {
  if (x.size() < 2) return 0.0;
  const long double mean = Mean(x);
  long double squares = 0;
  for (double v : x) squares += (v - mean) * (v - mean);
  return static_cast<double>(squares / static_cast<long double>(x.size() - 1));
}

// The q-quantile of sorted values, interpolated linearly between order statistics at
// (n - 1) q.
double SortedQuantile(const std::vector<double>& sorted, double q) {
  // Needs a non-empty vector. Example: 4 values and q = 0.25 give at = 0.75, so sorted[0] + 0.75
  // (sorted[1] - sorted[0]); q = 1 clamps high so it reads the last element alone.
  const double at = (static_cast<double>(sorted.size()) - 1) * q;
  const size_t low = static_cast<size_t>(std::floor(at));
  const size_t high = std::min(low + 1, sorted.size() - 1);
  return sorted[low] + (at - static_cast<double>(low)) * (sorted[high] - sorted[low]);
}

// From a bandwidth over the mirrored set M of the m inefficient scores to one for all n scores.
double Rescaled(double h_mirrored, const std::vector<double>& scores,
                const std::vector<double>& mirrored) {
  // Scales by the ratio of standard deviations and by (m'/n)^(1/5), m' the mirrored set's size, so
  // a bandwidth fitted on the mirrored inefficient scores suits all n scores. Example: h 0.1,
  // sd_all 0.2, sd_mirrored 0.4 and 20 mirrored of 40 scores give 0.1 × 0.5 × 0.5^0.2 ≈ 0.0435.
  const double sd_all = std::sqrt(SampleVariance(scores));
  const double sd_mirrored = std::sqrt(SampleVariance(mirrored));
  // The negated test also catches a NaN deviation, giving bandwidth 0.
  if (!(sd_mirrored > 0)) return 0.0;
  return h_mirrored * sd_all / sd_mirrored *
         std::pow(static_cast<double>(mirrored.size()) / static_cast<double>(scores.size()), 0.2);
}

// Data is indexed from 1 to Length(); dropping non-finite entries means positions in the result
// need not match those in Data.
std::vector<double> Finite(const TDoubleVector& Data) {
  std::vector<double> scores;
  for (int64_t i = 1; i <= Data.Length(); ++i)
    if (std::isfinite(Data.E1(i))) scores.push_back(Data.E1(i));
  return scores;
}

}  // namespace

std::vector<double> TReflectedKernel::MirroredInefficient(const std::vector<double>& scores) {
  std::vector<double> mirrored;
  // Only scores clearly below 1 enter. Example: scores {0.6, 1, 0.8} give {0.6, 0.8, 1.4, 1.2}:
  // first the m inefficient scores, then their images.
  for (double e : scores)
    if (e < 1 - kEfficientTolerance) mirrored.push_back(e);
  const size_t m = mirrored.size();
  // m is fixed before appending, so only the original scores are mirrored, never the new images.
  for (size_t i = 0; i < m; ++i) mirrored.push_back(2 - mirrored[i]);
  return mirrored;
}

double TReflectedKernel::RuleBandwidth(const std::vector<double>& scores) {
  std::vector<double> mirrored = MirroredInefficient(scores);
  // The mirrored set has even size, so fewer than two values means no inefficient score.
  if (mirrored.size() < 2) return 0.0;
  const double sd = std::sqrt(SampleVariance(mirrored));
  std::vector<double> sorted = mirrored;
  std::sort(sorted.begin(), sorted.end());
  const double iqr = SortedQuantile(sorted, 0.75) - SortedQuantile(sorted, 0.25);
  // The robust spread falls back to sd when the quartiles coincide. Example: sd 0.3 and IQR 0.27
  // give min(0.3, 0.2001) = 0.2001.
  const double spread = iqr > 0 ? std::min(sd, iqr / 1.349) : sd;
  // With 32 mirrored values and spread 0.2: h = 0.9 × 0.2 × 32^(-0.2) = 0.18 × 0.5 = 0.09, before
  // rescaling.
  const double h = 0.9 * spread * std::pow(static_cast<double>(mirrored.size()), -0.2);
  return Rescaled(h, scores, mirrored);
}

// Requires at least two values and h > 0, both ensured by CrossValidationBandwidth. Sorting a copy
// lets each inner loop stop at the first partner beyond 12 h. The first returned term, 1/(2
// sqrt(pi) L h), is the i = j part of the integral of the squared estimate.
double TReflectedKernel::CrossValidationScore(const std::vector<double>& sample, double h) {
  std::vector<double> x = sample;
  std::sort(x.begin(), x.end());
  const double L = static_cast<double>(x.size());
  const double root_pi = std::sqrt(std::numbers::pi);
  // Pairs further apart than 12 h add less than 1e-15 of a pair at distance 0.
  const double reach = 12 * h;
  long double square = 0, leave_out = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    for (size_t j = i + 1; j < x.size() && x[j] - x[i] <= reach; ++j) {
      const double u = (x[j] - x[i]) / h;
      // The convolution of two standard Gaussian kernels at distance u, the cross term of the
      // squared estimate.
      square += std::exp(-0.25 * u * u) / (2 * root_pi);
      // The standard Gaussian kernel at u, summed for the leave-one-out estimates.
      leave_out += std::exp(-0.5 * u * u) / std::sqrt(2 * std::numbers::pi);
    }
  }
  // Each pair counts twice in the sums over i != j.
  return static_cast<double>(1 / (2 * root_pi * L * h) + 2 * square / (L * L * h) -
                             4 * leave_out / (L * (L - 1) * h));
}

double TReflectedKernel::CrossValidationBandwidth(const std::vector<double>& scores) {
  const std::vector<double> mirrored = MirroredInefficient(scores);
  if (mirrored.size() < 2) return 0.0;
  const double sd = std::sqrt(SampleVariance(mirrored));
  if (!(sd > 0)) return 0.0;
  // With sd 0.2 and 32 mirrored values, upper = 1.144 × 0.2 × 0.5 = 0.1144 and lower = 0.01144.
  const double upper = 1.144 * sd * std::pow(static_cast<double>(mirrored.size()), -0.2);
  const double lower = 0.1 * upper;
  // A grid evenly spaced in log h, then a golden-section search between the best point's
  // neighbours.
  constexpr int kGrid = 50;
  std::vector<double> grid(kGrid);
  int best = 0;
  double best_score = 0;
  for (int k = 0; k < kGrid; ++k) {
    // Since upper / lower is 10, point k is lower × 10^(k/49): the first is lower and the last is
    // upper.
    grid[k] = lower * std::pow(upper / lower, static_cast<double>(k) / (kGrid - 1));
    const double score = CrossValidationScore(mirrored, grid[k]);
    // Only a strictly lower score replaces the best, so ties keep the smaller bandwidth.
    if (k == 0 || score < best_score) {
      best = k;
      best_score = score;
    }
  }
  // The bracket is the best point's neighbours, clamped at the grid ends, so the search never
  // leaves the grid's range.
  double a = grid[std::max(best - 1, 0)];
  double b = grid[std::min(best + 1, kGrid - 1)];
  // Each step keeps the part holding the lower score and reuses one evaluation, shrinking the
  // bracket by this ratio (about 0.618).
  const double ratio = (std::sqrt(5.0) - 1) / 2;
  double c = b - ratio * (b - a), d = a + ratio * (b - a);
  double fc = CrossValidationScore(mirrored, c), fd = CrossValidationScore(mirrored, d);
  // Stops once the bracket is narrower than 1e-9 of its upper end.
  while (b - a > 1e-9 * b) {
    if (fc < fd) {
      b = d;
      d = c;
      fd = fc;
      c = b - ratio * (b - a);
      fc = CrossValidationScore(mirrored, c);
    } else {
      a = c;
      c = d;
      fc = fd;
      d = a + ratio * (b - a);
      fd = CrossValidationScore(mirrored, d);
    }
  }
  double h = (a + b) / 2;
  // The grid point wins when the search's interval held no better point.
  if (CrossValidationScore(mirrored, h) > best_score) h = grid[best];
  // The bandwidth found over the mirrored set is rescaled to all scores, as the rule's is.
  return Rescaled(h, scores, mirrored);
}

// Adding 0.5 before dividing keeps u1 strictly inside (0, 1), so log(u1) is finite. Each deviate
// consumes exactly two Next() values, so the draw order fixes every deviate.
double TReflectedKernel::NormalDeviate(TRandomGenerator& random) {
  constexpr double kTwo32 = 4294967296.0;
  const double u1 = (static_cast<double>(random.Next()) + 0.5) / kTwo32;
  const double u2 = (static_cast<double>(random.Next()) + 0.5) / kTwo32;
  return std::sqrt(-2 * std::log(u1)) * std::cos(2 * std::numbers::pi * u2);
}

TReflectedKernel::TReflectedKernel(const TDoubleVector& Data, double SmoothingParam,
                                   TBandwidthRule rule, double given)
    : scores_(Finite(Data)) {
  // With no finite score, every member keeps its default: h 0, shrink 1 and can_draw_ false.
  if (scores_.empty()) return;
  // The variance takes all scores and their images, efficient ones included, unlike the bandwidth.
  std::vector<double> mirrored = scores_;
  for (double e : scores_) mirrored.push_back(2 - e);
  variance_ = SampleVariance(mirrored);
  // MirroredInefficient holds each inefficient score twice (score and image), so half its size
  // counts them.
  inefficient_ = static_cast<int32_t>(MirroredInefficient(scores_).size() / 2);
  // Any rule but Given or CrossValidation falls to the normal-reference rule. Example: a base of
  // 0.05 with SmoothingParam 0.5 gives h 0.025.
  base_h_ = rule == TBandwidthRule::Given             ? given
            : rule == TBandwidthRule::CrossValidation ? CrossValidationBandwidth(scores_)
                                                      : RuleBandwidth(scores_);
  h_ = SmoothingParam * base_h_;
  // A negative, infinite or NaN product means no smoothing. Otherwise, for example, variance 0.04
  // and h 0.1 give shrink 1/sqrt(1.25) ≈ 0.894.
  if (!std::isfinite(h_) || h_ < 0) h_ = 0;
  // The draws come from the mirrored scores: shrinking by this factor gives them the mirrored
  // scores' variance. Mirrored scores without spread (all scores 1) leave nothing to smooth.
  shrink_ = h_ == 0 ? 1.0 : variance_ > 0 ? 1 / std::sqrt(1 + h_ * h_ / variance_) : 0.0;
  // Some draw is positive when some score is: a score e > 0 and its mirror image 2 - e have
  // min(e, 2 - e) > 0 when e < 2, and the normal deviate reaches any value.
  can_draw_ = std::any_of(scores_.begin(), scores_.end(), [](double e) { return e > 0; });
}

void TReflectedKernel::DrawRandom(TDoubleVector& Drawn, TRandomGenerator& random) const {
  if (!can_draw_) Drawn.ArrayError("TReflectedKernel.DrawRandom: no score gives a positive draw");
  const int32_t n = static_cast<int32_t>(scores_.size());
  // Below(2n) picks uniformly among the n scores (r < n) and their n images. Example: n = 3 and r
  // = 4 give 2 - scores_[1].
  auto resample = [&]() {
    const int32_t r = random.Below(2 * n);
    return r < n ? scores_[r] : 2 - scores_[r - n];
  };
  // All betas are drawn before any noise, so their mean stays fixed for the iteration and the
  // generator is consumed in a fixed order.
  const int64_t units = Drawn.Length();
  std::vector<double> beta(static_cast<size_t>(units));
  long double sum = 0;
  for (double& b : beta) {
    b = resample();
    sum += b;
  }
  // An empty Drawn gives mean 0 and no draws.
  const double mean = units > 0 ? static_cast<double>(sum / units) : 0.0;
  for (int64_t i = 1; i <= units; ++i) {
    double b = beta[static_cast<size_t>(i - 1)];
    double v;
    int32_t tries = 0;
    for (;;) {
      // Example: mean 0.8, b 0.7, h 0.1, z 2 and shrink 0.9 give t = 0.8 + 0.1 × 0.9 = 0.89.
      const double t = mean + (b + h_ * NormalDeviate(random) - mean) * shrink_;
      // Folding maps 1.1 to 0.9. A t above 2 folds to a non-positive value and is redrawn.
      v = t > 1 ? 2 - t : t;
      if (v > 0) break;
      // Without spread every draw is the mean draw: a non-positive one cannot improve.
      if (++tries > 10000) Drawn.ArrayError("TReflectedKernel.DrawRandom: no positive draw");
      // A failed draw takes a fresh beta as well as a fresh deviate, while the mean stays that of
      // the first betas.
      b = resample();
    }
    // Drawn is indexed from 1, while beta is indexed from 0.
    Drawn.SetE1(i, v);
  }
}

TJointReflectedKernel::TJointReflectedKernel(const std::vector<std::vector<double>>& scores,
                                             double SmoothingParam, TBandwidthRule rule,
                                             double given)
    : scores_(scores), periods_(scores.empty() ? 0 : scores[0].size()) {
  const size_t n = scores_.size(), T = periods_;
  // A covariance with divisor n - 1 needs two units; otherwise covariance_ and factor_ stay empty
  // and h_ stays 0.
  if (n < 2 || T == 0) return;
  // Period means, then the sample covariance, stored row after row at a × T + b; every unit is
  // read for periods_ values.
  std::vector<long double> mean(T, 0);
  for (const auto& unit : scores_)
    for (size_t k = 0; k < T; ++k) mean[k] += unit[k];
  for (long double& m : mean) m /= static_cast<long double>(n);
  covariance_.assign(T * T, 0.0);
  for (size_t a = 0; a < T; ++a)
    for (size_t b = 0; b < T; ++b) {
      long double sum = 0;
      for (const auto& unit : scores_) sum += (unit[a] - mean[a]) * (unit[b] - mean[b]);
      covariance_[a * T + b] = static_cast<double>(sum / static_cast<long double>(n - 1));
    }
  // Cholesky factor; a ridge of 1e-12 times the largest variance (and more if needed) keeps a
  // singular covariance (a period with all units efficient) usable.
  double largest = 0;
  for (size_t k = 0; k < T; ++k) largest = std::max(largest, covariance_[k * T + k]);
  // Tries ridge 0 first, then 1e-12 times the largest variance, multiplying by 100 each round.
  // Example: a largest variance of 0.04 gives ridges 0, 4e-14, 4e-12 and so on.
  for (double ridge = 0; factor_.empty();
       ridge = ridge == 0 ? 1e-12 * std::max(largest, 1e-300) : ridge * 100) {
    std::vector<double> L(T * T, 0.0);
    bool ok = true;
    for (size_t i = 0; i < T && ok; ++i)
      for (size_t j = 0; j <= i && ok; ++j) {
        // Row by row, L[i][j] is (C[i][j] minus the sum over k < j of L[i][k] L[j][k]) divided by
        // L[j][j], and a diagonal entry is the root of that remainder. A non-positive remainder
        // fails this round.
        double sum = covariance_[i * T + j] + (i == j ? ridge : 0.0);
        for (size_t k = 0; k < j; ++k) sum -= L[i * T + k] * L[j * T + k];
        if (i == j) {
          ok = sum > 0;
          if (ok) L[i * T + i] = std::sqrt(sum);
        } else {
          L[i * T + j] = sum / L[j * T + j];
        }
      }
    if (ok) factor_ = L;
    // Once the ridge exceeds the largest variance without success, a zero factor ends the loop;
    // the noise is then zero and only the shrinking acts.
    if (ridge > largest && factor_.empty()) factor_.assign(T * T, 0.0);
  }
  // Any rule but Given takes this formula. Example: T = 2 and n = 50 give 0.02^(1/6) ≈ 0.52.
  const double base = rule == TBandwidthRule::Given
                          ? given
                          : std::pow(4.0 / ((static_cast<double>(T) + 2) * static_cast<double>(n)),
                                     1.0 / (static_cast<double>(T) + 4));
  h_ = SmoothingParam * base;
  if (!std::isfinite(h_) || h_ < 0) h_ = 0;
}

void TJointReflectedKernel::DrawRandom(std::vector<std::vector<double>>& drawn,
                                       TRandomGenerator& random) const {
  const size_t n = scores_.size(), T = periods_;
  // drawn is reset to n vectors of T zeros first, so an empty kernel returns zeros.
  drawn.assign(n, std::vector<double>(T, 0.0));
  if (n == 0 || T == 0) return;
  // Each unit has 2^T mirror patterns. With T = 3 there are 8, and r = 13 gives unit 1 with
  // pattern 5 (periods 0 and 2 mirrored).
  const int32_t copies = 1 << T;
  // A mirror image of a unit's vector: bit k of `pattern` mirrors period k.
  auto resample = [&](std::vector<double>& beta, int32_t& pattern) {
    const int32_t r = random.Below(static_cast<int32_t>(n) * copies);
    const auto& unit = scores_[static_cast<size_t>(r / copies)];
    pattern = r % copies;
    for (size_t k = 0; k < T; ++k) beta[k] = (pattern >> k) & 1 ? 2 - unit[k] : unit[k];
  };
  std::vector<std::vector<double>> beta(n, std::vector<double>(T));
  std::vector<int32_t> patterns(n);
  std::vector<long double> mean(T, 0);
  // All vectors are resampled before any noise, fixing the period means for the iteration.
  for (size_t i = 0; i < n; ++i) {
    resample(beta[i], patterns[i]);
    for (size_t k = 0; k < T; ++k) mean[k] += beta[i][k];
  }
  for (long double& m : mean) m /= static_cast<long double>(n);
  // The noise already has the data's covariance, so the shrink uses 1 + h^2. Example: h 0.5 gives
  // 1/sqrt(1.25) ≈ 0.894.
  const double shrink = 1 / std::sqrt(1 + h_ * h_);
  std::vector<double> z(T), noise(T);
  for (size_t i = 0; i < n; ++i) {
    for (int32_t tries = 0;; ++tries) {
      // Each try takes T fresh deviates; multiplying them by the lower factor gives noise with the
      // (ridged) covariance.
      for (size_t k = 0; k < T; ++k) z[k] = TReflectedKernel::NormalDeviate(random);
      bool positive = true;
      for (size_t a = 0; a < T; ++a) {
        double e = 0;
        for (size_t b = 0; b <= a; ++b) e += factor_[a * T + b] * z[b];
        // The mirrored periods' covariances with the others change sign.
        noise[a] = (patterns[i] >> a) & 1 ? -e : e;
      }
      for (size_t k = 0; k < T; ++k) {
        const double m = static_cast<double>(mean[k]);
        const double t = m + (beta[i][k] + h_ * noise[k] - m) * shrink;
        drawn[i][k] = t > 1 ? 2 - t : t;
        positive = positive && drawn[i][k] > 0;
      }
      // A vector is kept only when every period is positive; otherwise its mirror pattern, beta
      // and noise are all drawn again.
      if (positive) break;
      if (tries > 10000) throw std::runtime_error("TJointReflectedKernel: no positive draw");
      resample(beta[i], patterns[i]);
    }
  }
}

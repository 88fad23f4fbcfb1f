/*
 * Builds the smoothed bootstrap's draw table from efficiency scores. It takes a Gaussian kernel
 * density over the finite scores, optionally with their mirror images about 1, evaluates it on a
 * grid, sums it into a running total and inverts that total into a table of grid points.
 * KernelDensity computes the same density at given points, and DrawRandom turns random table
 * positions into pseudo-efficiencies. The helpers in the anonymous namespace supply the sample,
 * its spread and the density to both.
 */
#include "bootstrap/kde.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The working sample of the smoother: the finite scores and, with reflection, their mirror images
// 2 - score.
std::vector<double> WorkingSample(const TDoubleVector& Data, bool Reflection) {
  std::vector<double> sample;
  for (int64_t i = 1; i <= Data.Length(); ++i)
    if (std::isfinite(Data.E1(i))) sample.push_back(Data.E1(i));
  if (Reflection) {
    const size_t n = sample.size();
    // n is taken before the loop, so only the original scores are mirrored: 0.8 and 1 give 0.8, 1,
    // 1.2, 1.
    for (size_t i = 0; i < n; ++i) sample.push_back(2 - sample[i]);
  }
  return sample;
}

// The sample standard deviation of `sample` (0 for fewer than two values).
double SampleStandardDeviation(const std::vector<double>& sample) {
  if (sample.size() < 2) return 0.0;
  const double L = static_cast<double>(sample.size());
  // Sums in long double and divides by L - 1. For 0.8, 1, 1.2, 1 the mean is 1 and the squares add
  // to 0.08, giving sqrt(0.08 / 3), about 0.163.
  long double sum = 0;
  for (double x : sample) sum += x;
  const long double mean = sum / L;
  long double squares = 0;
  for (double x : sample) squares += (x - mean) * (x - mean);
  return static_cast<double>(std::sqrt(squares / (L - 1)));
}

// The Gaussian kernel density of `sample` with bandwidth h at x.
double GaussianDensity(const std::vector<double>& sample, double h, double x) {
  // Needs a non-empty sample and h > 0. Both callers check h first, and h is 0 for an empty
  // sample.
  const double norm = 1.0 / std::sqrt(2 * std::numbers::pi);
  long double density = 0;
  for (double v : sample) {
    const double u = (x - v) / h;
    density += norm * std::exp(-0.5 * u * u);
  }
  return static_cast<double>(density / static_cast<double>(sample.size()) / h);
}

}  // namespace

std::vector<double> KernelDensity(const TDoubleVector& Data, double SmoothingParam,
                                  bool Reflection, const std::vector<double>& at) {
  const std::vector<double> sample = WorkingSample(Data, Reflection);
  std::vector<double> density(at.size(), 0.0);
  // This is the same bandwidth as TKDE's. With SmoothingParam 1, sd 0.1 and 32 values, 32^0.2 = 2
  // gives h = 0.05.
  const double h =
      sample.empty() ? 0.0
                     : SmoothingParam * SampleStandardDeviation(sample) /
                           std::pow(static_cast<double>(sample.size()), 0.2);
  // Written as !(h > 0) so that a NaN bandwidth also returns the zeros.
  if (!(h > 0) || !std::isfinite(h)) return density;
  for (size_t k = 0; k < at.size(); ++k) {
    if (Reflection && at[k] > 1) continue;
    // The reflected sample spreads its mass evenly about 1: below 1 it holds half of it.
    density[k] = (Reflection ? 2 : 1) * GaussianDensity(sample, h, at[k]);
  }
  return density;
}

TKDE::TKDE(const TDoubleVector& Data, double SmoothingParam, bool Reflection, KernelCoreType Core,
           int32_t RandomArraySize)
    : smoothing_(SmoothingParam),
      reflection_(Reflection),
      core_(Core),
      requested_size_(RandomArraySize) {
  const std::vector<double> sample = WorkingSample(Data, Reflection);
  sample_length_ = static_cast<int32_t>(sample.size());
  // Entries start at -1, so an empty sample leaves a table that no draw accepts, and can_draw_
  // stays false.
  table_.assign(kTableSize, -1.0);
  if (sample.empty()) return;

  const double L = static_cast<double>(sample.size());
  s_ = SampleStandardDeviation(sample);
  h_ = smoothing_ * s_ / std::pow(L, 0.2);
  const auto [min_it, max_it] = std::minmax_element(sample.begin(), sample.end());
  // The grid reaches 0.2 standard deviations past the extreme values, which can go below 0 for
  // scores near 0.
  grid_low_ = *min_it - 0.2 * s_;
  grid_high_ = *max_it + 0.2 * s_;

  if (!(h_ > 0) || !std::isfinite(h_)) {
    // Zero spread: the density is a point mass at the common value.
    std::fill(table_.begin(), table_.end(), *min_it);
  } else {
    const double step = (grid_high_ - grid_low_) / (kGridPoints - 1);
    std::vector<double> grid(kGridPoints), running(kGridPoints);
    double total = 0;
    // running is the cumulative sum of the density at the grid points, not multiplied by the step.
    // Dividing by s_max below removes that scale.
    for (int32_t k = 0; k < kGridPoints; ++k) {
      grid[k] = grid_low_ + k * step;
      total += GaussianDensity(sample, h_, grid[k]);
      running[k] = total;
    }
    // Every density value is positive, so running rises and its maximum is the last sum.
    const double s_max = *std::max_element(running.begin(), running.end());
    int32_t k = 0;
    for (int32_t i = 0; i < kTableSize; ++i) {
      while (k < kGridPoints && !(running[k] * kTableSize / s_max >= i)) ++k;
      table_[i] = k < kGridPoints ? grid[k] : -1.0;
    }
  }
  // Computed once here so that DrawRandom can reject a table it could never draw a positive value
  // from.
  can_draw_ =
      std::any_of(table_.begin(), table_.end(), [this](double v) { return Reflect(v) > 0; });
}

void TKDE::DrawRandom(TDoubleVector& Drawn, TRandomGenerator& random) const {
  if (!can_draw_) Drawn.ArrayError("TKDE.DrawRandom: no table entry gives a positive draw");
  for (int64_t i = 1; i <= Drawn.Length(); ++i) {
    double v;
    // Entries are drawn again until the reflected value is positive; can_draw_ guarantees that at
    // least one entry qualifies.
    do {
      v = Reflect(table_[random.Below(kTableSize)]);
    } while (!(v > 0));
    Drawn.SetE1(i, v);
  }
}

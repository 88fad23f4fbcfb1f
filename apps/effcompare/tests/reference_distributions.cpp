#include "reference_distributions.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace {

constexpr int kGaussPoints = 10;

// Nodes and weights of the Gauss-Legendre rule on [-1, 1], by Newton's method on the Legendre
// polynomial of degree kGaussPoints.
struct TGaussRule {
  long double x[kGaussPoints];
  long double w[kGaussPoints];
  TGaussRule() {
    const int n = kGaussPoints;
    for (int i = 1; i <= (n + 1) / 2; ++i) {
      long double z = std::cos(std::numbers::pi_v<long double> * (i - 0.25L) / (n + 0.5L));
      long double pp = 0;
      for (int iter = 0; iter < 100; ++iter) {
        long double p1 = 1, p2 = 0;
        for (int j = 1; j <= n; ++j) {
          const long double p3 = p2;
          p2 = p1;
          p1 = ((2 * j - 1) * z * p2 - (j - 1) * p3) / j;
        }
        pp = n * (z * p1 - p2) / (z * z - 1);
        const long double previous = z;
        z = previous - p1 / pp;
        if (std::fabs(z - previous) < 1e-19L) break;
      }
      x[i - 1] = -z;
      x[n - i] = z;
      w[i - 1] = w[n - i] = 2 / ((1 - z * z) * pp * pp);
    }
  }
};

long double GaussPanel(const std::function<long double(long double)>& f, long double a,
                       long double b) {
  static const TGaussRule rule;
  const long double half = (b - a) / 2, mid = (a + b) / 2;
  long double sum = 0;
  for (int k = 0; k < kGaussPoints; ++k) sum += rule.w[k] * f(mid + half * rule.x[k]);
  return half * sum;
}

// Adaptive Gauss-Legendre integration of f over [a, b]: a panel is split until the rule on it
// and on its two halves agree to 1e-17 (absolute; the integrals here are probabilities).
long double AdaptiveGauss(const std::function<long double(long double)>& f, long double a,
                          long double b, long double whole, int depth) {
  const long double mid = (a + b) / 2;
  const long double left = GaussPanel(f, a, mid);
  const long double right = GaussPanel(f, mid, b);
  if (depth >= 50 || std::fabs(left + right - whole) <= 1e-17L) return left + right;
  return AdaptiveGauss(f, a, mid, left, depth + 1) + AdaptiveGauss(f, mid, b, right, depth + 1);
}

long double Integrate(const std::function<long double(long double)>& f, long double a,
                      long double b) {
  // Unit panels first, so that a narrow peak inside a long interval is not missed.
  long double sum = 0;
  for (long double lo = a; lo < b; lo += 1) {
    const long double hi = std::min(b, lo + 1);
    sum += AdaptiveGauss(f, lo, hi, GaussPanel(f, lo, hi), 0);
  }
  return sum;
}

long double TDensity(long double nu, long double t) {
  const long double c = std::exp(std::lgamma((nu + 1) / 2) - std::lgamma(nu / 2)) /
                        std::sqrt(nu * std::numbers::pi_v<long double>);
  return c * std::pow(1 + t * t / nu, -(nu + 1) / 2);
}

// The F density after the substitution x = w^2, which removes the singularity at 0 for nu1 = 1:
// g(w) = 2 w f(w^2).
long double FDensityInW(long double nu1, long double nu2, long double w) {
  const long double log_beta =
      std::lgamma(nu1 / 2) + std::lgamma(nu2 / 2) - std::lgamma((nu1 + nu2) / 2);
  const long double log_c = (nu1 / 2) * std::log(nu1 / nu2) - log_beta;
  return 2 * std::exp(log_c) * std::pow(w, nu1 - 1) *
         std::pow(1 + nu1 * w * w / nu2, -(nu1 + nu2) / 2);
}

long double FDensity(long double nu1, long double nu2, long double x) {
  const long double w = std::sqrt(x);
  return FDensityInW(nu1, nu2, w) / (2 * w);
}

// Solves cdf(x) = p for x in [lo, hi] (cdf increasing) by Newton steps with the density, falling
// back to bisection whenever a step leaves the bracket.
double Quantile(const std::function<long double(long double)>& cdf,
                const std::function<long double(long double)>& density, long double lo,
                long double hi, long double p) {
  // Narrow the bracket by doubling from 1, so that the integrals stay short.
  long double top = 1;
  while (top < hi && cdf(top) < p) {
    lo = top;
    top *= 2;
  }
  hi = std::min(hi, top);
  long double x = (lo + hi) / 2;
  for (int iter = 0; iter < 200; ++iter) {
    const long double g = cdf(x) - p;
    if (g > 0)
      hi = x;
    else
      lo = x;
    long double next = x - g / density(x);
    if (!(next > lo && next < hi)) next = (lo + hi) / 2;
    if (std::fabs(next - x) <= 1e-14L * std::fabs(x)) return static_cast<double>(next);
    x = next;
  }
  return static_cast<double>(x);
}

}  // namespace

long double RefTCdf(double nu, double t) {
  const long double half = Integrate([nu](long double s) { return TDensity(nu, s); }, 0,
                                     std::fabs(static_cast<long double>(t)));
  return t >= 0 ? 0.5L + half : 0.5L - half;
}

long double RefFCdf(double nu1, double nu2, double f) {
  if (f <= 0) return 0;
  return Integrate([nu1, nu2](long double w) { return FDensityInW(nu1, nu2, w); }, 0,
                   std::sqrt(static_cast<long double>(f)));
}

long double RefKolmogorovCdf(double x) {
  // P(K <= x) = sqrt(2 pi) / x sum_{k>=1} exp(-(2k - 1)^2 pi^2 / (8 x^2)).
  const long double pi = std::numbers::pi_v<long double>;
  long double sum = 0;
  for (int k = 1; k <= 200; ++k) {
    const long double odd = 2 * k - 1;
    sum += std::exp(-odd * odd * pi * pi / (8.0L * x * x));
  }
  return std::sqrt(2 * pi) / x * sum;
}

double RefTQuantile(double nu, double p) {
  return Quantile([nu](long double t) { return RefTCdf(nu, static_cast<double>(t)); },
                  [nu](long double t) { return TDensity(nu, t); }, 0, 1000, p);
}

double RefFQuantile(double nu1, double nu2, double p) {
  return Quantile([nu1, nu2](long double f) { return RefFCdf(nu1, nu2, static_cast<double>(f)); },
                  [nu1, nu2](long double f) { return FDensity(nu1, nu2, f); }, 0, 1e5, p);
}

double RefKolmogorovQuantile(double p) {
  // Bisection: the series is cheap.
  long double lo = 0.2, hi = 5;
  for (int iter = 0; iter < 200 && hi - lo > 1e-16L * hi; ++iter) {
    const long double mid = (lo + hi) / 2;
    if (RefKolmogorovCdf(static_cast<double>(mid)) < p)
      lo = mid;
    else
      hi = mid;
  }
  return static_cast<double>((lo + hi) / 2);
}

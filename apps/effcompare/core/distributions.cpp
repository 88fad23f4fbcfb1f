#include "effcompare/core/distributions.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Shows a condition to the user: one message whose lines are the routine and the problem.
void Report(const std::string& text) { UserPort().ShowMessage(text); }
void Report(const std::string& first_line, const std::string& second_line) {
  Report(first_line + "\n" + second_line);
}

// |a| with the sign of b.
double WithSignOf(double a, double b) { return b >= 0 ? std::fabs(a) : -std::fabs(a); }

// Ascending copy of a sample; a NaN sorts last so that the order stays strict.
std::vector<double> SortedCopy(std::span<const double> sample) {
  std::vector<double> sorted(sample.begin(), sample.end());
  std::sort(sorted.begin(), sorted.end(), [](double a, double b) {
    if (std::isnan(a)) return false;
    return std::isnan(b) || a < b;
  });
  return sorted;
}

// Walks both empirical distribution functions in ascending order of the pooled values and
// returns the largest |F_y - F_x| (two_sided) or the largest F_x - F_y (never below 0). A tie
// between the samples advances both.
double KsWalk(std::span<const double> x, std::span<const double> y, bool two_sided) {
  std::vector<double> xs = SortedCopy(x);
  std::vector<double> ys = SortedCopy(y);
  const size_t n1 = xs.size();
  const size_t n2 = ys.size();
  const double en1 = static_cast<double>(n1);
  const double en2 = static_cast<double>(n2);
  size_t j1 = 1, j2 = 1;
  double f1 = 0, f2 = 0, d = 0;
  while (j1 <= n1 && j2 <= n2) {
    const double u = xs[j1 - 1];
    const double v = ys[j2 - 1];
    if (u <= v) {
      f1 = static_cast<double>(j1) / en1;
      ++j1;
    }
    if (v <= u) {
      f2 = static_cast<double>(j2) / en2;
      ++j2;
    }
    d = std::max(d, two_sided ? std::fabs(f2 - f1) : f1 - f2);
  }
  return d;
}

}  // namespace

double GAMMLN(double x) {
  static constexpr double kCof[6] = {76.18009173,  -86.50532033,   24.01409822,
                                     -1.231739516, 0.120858003e-2, -0.536382e-5};
  static constexpr double kStp = 2.50662827465;  // sqrt(2 pi)
  TFloatFaultScope faults;
  // Lanczos with gamma = 5 for Gamma(z + 1), evaluated at z = x - 1.
  double z = x - 1.0;
  double tmp = z + 5.5;
  tmp = (z + 0.5) * std::log(tmp) - tmp;
  double ser = 1.0;
  for (double c : kCof) {
    z += 1.0;
    ser += c / z;
  }
  return faults.Check(tmp + std::log(kStp * ser));
}

double BETACF(double a, double b, double x) {
  TFloatFaultScope faults;
  // Even and odd steps of the continued fraction by the three-term recurrence, renormalised at
  // every round so that the convergents az/bz stay in range.
  double am = 1.0, bm = 1.0, az = 1.0;
  const double qab = a + b;
  const double qap = a + 1.0;
  const double qam = a - 1.0;
  double bz = 1.0 - qab * x / qap;
  for (int m = 1; m <= kBetacfMaxRounds; ++m) {
    const double em = m;
    const double tem = em + em;
    double d = em * (b - em) * x / ((qam + tem) * (a + tem));
    const double ap = az + d * am;
    const double bp = bz + d * bm;
    d = -(a + em) * (qab + em) * x / ((a + tem) * (qap + tem));
    const double app = ap + d * az;
    const double bpp = bp + d * bz;
    const double aold = az;
    am = ap / bpp;
    bm = bp / bpp;
    az = app / bpp;
    bz = 1.0;
    if (std::fabs(az - aold) < kBetacfEps * std::fabs(az)) return faults.Check(az);
  }
  // A fault that kept the fraction from converging ends the computation before the report.
  faults.Check(az);
  Report("pause in BETACF", "a or b too big, or itmax too small");
  return az;
}

double BETAI(double a, double b, double x) {
  TFloatFaultScope faults;
  if (x < 0.0 || x > 1.0) Report("pause in routine BETAI");
  double bt = 0.0;
  if (x != 0.0 && x != 1.0) {
    bt = faults.Check(
        std::exp(GAMMLN(a + b) - GAMMLN(a) - GAMMLN(b) + a * std::log(x) + b * std::log(1.0 - x)));
  }
  // The fraction converges fast for x below the mean-like point (a + 1) / (a + b + 2); above it
  // the symmetry I_x(a, b) = 1 - I_(1-x)(b, a) is used.
  if (x < (a + 1.0) / (a + b + 2.0)) return faults.Check(bt * BETACF(a, b, x) / a);
  return faults.Check(1.0 - bt * BETACF(b, a, 1.0 - x) / b);
}

double ZBRENT(const std::function<double(double)>& f, double x1, double x2, double tol) {
  TFloatFaultScope faults;
  double a = x1, b = x2, c = x2;
  double fa = faults.Check(f(a));
  double fb = faults.Check(f(b));
  if (fb * fa > 0.0) Report("pause in routine ZBRENT", "root must be bracketed");
  double fc = fb;
  double d = b - a, e = d;
  for (int iter = 1; iter <= kZbrentMaxIterations; ++iter) {
    // Keep the root between b and c, with b the best estimate so far.
    if (fb * fc > 0.0) {
      c = a;
      fc = fa;
      d = b - a;
      e = d;
    }
    if (std::fabs(fc) < std::fabs(fb)) {
      a = b;
      b = c;
      c = a;
      fa = fb;
      fb = fc;
      fc = fa;
    }
    const double tol1 = 2.0 * kZbrentEps * std::fabs(b) + 0.5 * tol;
    const double xm = 0.5 * (c - b);
    if (std::fabs(xm) <= tol1 || fb == 0.0) return b;
    if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
      // Inverse quadratic interpolation (secant when only two points are distinct).
      const double s = fb / fa;
      double p, q;
      if (a == c) {
        p = 2.0 * xm * s;
        q = 1.0 - s;
      } else {
        q = fa / fc;
        const double r = fb / fc;
        p = s * (2.0 * xm * q * (q - r) - (b - a) * (r - 1.0));
        q = (q - 1.0) * (r - 1.0) * (s - 1.0);
      }
      if (p > 0.0) q = -q;
      p = std::fabs(p);
      const double min1 = 3.0 * xm * q - std::fabs(tol1 * q);
      const double min2 = std::fabs(e * q);
      if (2.0 * p < std::min(min1, min2)) {
        e = d;  // accept the interpolation
        d = p / q;
      } else {
        d = xm;  // bisect
        e = d;
      }
    } else {
      d = xm;  // the bounds shrink too slowly: bisect
      e = d;
    }
    a = b;
    fa = fb;
    b += std::fabs(d) > tol1 ? d : WithSignOf(tol1, xm);
    fb = faults.Check(f(b));
  }
  Report("pause in routine ZBRENT", "maximum number of iterations exceeded");
  return b;
}

double TDIST(double nu, double t) {
  TFloatFaultScope faults;
  // Each intermediate result is checked as it is made, so that the first fault is the one named.
  const double x = faults.Check(nu / (nu + t * t));
  const double tail = 0.5 * BETAI(0.5 * nu, 0.5, x);
  return faults.Check(t >= 0.0 ? 1.0 - tail : tail);
}

double TCRIT(double nu, double p) {
  return ZBRENT([nu, p](double t) { return TDIST(nu, t) - p; }, -kCriticalBound, kCriticalBound,
                kCriticalTolerance);
}

double FDIST(double nu1, double nu2, double f) {
  TFloatFaultScope faults;
  const double x = faults.Check(nu1 * f / (nu1 * f + nu2));
  return faults.Check(BETAI(0.5 * nu1, 0.5 * nu2, x));
}

double FCRIT(double nu1, double nu2, double p) {
  return ZBRENT([nu1, nu2, p](double f) { return FDIST(nu1, nu2, f) - p; }, 0.0, kCriticalBound,
                kCriticalTolerance);
}

double KSDIST(double d, double s) {
  static constexpr double kEps1 = 0.001;  // term against the previous term
  static constexpr double kEps2 = 1e-8;   // term against the running sum
  static constexpr int kMaxTerms = 100;
  TFloatFaultScope faults;
  // Q_KS(lambda) = 2 sum_{j>=1} (-1)^(j-1) exp(-2 j^2 lambda^2).
  const double lambda = d * s;
  const double a2 = -2.0 * lambda * lambda;
  double fac = 2.0, sum = 0.0, previous = 0.0;
  for (int j = 1; j <= kMaxTerms; ++j) {
    const double term = fac * std::exp(a2 * j * j);
    sum += term;
    if (std::fabs(term) <= kEps1 * previous || std::fabs(term) <= kEps2 * sum) {
      return faults.Check(1.0 - sum);
    }
    fac = -fac;
    previous = std::fabs(term);
  }
  // The series has not settled (small lambda): Q_KS counts as 1.
  return faults.Check(0.0);
}

double KSCRIT(double s, double p) {
  return ZBRENT([s, p](double d) { return KSDIST(d, s) - p; }, 0.0, kCriticalBound,
                kCriticalTolerance);
}

double KSPLUSDIST(double d, double s) {
  TFloatFaultScope faults;
  const double lambda = d * s;
  return faults.Check(1.0 - std::exp(-2.0 * lambda * lambda));
}

double KSPLUSCRIT(double s, double p) {
  if (p == 0.0) return 0.0;
  if (p == 1.0) return kCriticalBound;
  TFloatFaultScope faults;
  return faults.Check(std::sqrt(-std::log(1.0 - p) / 2.0) / s);
}

double KSTWO(std::span<const double> x, std::span<const double> y) {
  TFloatFaultScope faults;
  return faults.Check(KsWalk(x, y, true));
}

double KSPLUS(std::span<const double> x, std::span<const double> y) {
  TFloatFaultScope faults;
  return faults.Check(KsWalk(x, y, false));
}

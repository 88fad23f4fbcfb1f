// Distribution functions and critical values of the F, Student t, two-sided and one-sided
// Kolmogorov-Smirnov statistics, with the log-gamma function, the incomplete beta function and
// Brent's root finder they are built from.
//
// A level p is a probability in (0, 1). Conditions the routines meet (an x outside [0, 1], a
// root that is not bracketed, a series that does not converge) are shown to the user through the
// message port, and the computation goes on with the value at hand. A floating-point fault
// (division by zero, overflow, invalid operation) raises EMathError.
#pragma once

#include <functional>
#include <span>

#include "effcompare/core/FloatFaults.h"

// Relative change at which the incomplete beta continued fraction stops, and its round limit.
inline constexpr double kBetacfEps = 3e-7;
inline constexpr int kBetacfMaxRounds = 1000;
// Machine-precision constant of the root finder's convergence test, and its iteration limit.
inline constexpr double kZbrentEps = 3e-15;
inline constexpr int kZbrentMaxIterations = 1000;
// Search interval bound and tolerance of the critical values found by root finding.
inline constexpr double kCriticalBound = 999.0;
inline constexpr double kCriticalTolerance = 1e-8;

// ln Gamma(x) for x > 0 (Lanczos series, about 10 digits for x > 1).
double GAMMLN(double x);
// The continued fraction of the incomplete beta function I_x(a, b).
double BETACF(double a, double b, double x);
// The regularised incomplete beta function I_x(a, b), 0 <= x <= 1.
double BETAI(double a, double b, double x);
// A root of f in [x1, x2] by Brent's method, to within tol.
double ZBRENT(const std::function<double(double)>& f, double x1, double x2, double tol);

// P(T <= t) for Student's t with nu degrees of freedom, and the t with TDIST(nu, t) = p.
double TDIST(double nu, double t);
double TCRIT(double nu, double p);
// P(F <= f) for the F distribution with nu1 and nu2 degrees of freedom, and the f with
// FDIST(nu1, nu2, f) = p.
double FDIST(double nu1, double nu2, double f);
double FCRIT(double nu1, double nu2, double p);
// The asymptotic distribution function 1 - Q_KS(d s) of the two-sided Kolmogorov-Smirnov
// statistic d with scale s, and the d with KSDIST(d, s) = p.
double KSDIST(double d, double s);
double KSCRIT(double s, double p);
// The asymptotic distribution function 1 - exp(-2 (d s)^2) of the one-sided statistic, and its
// inverse in closed form.
double KSPLUSDIST(double d, double s);
double KSPLUSCRIT(double s, double p);
// The two-sample Kolmogorov-Smirnov statistic D = max |F_y - F_x| and the one-sided D+ =
// max (F_x - F_y) of the empirical distribution functions. The samples are not changed.
double KSTWO(std::span<const double> x, std::span<const double> y);
double KSPLUS(std::span<const double> x, std::span<const double> y);

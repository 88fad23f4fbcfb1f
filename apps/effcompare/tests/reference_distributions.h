// Distribution functions and quantiles computed independently of the tool's own routines, to
// check them against: the t and F distribution functions by numerical integration of their
// densities (adaptive Gauss-Legendre, extended precision), the Kolmogorov distribution by its
// theta-function series, and quantiles by safeguarded Newton steps.
#pragma once

// P(T <= t) for Student's t with nu degrees of freedom.
long double RefTCdf(double nu, double t);
// P(F <= f) for the F distribution with nu1, nu2 degrees of freedom.
long double RefFCdf(double nu1, double nu2, double f);
// P(K <= x) for the limiting Kolmogorov distribution, K = sqrt(n) sup |F_n - F|.
long double RefKolmogorovCdf(double x);

// The quantiles at level p (0.5 < p < 1 for t).
double RefTQuantile(double nu, double p);
double RefFQuantile(double nu1, double nu2, double p);
double RefKolmogorovQuantile(double p);

#!/usr/bin/env python3
"""Independent check of the reflected kernel smoother (bootstrap/ReflectedKernel.cpp).

Written from the method's description, not from the C++ code: NumPy computes the bandwidths of
the robust normal-reference rule and of least-squares cross-validation over the inefficient
scores and their mirror images, rescaled to the whole sample, and draws pseudo-efficiencies with
its own generator (a mirrored score plus h times a normal deviate, shrunk about the iteration's
mean draw to the mirrored scores' variance, folded at 1). The C++ bandwidths must agree closely;
the C++ draws, from another generator, must agree in distribution within Monte Carlo error.

Use: check_reflected_kernel.py path/to/kernel_draws
"""
import subprocess
import sys

import numpy as np

TOL = 1e-9


def scores_fixture():
    # 120 scores: 25 efficient units and 95 inefficient ones, skewed towards 1 as DEA scores are.
    rng = np.random.default_rng(20261215)
    ineff = np.exp(-rng.exponential(0.25, 95))
    return np.concatenate([np.ones(25), ineff])


def mirrored_inefficient(e):
    m = e[e < 1 - TOL]
    return np.concatenate([m, 2 - m])


def rescale(h, e, mir):
    return h * np.std(e, ddof=1) / np.std(mir, ddof=1) * (len(mir) / len(e)) ** 0.2


def rule_bandwidth(e):
    mir = mirrored_inefficient(e)
    sd = np.std(mir, ddof=1)
    q75, q25 = np.percentile(mir, [75, 25])
    spread = min(sd, (q75 - q25) / 1.349) if q75 > q25 else sd
    return rescale(0.9 * spread * len(mir) ** -0.2, e, mir)


def lscv(x, h):
    # Integral of the squared Gaussian kernel estimate minus twice the mean leave-one-out
    # estimate, from the full matrix of differences.
    n = len(x)
    d = (x[:, None] - x[None, :]) / h
    off = ~np.eye(n, dtype=bool)
    square = np.exp(-d**2 / 4).sum() / (2 * np.sqrt(np.pi)) / (n * n * h)
    leave = (np.exp(-d[off]**2 / 2) / np.sqrt(2 * np.pi)).sum() / (n * (n - 1) * h)
    return square - 2 * leave


def cv_bandwidth(e):
    mir = mirrored_inefficient(e)
    upper = 1.144 * np.std(mir, ddof=1) * len(mir) ** -0.2
    grid = np.geomspace(0.1 * upper, upper, 801)
    scores = np.array([lscv(mir, h) for h in grid])
    k = int(np.argmin(scores))
    # Refine between the neighbours on a finer grid.
    fine = np.geomspace(grid[max(k - 1, 0)], grid[min(k + 1, len(grid) - 1)], 801)
    fine_scores = np.array([lscv(mir, h) for h in fine])
    return rescale(fine[int(np.argmin(fine_scores))], e, mir), mir


def draws(e, h, units, iterations, rng):
    spejl = np.concatenate([e, 2 - e])
    var = np.var(spejl, ddof=1)
    out = []
    for _ in range(iterations):
        beta = rng.choice(spejl, units)
        mean = beta.mean()
        t = mean + (beta + h * rng.standard_normal(units) - mean) / np.sqrt(1 + h * h / var)
        out.append(np.where(t > 1, 2 - t, t))
    return np.concatenate(out)


def ks_statistic(a, b):
    a, b = np.sort(a), np.sort(b)
    allv = np.concatenate([a, b])
    fa = np.searchsorted(a, allv, side="right") / len(a)
    fb = np.searchsorted(b, allv, side="right") / len(b)
    return np.max(np.abs(fa - fb))


def run_tool(tool, rule, smoothing, seed, units, iterations, e):
    text = "\n".join(repr(float(v)) for v in e)
    out = subprocess.run([tool, rule, str(smoothing), str(seed), str(units), str(iterations)],
                         input=text, capture_output=True, text=True, check=True).stdout.split()
    return float(out[0]), np.array([float(v) for v in out[1:]])


def main():
    tool = sys.argv[1]
    e = scores_fixture()
    failures = []
    units, iterations = 120, 1500
    rng = np.random.default_rng(7)

    h_rule = rule_bandwidth(e)
    h_cv, mir = cv_bandwidth(e)
    for rule, smoothing, h_ref, rel in [("rule", 1.0, h_rule, 1e-12),
                                        ("rule", 1.5, 1.5 * h_rule, 1e-12),
                                        ("cv", 1.0, h_cv, 2e-3),
                                        ("0.05", 1.0, 0.05, 0)]:
        h, cpp = run_tool(tool, rule, smoothing, 12345, units, iterations, e)
        ok_h = abs(h - h_ref) <= rel * h_ref + 1e-15
        if rule == "cv":
            # The C++ minimiser must be at least as good as the reference's.
            base = h / rescale(1.0, e, mir)
            base_ref = h_ref / rescale(1.0, e, mir)
            ok_h = ok_h or lscv(mir, base) <= lscv(mir, base_ref) + 1e-12
        ref = draws(e, h_ref, units, iterations, rng)
        d = ks_statistic(cpp, ref)
        # Critical value at level 0.001 for independent samples; the draws of one iteration share
        # their mean, so the level is approximate.
        crit = 1.949 * np.sqrt((len(cpp) + len(ref)) / (len(cpp) * len(ref)))
        se_mean = np.sqrt(np.var(ref) / len(ref) + np.var(cpp) / len(cpp))
        print(f"{rule:>5} x{smoothing}: h C++ {h:.10g} NumPy {h_ref:.10g}; "
              f"mean {cpp.mean():.5f} / {ref.mean():.5f}, sd {cpp.std():.5f} / {ref.std():.5f}, "
              f"KS D {d:.4f} (critical {crit:.4f}), max {cpp.max():.6f}, min {cpp.min():.4f}")
        if not ok_h:
            failures.append(f"{rule}: bandwidth {h} against {h_ref}")
        if d > crit:
            failures.append(f"{rule}: draws differ in distribution (KS D {d:.4f} > {crit:.4f})")
        if abs(cpp.mean() - ref.mean()) > 5 * se_mean:
            failures.append(f"{rule}: mean draw {cpp.mean()} against {ref.mean()}")
        # The spread shows the variance correction (about 1.5 % here), which KS barely sees.
        se_sd = np.sqrt(ref.var() / (2 * len(ref)) + cpp.var() / (2 * len(cpp)))
        if abs(cpp.std() - ref.std()) > 5 * se_sd:
            failures.append(f"{rule}: spread of the draws {cpp.std()} against {ref.std()}")
        if cpp.max() > 1 or cpp.min() <= 0:
            failures.append(f"{rule}: a draw outside (0, 1]")
    if failures:
        print("\n".join(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

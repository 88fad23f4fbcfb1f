#!/usr/bin/env python3
"""Coverage of prodshift's bootstrap intervals of the Malmquist index and its main decomposition.

Simulates constant-returns panels with a known frontier shift and counts how often the 95 %
interval (Lo0.025 .. Up0.025) of the GeoMean row of M, MC and MF holds the true value.

Each panel: N units in 3 periods, 2 inputs and 1 output, y = A_t sqrt(x1 x2) exp(-u), inputs
uniform on [1, 10] drawn afresh each period, u half-normal with scale 0.3, A_t = 1, 1.05, 1.10.
With constant returns the input efficiency of a unit of period o against the true front of
period r is A_o exp(-u) / A_r, so, against the pooled base (whose true front is period 3's),
the true GeoMean over the units of
  M(o1, o2)  = A_o2 / A_o1 * geomean(exp(u_o1 - u_o2)),
  MC(o1, o2) = geomean(exp(u_o1 - u_o2)),
  MF(o1, o2) = A_o2 / A_o1.

Use: malmquist_coverage.py PRODSHIFT [--units N] [--iterations B] [--panels P]
                             [--smoother table|simar-wilson] [--threads T] [--seed S]
Prints one line per panel and the coverage table (per pair and over all three pairs).
"""
import argparse
import csv
import os
import subprocess
import sys
import tempfile

import numpy as np

A = [1.0, 1.05, 1.10]
PAIRS = [(1, 2), (1, 3), (2, 3)]
LABELS = ["1", "2", "3"]


def write_period(path, x, y):
    with open(path, "w") as f:
        f.write("simulated period\n,x1-,x2-,y+\n")
        for i in range(len(y)):
            f.write(f"u{i + 1},{x[i, 0]!r},{x[i, 1]!r},{y[i]!r}\n")


def geomean_row(path):
    with open(path) as f:
        rows = list(csv.reader(f))
    header = rows[1]
    for row in rows[2:]:
        if row and row[0] == "GeoMean":
            return {name: float(v) if v else float("nan") for name, v in zip(header[1:], row[1:])}
    raise RuntimeError(f"no GeoMean row in {path}")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("prodshift")
    p.add_argument("--units", type=int, default=200)
    p.add_argument("--iterations", type=int, default=300)
    p.add_argument("--panels", type=int, default=30)
    p.add_argument("--smoother", default="table")
    p.add_argument("--threads", type=int, default=2)
    p.add_argument("--seed", type=int, default=1)
    args = p.parse_args()
    rng = np.random.default_rng(args.seed)
    hits = {c: {pair: 0 for pair in PAIRS} for c in ("M", "MC", "MF")}
    widths = {c: [] for c in hits}
    done = 0
    for panel in range(args.panels):
        n = args.units
        u = np.abs(rng.normal(0, 0.3, (3, n)))
        with tempfile.TemporaryDirectory() as folder:
            files = []
            for t in range(3):
                x = rng.uniform(1, 10, (n, 2))
                y = A[t] * np.sqrt(x[:, 0] * x[:, 1]) * np.exp(-u[t])
                name = os.path.join(folder, f"p{LABELS[t]}.csv")
                write_period(name, x, y)
                files.append(name)
            cmd = [args.prodshift, "run", *files, "--model", "crs:inp", "--reference", "pooled",
                   "--summaries", "panel", "--decomposition", "main", "--bootstrap",
                   "--iterations", str(args.iterations), "--seed", str(args.seed * 1000 + panel),
                   "--threads", str(args.threads), "--smoother", args.smoother]
            subprocess.run(cmd, cwd=folder, check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            line = []
            for o1, o2 in PAIRS:
                mc_true = np.exp(np.mean(u[o1 - 1] - u[o2 - 1]))
                truth = {"M": A[o2 - 1] / A[o1 - 1] * mc_true, "MC": mc_true,
                         "MF": A[o2 - 1] / A[o1 - 1]}
                for code in ("M", "MC", "MF"):
                    stem = f"P {code}_Pool_{o1}_{o2}" if code != "MC" else f"P MC_{o1}_{o2}"
                    row = geomean_row(os.path.join(folder, stem + " Boot.csv"))
                    lo, up = row["Lo0.025"], row["Up0.025"]
                    inside = lo <= truth[code] <= up
                    hits[code][(o1, o2)] += inside
                    widths[code].append(up - lo)
                    line.append(f"{code}{o1}{o2} {'in ' if inside else 'OUT'}")
        done += 1
        print(f"panel {panel + 1}: " + " ".join(line), flush=True)
    print(f"\n{done} panels, {args.units} units, {args.iterations} iterations, "
          f"smoother {args.smoother}: coverage of the 95 % interval of the GeoMean row")
    print("index  " + "  ".join(f"{o1}-{o2}" for o1, o2 in PAIRS) + "   all   mean width")
    for code in ("M", "MC", "MF"):
        per = [hits[code][pair] / done for pair in PAIRS]
        total = sum(hits[code].values()) / (3 * done)
        print(f"{code:5}  " + "  ".join(f"{v:4.0%}" for v in per) +
              f"  {total:5.0%}  {np.mean(widths[code]):.4f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

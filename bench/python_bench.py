"""The Python package against the command line on the same 10,000 units: effscope's E1 (vrs,
input orientation, two inputs and two outputs, Cobb-Douglas data with inefficiency), the best of
three runs each. The binding's own cost is the copy of the arrays into the run and of the
results out of it.

    PYTHONPATH=BUILD/python python3 bench/python_bench.py BUILD [UNITS]
"""

import os
import subprocess
import sys
import tempfile
import time

import numpy as np
import pandas as pd

import effsuite


def data(units, seed=2025):
    rng = np.random.default_rng(seed)
    x = rng.uniform(1, 10, size=(units, 2))
    frontier = x[:, 0] ** 0.4 * x[:, 1] ** 0.5
    share = rng.uniform(0.2, 0.8, size=units)
    efficiency = np.exp(-np.abs(rng.normal(0, 0.3, size=units)))
    y = np.column_stack([share, 1 - share]) * (frontier * efficiency)[:, None]
    return pd.DataFrame(np.column_stack([x, y]), columns=["x1", "x2", "y1", "y2"],
                        index=[f"u{i:05d}" for i in range(1, units + 1)])


def best(runs, work):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    units = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    effscope = os.path.abspath(os.path.join(build, "apps", "effscope", "effscope"))
    table = data(units)
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "bench.csv")
        with open(path, "w") as out:
            out.write("bench\nunit,x1,x2,y1,y2\n")
            for unit, row in zip(table.index, table.to_numpy()):
                out.write(unit + "," + ",".join(repr(float(v)) for v in row) + "\n")
        args = [effscope, "run", path, "--input", "x1", "--input", "x2", "--threads", "1"]
        cli = best(3, lambda: subprocess.run(args, cwd=folder, check=True, capture_output=True))
        frame = best(3, lambda: effsuite.efficiency(table, inputs=["x1", "x2"],
                                                    outputs=["y1", "y2"], threads=1))
        file = best(3, lambda: effsuite.efficiency(path, inputs=["x1", "x2"], threads=1))
    print(f"{units} units, vrs E1, 1 thread: command line {cli:.3f} s, Python from a DataFrame "
          f"{frame:.3f} s ({frame / cli:.2f}x), Python from the data file {file:.3f} s "
          f"({file / cli:.2f}x)")


if __name__ == "__main__":
    main()

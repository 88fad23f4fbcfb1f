"""A first analysis with the effsuite package, cell by cell as in a notebook.

Run it from anywhere: python3 examples/python/first_analysis.py. It reads the shipped example
data beside it and writes nothing to disk.
"""

# %% The data: 22 hospitals, three inputs and two outputs, and a region.
from pathlib import Path

import pandas as pd

import effsuite

examples = Path(__file__).resolve().parent.parent
hospitals = pd.read_csv(examples / "hospitals.csv", skiprows=1, index_col="Hospital")
hospitals.columns = [c.rstrip("+-") for c in hospitals.columns]
print(hospitals.head())

# %% Input efficiency under variable and constant returns, and scale efficiency.
run = effsuite.efficiency(hospitals, inputs=["doctors", "nurses", "beds"],
                          outputs=["inpatients", "outpatients"], scale="vrs", orientation="in",
                          measures=["E1", "E3", "E4"], reports=["slacks"])
print(run.scores.round(3))
print("St Anne could produce its outputs with", f"{run.scores.loc['St Anne', 'E1']:.1%}",
      "of its inputs")

# %% The slacks of the variable-returns model.
print(run.reports["vrs inputsaving Slacks"].round(2).head())

# %% Bias-corrected scores and 95% intervals from 500 bootstrap iterations.
boot = effsuite.bootstrap(hospitals, inputs=["doctors", "nurses", "beds"],
                          outputs=["inpatients", "outpatients"], measures="E1", iterations=500,
                          seed=2025)
print(boot.boot["E1"][["Estimate", "CorrEst", "Lo0.025", "Up0.025"]].round(3).head())

# %% A Malmquist panel: the farms from 2019 to 2021 in one long table.
farms = pd.concat(
    pd.read_csv(examples / "farms" / f"farms{year}.csv", skiprows=1).assign(year=year)
    for year in (2019, 2020, 2021))
farms.columns = [c.rstrip("+-") for c in farms.columns]
panel = effsuite.malmquist(farms, inputs=["land", "labour"], outputs=["grain", "milk"],
                           period="year", unit="farm", name="farms")
print(panel.index("M").round(3).head())

# %% Do the scores under variable and constant returns share a distribution?
scores = pd.DataFrame({"E1vrs": run.scores["E1"], "E1crs": run.scores["E3"]}).dropna()
print(effsuite.compare(scores).pairs()[["D", "P(D)", "T", "P(T)"]])

"""The Python package against the command lines: the same numbers, the same files, the same
refusals."""

import filecmp
import math
import os
import shutil
import signal
import subprocess
import sys
import threading
import time

import numpy as np
import pandas as pd
import pytest

import effsuite

SOURCE = os.environ.get("EFFSUITE_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))
EXAMPLES = os.path.abspath(os.path.join(SOURCE, "examples"))
HOSPITALS = os.path.join(EXAMPLES, "hospitals.csv")
PRICES = os.path.join(EXAMPLES, "hospital_prices.csv")
FARMS = [os.path.join(EXAMPLES, "farms", f"farms{year}.csv") for year in (2019, 2020, 2021)]
FARM_PRICES = [os.path.join(EXAMPLES, "farms", f"farm_prices{year}.csv")
               for year in (2019, 2020, 2021)]


def program(name):
    build = os.environ.get("EFFSUITE_BUILD")
    if build:
        path = os.path.join(build, "apps", name, name)
        if os.path.exists(path):
            return path
    path = shutil.which(name)
    if path is None:
        pytest.skip(f"{name} is not built here")
    return path


def run_cli(name, args, folder):
    done = subprocess.run([program(name)] + args, cwd=folder, capture_output=True, text=True)
    assert done.returncode in (0, 4), done.stderr
    return done


def read_tidy(path):
    tidy = pd.read_csv(path, dtype=str, keep_default_na=False)
    tidy["value"] = tidy["value"].map(lambda v: float(v) if v else math.nan).astype(float)
    return tidy


def as_written(values):
    """The values as the files write them: 15 significant digits, read back."""
    return np.array([float(f"{v:.15g}") for v in values])


def assert_same_tidy(ours, theirs):
    """Every line of the command line's tidy file, with the same value to the last digit."""
    assert len(ours) == len(theirs)
    for column in ("unit", "group", "model", "quantity", "variable"):
        assert list(ours[column].fillna("")) == list(theirs[column]), column
    a, b = as_written(ours["value"]), theirs["value"].to_numpy(float)
    same = (a == b) | (np.isnan(a) & np.isnan(b))
    assert same.all(), ours[~same].head()


def hospitals_frame():
    table = pd.read_csv(HOSPITALS, skiprows=1, index_col=0, float_precision="round_trip")
    return table.rename(columns=lambda c: c.rstrip("+-"))


EFFSCOPE_ARGS = ["--prices", PRICES, "--exclude", "region", "--group-by", "region",
                 "--dgp", "vrs:inp", "--measures", "E1,E2,E3,E4,EC,EA,Eps1,Eps3",
                 "--report", "reference,adjusted,super,slacks,shadow,optimal", "--average-unit"]
EFFSCOPE_KWARGS = dict(prices=PRICES, exclude="region", group="region", scale="vrs",
                       orientation="in", measures=["E1", "E2", "E3", "E4", "EC", "EA", "Eps1",
                                                   "Eps3"],
                       reports=["reference", "adjusted", "super", "slacks", "shadow", "optimal"],
                       average_unit=True)


def same_files(folder_a, folder_b):
    names = sorted(os.listdir(folder_a))
    assert names == sorted(os.listdir(folder_b))
    # The run record holds the date, time and command line, and its digests cover it.
    compared = [n for n in names if " Run record" not in n]
    assert compared
    match, mismatch, errors = filecmp.cmpfiles(folder_a, folder_b, compared, shallow=False)
    assert not mismatch and not errors, (mismatch, errors)


def test_efficiency_writes_the_command_lines_files_and_numbers(tmp_path):
    cli, ours = tmp_path / "cli", tmp_path / "python"
    cli.mkdir()
    run_cli("effscope", ["run", HOSPITALS] + EFFSCOPE_ARGS + ["--tidy", "tidy.csv"], cli)
    result = effsuite.efficiency(HOSPITALS, write_to=ours, tidy="tidy.csv", **EFFSCOPE_KWARGS)
    same_files(cli, ours)
    run_cli("effscope", ["run", HOSPITALS] + EFFSCOPE_ARGS + ["--tidy", str(tmp_path / "t.csv")],
            tmp_path)
    assert_same_tidy(result.tidy, read_tidy(tmp_path / "t.csv"))
    assert set(result.files) == {str(ours / n) for n in os.listdir(ours)}
    # The measures by unit, named as in the summary file, with a status per unit.
    assert list(result.scores.columns[:3]) == ["E1", "E2", "E3"]
    assert result.scores.loc["St Anne", "E1"] == pytest.approx(0.734, abs=5e-4)
    assert "AU" in result.scores.index
    assert any(key.endswith("Slacks") for key in result.reports)


def test_a_dataframe_gives_the_numbers_of_the_data_file(tmp_path):
    frame = hospitals_frame()
    run_cli("effscope", ["run", HOSPITALS, "--exclude", "region", "--measures", "E1,E2,E3",
                         "--dgp", "crs:outp", "--tidy", "t.csv"], tmp_path)
    result = effsuite.efficiency(frame, inputs=["doctors", "nurses", "beds"],
                                 outputs=["inpatients", "outpatients"], scale="crs",
                                 orientation="out", measures=["E1", "E2", "E3"])
    theirs = read_tidy(tmp_path / "t.csv")
    # The variables' names differ by the role marks of the file's header only.
    theirs["variable"] = theirs["variable"].str.rstrip("+-")
    ours = result.tidy.copy()
    assert_same_tidy(ours, theirs)
    assert (result.scores["status"] == "ok").all()
    # The same array through NumPy.
    array = frame[["doctors", "nurses", "beds", "inpatients", "outpatients"]].to_numpy()
    again = effsuite.efficiency(pd.DataFrame(array, index=frame.index,
                                             columns=["d", "n", "b", "i", "o"]),
                                inputs=["d", "n", "b"], outputs=["i", "o"], scale="crs",
                                orientation="out", measures=["E1", "E2", "E3"])
    np.testing.assert_array_equal(again.scores[["E1", "E2", "E3"]].to_numpy(),
                                  result.scores[["E1", "E2", "E3"]].to_numpy())


OUTPUT_PRICES = os.path.join(EXAMPLES, "hospital_output_prices.csv")


@pytest.mark.parametrize("direction", ["mean", "table"])
def test_new_measures_equal_the_command_line(tmp_path, direction):
    """ndrs, G, D and ER with output prices, and a direction given as a word or as a table."""
    args = ["--exclude", "region", "--dgp", "ndrs:inp", "--measures", "E1,G,D,ER",
            "--output-prices", OUTPUT_PRICES]
    kwargs = dict(exclude="region", scale="ndrs", orientation="in",
                  measures=["E1", "G", "D", "ER"], output_prices=OUTPUT_PRICES)
    if direction == "table":
        frame = hospitals_frame()
        table = frame[["doctors", "nurses", "beds", "inpatients", "outpatients"]].mean()
        table = pd.DataFrame([table.to_numpy()], index=["all"],
                             columns=[c for c in pd.read_csv(HOSPITALS, skiprows=1).columns[1:]
                                      if c.rstrip("+-") in table.index])
        path = tmp_path / "direction.csv"
        effsuite_frame = table
        with open(path, "w") as out:  # a title line, then the table, as every data file
            out.write("Directions\n")
            table.to_csv(out, index_label="unit")
        args += ["--direction", str(path)]
        kwargs["direction"] = effsuite_frame
    else:
        args += ["--direction", "mean"]
        kwargs["direction"] = "mean"
    run_cli("effscope", ["run", HOSPITALS] + args + ["--tidy", "t.csv"], tmp_path)
    result = effsuite.efficiency(HOSPITALS, **kwargs)
    assert_same_tidy(result.tidy, read_tidy(tmp_path / "t.csv"))
    assert {"G", "D", "ER"} <= set(result.scores.columns)


def test_malmquist_panel_equals_the_command_line(tmp_path):
    run_cli("prodshift", ["run"] + FARMS + sum((["--prices", p] for p in FARM_PRICES), []) +
            ["--exclude", "region", "--group-by", "region", "--model", "vrs:inp",
             "--decomposition", "main,bias,scale,group", "--summaries", "panel,sample",
             "--tidy", "t.csv"], tmp_path)
    result = effsuite.malmquist(FARMS, prices=FARM_PRICES, exclude="region", group="region",
                                decomposition=["main", "bias", "scale", "group"],
                                summaries=["panel", "sample"])
    assert_same_tidy(result.tidy, read_tidy(tmp_path / "t.csv"))
    m = result.index("M")
    assert "F01" in m.index and any(c.startswith("M_Pool_") for c in m.columns)

    # A long DataFrame of the same panel gives the same indices.
    frames = []
    for year, path in zip((2019, 2020, 2021), FARMS):
        frame = pd.read_csv(path, skiprows=1, float_precision="round_trip").rename(columns=lambda c: c.rstrip("+-"))
        frames.append(frame.assign(year=year))
    panel = pd.concat(frames)
    long = effsuite.malmquist(panel, inputs=["land", "labour"], outputs=["grain", "milk"],
                              period="year", unit="farm", name="farms")
    plain = effsuite.malmquist(FARMS, exclude="region")
    key = [k for k in plain.indices if k.endswith(" M")][0]
    long_key = [k for k in long.indices if k.endswith(" M")][0]
    np.testing.assert_array_equal(long.indices[long_key].to_numpy(),
                                  plain.indices[key].to_numpy())


def test_compare_equals_the_command_line(tmp_path):
    scores = os.path.join(EXAMPLES, "scores.csv")
    run_cli("effcompare", ["run", scores, "--tidy", "t.csv"], tmp_path)
    theirs = read_tidy(tmp_path / "t.csv")
    frame = pd.read_csv(scores, skiprows=1, index_col=0, float_precision="round_trip")
    ours = effsuite.compare(frame).tests
    assert list(ours["statistic"]) == list(theirs["statistic"])
    np.testing.assert_array_equal(as_written(ours["value"]), theirs["value"].to_numpy(float))
    from_file = effsuite.compare(scores).tests
    np.testing.assert_array_equal(from_file["value"].to_numpy(), ours["value"].to_numpy())
    pairs = effsuite.compare(frame).pairs()
    assert pairs.loc[("E1vrs", "E1crs"), "P(D)"] == pytest.approx(0.86, abs=0.005)


def test_bootstrap_is_reproducible_by_seed_for_any_threads():
    frame = hospitals_frame()
    args = dict(inputs=["doctors", "nurses", "beds"], outputs=["inpatients", "outpatients"],
                measures=["E1", "E3"], iterations=60)
    one = effsuite.bootstrap(frame, seed=2025, threads=1, **args)
    two = effsuite.bootstrap(frame, seed=2025, threads=2, **args)
    other = effsuite.bootstrap(frame, seed=7, threads=2, **args)
    assert set(one.boot) == {"E1", "E3"}
    for measure in ("E1", "E3"):
        pd.testing.assert_frame_equal(one.boot[measure], two.boot[measure])
    assert not one.boot["E1"]["CorrEst"].equals(other.boot["E1"]["CorrEst"])
    corr = one.boot["E1"].loc["St Anne"]
    assert corr["Lo0.025"] <= corr["CorrEst"] <= corr["Up0.025"] or math.isnan(corr["CorrEst"])


def test_model_test_gives_the_three_reports(tmp_path):
    cli = tmp_path / "cli"
    cli.mkdir()
    run_cli("effscope", ["test", HOSPITALS, "--exclude", "region", "--alt-dgp", "crs:inp",
                         "--iterations", "40", "--seed", "11"], cli)
    result = effsuite.model_test(HOSPITALS, exclude="region", alt_scale="crs", iterations=40,
                                 seed=11, write_to=tmp_path / "python")
    same_files(cli, tmp_path / "python")
    for table in (result.main, result.alt, result.s2):
        assert "St Anne" in table.index and "CorrEst" in table.columns
    # S2 = main / alternate efficiency: vrs scores are at least the crs ones.
    assert (result.s2["Estimate"].dropna() >= 1 - 1e-12).all()
    assert "Mean" not in result.s2.index and len(result.s2) == 22


def test_read_results_continues_a_command_line_run(tmp_path):
    run_cli("effscope", ["run", HOSPITALS, "--exclude", "region", "--measures", "E1,E3",
                         "--report", "slacks", "--tidy", "t.csv"], tmp_path)
    read = effsuite.read_results(tmp_path)
    ran = effsuite.efficiency(HOSPITALS, exclude="region", measures=["E1", "E3"],
                              reports="slacks")
    pd.testing.assert_frame_equal(read.scores, ran.scores)
    assert read.reports.keys() == ran.reports.keys()


BAD_DATA = [
    # what is wrong, the change to the table, words the message must hold
    ("NaN", lambda t: t.assign(beds=t["beds"].where(t.index != "St Anne")), ["St Anne", "beds"]),
    ("infinity", lambda t: t.assign(nurses=t["nurses"].where(t.index != "St Anne", np.inf)),
     ["St Anne", "nurses"]),
    ("text", lambda t: t.assign(doctors=t["doctors"].astype(object).where(
        t.index != "St Anne", "n/a")), ["St Anne", "doctors"]),
    ("duplicate unit", lambda t: pd.concat([t, t.iloc[:1]]), ["St Anne", "twice"]),
]


@pytest.mark.parametrize("what,change,words", BAD_DATA, ids=[b[0] for b in BAD_DATA])
def test_bad_data_raise_value_error_naming_unit_and_variable(tmp_path, what, change, words):
    table = change(hospitals_frame())
    before = set(os.listdir(tmp_path))
    os.chdir(tmp_path)
    with pytest.raises(ValueError) as raised:
        effsuite.efficiency(table, inputs=["doctors", "nurses", "beds"],
                            outputs=["inpatients", "outpatients"])
    for word in words:
        assert word in str(raised.value)
    assert set(os.listdir(tmp_path)) == before


@pytest.mark.parametrize("kwargs,error,words", [
    (dict(inputs="beds", outputs=["beds", "inpatients"]), ValueError, ["beds", "input", "output"]),
    (dict(measures=["E9"]), ValueError, ["unknown measure 'E9'"]),
    (dict(scale="xrs"), ValueError, ["unknown scale type 'xrs'"]),
    (dict(iterations=5, bootstrap=True), ValueError, ["--iterations", "20"]),
    (dict(measures=["EC"]), ValueError, ["price"]),
    (dict(colour="red"), TypeError, ["colour"]),
])
def test_wrong_options_raise_the_command_lines_messages(kwargs, error, words):
    args = dict(inputs=["doctors", "nurses", "beds"], outputs=["inpatients", "outpatients"])
    args.update(kwargs)
    with pytest.raises(error) as raised:
        effsuite.efficiency(hospitals_frame(), **args)
    for word in words:
        assert word in str(raised.value)


def test_a_period_of_one_unit_is_refused():
    frames = {year: pd.read_csv(path, skiprows=1, index_col=0) for year, path in
              zip((2019, 2020), FARMS)}
    frames[2020] = frames[2020].iloc[:1]
    with pytest.raises(ValueError, match="period 2020 has 1 unit"):
        effsuite.malmquist(frames, exclude="region")


def test_progress_is_reported_and_an_exception_in_it_stops_the_run():
    calls = []
    args = dict(exclude="region", measures="E1", iterations=200, seed=3, threads=1)
    effsuite.bootstrap(HOSPITALS, progress=lambda done, total: calls.append((done, total)),
                       **args)
    assert calls and calls[-1][1] >= calls[-1][0] > 0

    def stop(done, total):
        if done >= 20:
            raise KeyboardInterrupt

    with pytest.raises(KeyboardInterrupt):
        effsuite.bootstrap(HOSPITALS, progress=stop, **args)
    # The module is usable after the interrupted run.
    assert not effsuite.efficiency(HOSPITALS, exclude="region").scores.empty


def test_the_manuals_and_readmes_python_examples_run():
    sys.path.insert(0, os.path.dirname(__file__))
    import manual_examples
    pages = [os.path.join(SOURCE, "docs", "manual", "python.md"), os.path.join(SOURCE, "README.md")]
    assert manual_examples.main(pages + ["--examples", EXAMPLES]) == 0


def test_ctrl_c_stops_a_bootstrap_between_iterations():
    sent = []

    def interrupt(done, total):
        if done >= 30 and not sent:
            sent.append(done)
            os.kill(os.getpid(), signal.SIGINT)

    with pytest.raises(KeyboardInterrupt):
        effsuite.bootstrap(HOSPITALS, exclude="region", measures="E1", iterations=10000, seed=5,
                           threads=1, progress=interrupt)
    assert sent
    # Python's own handler is back: a later Ctrl-C raises where Python is.
    with pytest.raises(KeyboardInterrupt):
        os.kill(os.getpid(), signal.SIGINT)
        time.sleep(1)


def test_other_threads_run_while_the_solver_works():
    rng = np.random.default_rng(1)
    x = rng.uniform(1, 10, size=(3000, 2))
    y = (x[:, :1] ** 0.4 * x[:, 1:] ** 0.5) * rng.uniform(0.5, 1, size=(3000, 2))
    table = pd.DataFrame(np.hstack([x, y]), columns=["x1", "x2", "y1", "y2"])
    ticks, stop = [], threading.Event()

    def count():
        while not stop.is_set():
            ticks.append(time.monotonic())
            time.sleep(0.002)

    counter = threading.Thread(target=count)
    counter.start()
    time.sleep(0.05)
    start = time.monotonic()
    effsuite.efficiency(table, inputs=["x1", "x2"], outputs=["y1", "y2"], scale="crs",
                        measures=["E1", "E2"], threads=1)
    end = time.monotonic()
    stop.set()
    counter.join()
    if end - start < 0.1:
        pytest.skip("the run was too quick to tell")
    assert sum(start + 0.02 < t < end - 0.02 for t in ticks) > 5

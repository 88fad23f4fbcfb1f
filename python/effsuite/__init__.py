"""Nonparametric efficiency and productivity analysis from Python.

The functions run the suite's own programs in process: ``efficiency``, ``bootstrap`` and
``model_test`` run effscope, ``malmquist`` runs prodshift and ``compare`` the comparison tests of
effcompare. Their keyword arguments are the command lines' options in Python's spelling
(``scale="vrs"`` for the scale type, ``measures=["E1", "E3"]`` for ``--measures E1,E3``,
``sample_share=80`` for ``--sample-share 80``), read and checked by the programs' own parsers;
the results come back as pandas DataFrames whose columns are named as the programs' files name
them. Nothing is written to disk unless ``write_to`` names a folder: then the run writes there
exactly the files the command line writes.
"""

from __future__ import annotations

import math
import os
import re
import tempfile
import warnings
from dataclasses import dataclass, field
from typing import Any, Callable, Dict, Iterable, List, Mapping, Optional, Sequence, Tuple, Union

import numpy as np
import pandas as pd

from . import _core

__all__ = [
    "efficiency",
    "bootstrap",
    "model_test",
    "malmquist",
    "compare",
    "read_results",
    "keyword_table",
    "EfficiencyResult",
    "MalmquistResult",
    "CompareResult",
    "RunResult",
    "EffsuiteError",
]

__version__ = _core.version

# The exit codes of the programs' command lines.
_FINISHED, _CHECKS_FAILED, _USAGE, _FILE_ERROR, _NO_VALUE, _CANCELLED = 0, 1, 2, 3, 4, 130

Data = Union[pd.DataFrame, np.ndarray, str, os.PathLike]
Progress = Optional[Callable[[int, int], Any]]


class EffsuiteError(RuntimeError):
    """A run that ended on a file or fatal error (the command line's exit code 3)."""


# --------------------------------------------------------------------------------------------
# Results


@dataclass
class RunResult:
    """What every run gives back.

    Attributes
    ----------
    tidy : pandas.DataFrame
        Every number of the run as one long table with the columns unit, group, model,
        quantity, variable and value (the command line's ``--tidy`` file).
    warnings : list of str
        The run's warnings and status texts, as the command line says them on stderr.
    files : list of str
        The files written (only with ``write_to``), in the order written.
    """

    tidy: pd.DataFrame
    warnings: List[str] = field(default_factory=list)
    files: List[str] = field(default_factory=list)

    def table(self, model: str, quantity: Optional[str] = None) -> pd.DataFrame:
        """One result table of the tidy table, units by columns.

        Parameters
        ----------
        model : str
            The value of the model column, e.g. ``"vrs inputsaving"`` or ``"Summary"``.
        quantity : str, optional
            The value of the quantity column (a table of its own, its columns the variable
            column); without it the table of ``model`` whose columns are the quantities.

        Returns
        -------
        pandas.DataFrame
            Indexed by unit in the run's order, one column per variable (or quantity).
        """
        rows = self.tidy[self.tidy["model"] == model]
        if quantity is not None:
            rows = rows[rows["quantity"] == quantity]
            return _wide(rows, "variable")
        return _wide(rows, "quantity")

    def quantities(self, model: str) -> List[str]:
        """The quantities of ``model`` in the tidy table, in the order of the run."""
        rows = self.tidy[self.tidy["model"] == model]
        return list(dict.fromkeys(rows["quantity"]))

    @property
    def models(self) -> List[str]:
        """The models of the tidy table, in the order of the run."""
        return list(dict.fromkeys(self.tidy["model"]))


@dataclass
class EfficiencyResult(RunResult):
    """The result of :func:`efficiency`, :func:`bootstrap` or :func:`read_results` on effscope.

    Attributes
    ----------
    scores : pandas.DataFrame
        One row per unit (and average unit), one column per measure, named as in the summary
        file (``E1``, ``E3``, ``Lambda``, ...), missing values NaN, and the column ``status``:
        ``"ok"``, or ``"missing "`` and the measures the unit has no value of.
    reports : dict of str to pandas.DataFrame
        The reports of every model, keyed ``"<model> <quantity>"`` (``"vrs inputsaving
        Slacks"``), each units by variables.
    boot : dict of str to pandas.DataFrame
        After a bootstrap, each measure's bootstrap table (Estimate, CorrEst, Bias, ...,
        Lo0.025, Up0.025, ..., N) by unit, keyed by the measure.
    """

    scores: pd.DataFrame = None
    reports: Dict[str, pd.DataFrame] = field(default_factory=dict)
    boot: Dict[str, pd.DataFrame] = field(default_factory=dict)


@dataclass
class ModelTestResult(RunResult):
    """The result of :func:`model_test`.

    Attributes
    ----------
    main, alt, s2 : pandas.DataFrame
        The bootstrap tables of the main model's efficiencies, the alternate model's and their
        ratio S2 = main / alternate, by unit (the files "Main Boot Boot.csv", "Alt Boot Boot.csv"
        and "S2 Boot Boot.csv").
    """

    main: pd.DataFrame = None
    alt: pd.DataFrame = None
    s2: pd.DataFrame = None


@dataclass
class MalmquistResult(RunResult):
    """The result of :func:`malmquist` or :func:`read_results` on prodshift.

    Attributes
    ----------
    indices : dict of str to pandas.DataFrame
        Each index family's table by unit, keyed ``"<Panel|Sample> <assumptions> <code>"``
        (``"Panel vrs inputsaving Annual Pooled M"``), columns named as in the index files
        (``M_Pool_19_20``, ...).
    boot : dict of str to pandas.DataFrame
        After a bootstrap, each bootstrapped index's table by unit, keyed like ``indices``.
    efficiencies : dict of str to pandas.DataFrame
        The cross-period efficiencies of each period, keyed ``"Period <label> <quantity>"``.
    """

    indices: Dict[str, pd.DataFrame] = field(default_factory=dict)
    boot: Dict[str, pd.DataFrame] = field(default_factory=dict)
    efficiencies: Dict[str, pd.DataFrame] = field(default_factory=dict)

    def index(self, code: str) -> pd.DataFrame:
        """The panel table of the index family ``code`` (``"M"``, ``"EC"``, ``"TC"``, ...)."""
        for key, table in self.indices.items():
            if key.startswith("Panel ") and key.endswith(" " + code):
                return table
        raise KeyError(f"no panel table of index {code!r}; the run has: {list(self.indices)}")


@dataclass
class CompareResult(RunResult):
    """The result of :func:`compare`.

    Attributes
    ----------
    tests : pandas.DataFrame
        The long table of the tests with the columns H0, HAlt, statistic and value: the critical
        values, then per pair of score columns DiffE, FH, P(FH), FE, P(FE), D, P(D), D+, P(D+),
        T and P(T) with their degrees of freedom.
    """

    tests: pd.DataFrame = None

    def pairs(self) -> pd.DataFrame:
        """One row per pair of score columns (H0, HAlt), one column per statistic."""
        rows = self.tests[self.tests["H0"] != "Critical"]
        wide = rows.pivot(index=["H0", "HAlt"], columns="statistic", values="value")
        order = list(dict.fromkeys(rows["statistic"]))
        pairs = list(dict.fromkeys(zip(rows["H0"], rows["HAlt"])))
        return wide.loc[pairs, order]


def _wide(rows: pd.DataFrame, column: str) -> pd.DataFrame:
    units = list(dict.fromkeys(rows["unit"]))
    columns = list(dict.fromkeys(rows[column]))
    values = rows["value"].to_numpy(float)
    # The run adds a table unit by unit, each unit's columns in order: then the table is the
    # values reshaped; otherwise (a table read back and reordered) it is pivoted.
    if len(values) == len(units) * len(columns) and \
            (rows["unit"].to_numpy() == np.repeat(np.array(units, dtype=object), len(columns))).all() and \
            (rows[column].to_numpy() == np.tile(np.array(columns, dtype=object), len(units))).all():
        table = pd.DataFrame(values.reshape(len(units), len(columns)), index=units, columns=columns)
    else:
        table = rows.pivot_table(index="unit", columns=column, values="value", aggfunc="first",
                                 dropna=False).reindex(index=units, columns=columns)
    table.index.name = "unit"
    table.columns.name = None
    return table


# --------------------------------------------------------------------------------------------
# Data in


def _table_from(data: Data, what: str, columns: Optional[Sequence[str]] = None,
                units: Optional[Sequence[str]] = None) -> pd.DataFrame:
    if isinstance(data, pd.DataFrame):
        return data
    if isinstance(data, np.ndarray):
        if data.ndim != 2:
            raise ValueError(f"{what}: a NumPy array must have two dimensions (units by variables)")
        names = list(columns) if columns is not None else [f"x{j + 1}" for j in range(data.shape[1])]
        index = list(units) if units is not None else [str(i + 1) for i in range(data.shape[0])]
        return pd.DataFrame(data, columns=names, index=index)
    raise TypeError(f"{what}: give a pandas DataFrame, a NumPy array or a data file's path, "
                    f"not {type(data).__name__}")


def _names(value: Union[None, str, Iterable[str]]) -> List[str]:
    if value is None:
        return []
    if isinstance(value, str):
        return [value]
    return [str(v) for v in value]


def _check_table(table: pd.DataFrame, used: Sequence[str], what: str) -> None:
    """Refuses what the programs cannot read from a table, naming the unit and the variable."""
    units = [str(u) for u in table.index]
    seen: Dict[str, int] = {}
    for unit in units:
        if unit in seen:
            raise ValueError(f"{what}: unit {unit!r} appears twice; unit names must be unique")
        seen[unit] = 1
    names = [str(c) for c in table.columns]
    for name in set(n for n in names if names.count(n) > 1):
        raise ValueError(f"{what}: column {name!r} appears twice")
    for name in used:
        if name not in names:
            raise ValueError(f"{what}: there is no column {name!r} (the columns are {names})")
        column = table[table.columns[names.index(name)]]
        values = pd.to_numeric(column, errors="coerce").to_numpy(dtype=float, na_value=np.nan)
        bad = ~np.isfinite(values)
        if column.dtype == bool:
            bad[:] = True
        if bad.any():
            k = int(np.flatnonzero(bad)[0])
            raw = column.iloc[k]
            numeric = isinstance(raw, (int, float, np.number)) and not isinstance(raw, (bool, np.bool_))
            kind = "not a finite number" if numeric else "not a number"
            raise ValueError(f"{what}: the value {raw!r} of variable {name!r} for unit "
                             f"{units[k]!r} is {kind}")


def _write_table(table: pd.DataFrame, columns: Sequence[str], path: str, title: str) -> None:
    """Writes the columns of `table` as a data file the programs read, every number to the
    last bit."""
    names = [str(c) for c in table.columns]
    index_name = table.index.name if table.index.name is not None else "unit"
    values = np.column_stack([pd.to_numeric(table[table.columns[names.index(c)]]).to_numpy(float)
                              for c in columns]) if columns else np.zeros((len(table.index), 0))
    _core.write_data(path, title.replace("\n", " "), str(index_name),
                     [str(u) for u in table.index], list(columns), values)


def _used_columns(table: pd.DataFrame, roles: Sequence[str]) -> List[str]:
    """The columns a run reads: the roles named, or else every column the program itself would
    take (all of them: a column that is not a number must be excluded)."""
    names = [str(c) for c in table.columns]
    if roles:
        return [n for n in names if n in roles]
    return names


def _check_roles(pairs: Sequence[Tuple[str, Sequence[str]]]) -> None:
    where: Dict[str, str] = {}
    for role, names in pairs:
        for name in names:
            if name in where and where[name] != role:
                raise ValueError(f"column {name!r} is named as {where[name]} and as {role}")
            where[name] = role


def _keyword_items(value: Any) -> List[str]:
    if isinstance(value, bool) or isinstance(value, np.bool_):
        return ["true" if value else "false"]
    if isinstance(value, (str, int, float, np.integer, np.floating)):
        return [str(value)]
    if isinstance(value, (os.PathLike,)):
        return [os.fspath(value)]
    return [str(v) for v in value]


def _arguments(command: str, options: Mapping[str, Any]) -> List[str]:
    keywords = [(name, _keyword_items(value)) for name, value in options.items()
                if value is not None]
    return _core.arguments(command, keywords)


# --------------------------------------------------------------------------------------------
# Running


class _Progress:
    """The progress callback: the user's, or a tqdm bar when tqdm is installed and asked for."""

    def __init__(self, progress: Union[None, bool, Callable]) -> None:
        self.bar = None
        self.user = None
        if callable(progress):
            self.user = progress
        elif progress:
            try:
                from tqdm.auto import tqdm  # type: ignore
                self.bar = tqdm
            except ImportError:
                self.bar = None
        self._open = None

    def __call__(self, position: Optional[int], maximum: Optional[int], text: Optional[str]) -> None:
        if position is None:
            return
        if self.user is not None:
            self.user(position, maximum)
        elif self.bar is not None:
            if self._open is None:
                self._open = self.bar(total=maximum, desc="bootstrap", unit="it")
            self._open.total = maximum
            self._open.n = position
            self._open.refresh()

    def close(self) -> None:
        if self._open is not None:
            self._open.close()

    @property
    def wanted(self) -> bool:
        return self.user is not None or self.bar is not None


def _messages(err: str, program: str, names: Mapping[str, str]) -> List[str]:
    """The run's messages (its warnings and errors, which the command line says after the
    program's name), without its status texts; a scratch data file is named as the caller
    named the table it holds."""
    lines, statuses = [], []
    for line in err.replace("\r", "\n").splitlines():
        line = re.sub(r"\x1b\[K", "", line).strip()
        if not line or line.startswith(f"Try '{program} --help'"):
            continue
        for path, name in names.items():
            line = re.sub(r"the (?:[a-z]+ )?file " + re.escape(path), name, line)
            line = line.replace(path, name)
        if line.startswith(program + ": "):
            lines.append(line[len(program) + 2:])
        else:
            statuses.append(line)
    return lines or statuses


def _run(program: str, args: List[str], write_to: Optional[str], progress: Any,
         names: Optional[Mapping[str, str]] = None) -> Tuple[dict, List[str], List[str]]:
    watcher = _Progress(progress)
    with tempfile.TemporaryDirectory(prefix="effsuite-") as scratch:
        folder = scratch
        if write_to is not None:
            folder = os.path.abspath(os.fspath(write_to))
            os.makedirs(folder, exist_ok=True)
        try:
            result = _core.run(program, args, folder, watcher if watcher.wanted else None)
        finally:
            watcher.close()
    messages = _messages(result["err"], program, names or {})
    code = result["code"]
    text = "\n".join(messages) or f"{program} stopped with exit code {code}"
    if code == _CANCELLED:
        raise KeyboardInterrupt(text)
    if code in (_CHECKS_FAILED, _USAGE):
        raise ValueError(text)
    if code not in (_FINISHED, _NO_VALUE):
        raise EffsuiteError(text)
    for message in messages:
        if code == _NO_VALUE or "warning" in message.lower() or "missing" in message.lower():
            warnings.warn(message, RuntimeWarning, stacklevel=3)
    files = []
    if write_to is not None:
        files = [os.path.join(folder, f) for f in result["out"].splitlines() if f]
    return result, messages, files


def _tidy_frame(tidy: Mapping[str, Any]) -> pd.DataFrame:
    return pd.DataFrame({
        "unit": pd.Series(tidy["unit"], dtype=object),
        "group": pd.Series(tidy["group"], dtype=object),
        "model": pd.Series(tidy["model"], dtype=object),
        "quantity": pd.Series(tidy["quantity"], dtype=object),
        "variable": pd.Series(tidy["variable"], dtype=object),
        "value": np.asarray(tidy["value"], dtype=float),
    })


def _efficiency_result(tidy: pd.DataFrame, messages: List[str], files: List[str]) -> EfficiencyResult:
    result = EfficiencyResult(tidy=tidy, warnings=messages, files=files)
    scores = result.table("Summary")
    if len(scores.columns):
        measures = list(scores.columns)
        missing = scores.isna().to_numpy()
        status = np.full(len(scores), "ok", dtype=object)
        for k in np.flatnonzero(missing.any(axis=1)):
            status[k] = "missing " + ",".join(m for m, gap in zip(measures, missing[k]) if gap)
        scores["status"] = status
    result.scores = scores
    for model in result.models:
        if model in ("Summary", "Bootstrap"):
            continue
        for quantity in result.quantities(model):
            result.reports[f"{model} {quantity}"] = result.table(model, quantity)
    if "Bootstrap" in result.models:
        for quantity in result.quantities("Bootstrap"):
            result.boot[quantity] = result.table("Bootstrap", quantity)
    return result


def _malmquist_result(tidy: pd.DataFrame, messages: List[str], files: List[str]) -> MalmquistResult:
    result = MalmquistResult(tidy=tidy, warnings=messages, files=files)
    for model in result.models:
        for quantity in result.quantities(model):
            key = f"{model} {quantity}"
            table = result.table(model, quantity)
            if model.startswith("Bootstrap "):
                result.boot[key[len("Bootstrap "):]] = table
            elif model.startswith("Period "):
                result.efficiencies[key] = table
            else:
                result.indices[key] = table
    return result


def _data_file(data: Data, roles: Sequence[Tuple[str, Sequence[str]]], extra: Sequence[str],
               scratch: str, name: str, what: str, columns=None, units=None) -> str:
    """The path of the data file a run reads: a path as given, or a table written to `scratch`
    after its checks, holding the columns of the roles (or every column) and `extra`."""
    if isinstance(data, (str, os.PathLike)):
        return os.path.abspath(os.fspath(data))
    table = _table_from(data, what, columns, units)
    _check_roles(roles)
    named = [n for _, names in roles for n in names]
    used = _used_columns(table, named + list(extra)) if named else [str(c) for c in table.columns]
    _check_table(table, used, what)
    path = os.path.join(scratch, _safe(name) + ".csv")
    _write_table(table, used, path, name)
    return path


def _safe(name: str) -> str:
    safe = re.sub(r'[\\/:*?"<>|\x00-\x1f]', "_", str(name)).strip() or "data"
    return safe


def _effscope(command: str, data: Data, inputs, outputs, options: Dict[str, Any], *,
              prices, obs, name: str, write_to, progress) -> Tuple[dict, List[str], List[str]]:
    inputs, outputs = _names(inputs), _names(outputs)
    group = options.get("group")
    alt = [n for key in ("alt_inputs", "alt_outputs", "alt_fixed", "alt_not_fixed")
           for n in _names(options.get(key))]
    extra = _names(group) + _names(options.get("environment")) + \
        [n for n in alt if n not in inputs + outputs]
    with tempfile.TemporaryDirectory(prefix="effsuite-data-") as scratch:
        path = _data_file(data, [("an input", inputs), ("an output", outputs)], extra, scratch,
                          name, "data")
        files = {}
        # A direction given as a word (in, out, both, mean) is no table.
        direction = options.get("direction")
        if isinstance(direction, str) and direction in ("in", "out", "both", "mean"):
            direction = None
        else:
            options.pop("direction", None)
        side = (("prices", prices), ("obs", obs), ("output_prices", options.pop("output_prices", None)),
                ("direction", direction))
        for key, table in side:
            if table is None:
                continue
            if isinstance(table, (str, os.PathLike)):
                files[key] = os.path.abspath(os.fspath(table))
                continue
            frame = _table_from(table, key)
            used = [str(c) for c in frame.columns]
            _check_table(frame, used, key)
            files[key] = os.path.join(scratch, f"{_safe(name)} {key}.csv")
            _write_table(frame, used, files[key], f"{name} {key}")
        keywords = dict(inputs=inputs or None, outputs=outputs or None, **files, **options)
        args = [command.split()[1], path] + _arguments(command, keywords)
        names = {p: f"the {k} table" for k, p in files.items() if p.startswith(scratch)}
        if path.startswith(scratch):
            names[path] = "the data"
        return _run("effscope", args, write_to, progress, names)


# --------------------------------------------------------------------------------------------
# The analyses


def efficiency(data: Data, inputs: Union[str, Sequence[str], None] = None,
               outputs: Union[str, Sequence[str], None] = None, *, scale: str = "vrs",
               orientation: str = "in", measures: Union[str, Sequence[str]] = ("E1",),
               prices: Optional[Data] = None, fixed: Union[str, Sequence[str]] = (),
               group: Optional[str] = None, obs: Optional[Data] = None,
               reports: Union[str, Sequence[str]] = (), threads: int = 0,
               average_unit: bool = False, exclude: Union[str, Sequence[str]] = (),
               name: str = "data", write_to: Optional[Union[str, os.PathLike]] = None,
               progress: Union[None, bool, Callable[[int, int], Any]] = None,
               **options: Any) -> EfficiencyResult:
    """Measure the efficiency of every unit (``effscope run``).

    Parameters
    ----------
    data : pandas.DataFrame, numpy.ndarray or path
        One row per unit (the index names the units), one column per variable; or the path of
        a data file as the command line reads it.
    inputs, outputs : str or list of str, optional
        The input and output columns (``--input``, ``--output``). Without them the programs'
        own rule applies: a name ending in "-" is an input, in "+" an output, otherwise the
        first column is the input and the others are outputs.
    scale : {"fdh", "vrs", "nirs", "ndrs", "crs"}
        The scale type of the data generating process (``--dgp SCALE:ORIENT``).
    orientation : {"in", "out"}
        Its orientation (``inp`` and ``outp`` are taken too).
    measures : str or list of str
        Measure codes (``--measures``): E1, E2, E3, E4, E5, EC, EA, EO, LA, Slack, Eps1, Eps2,
        Eps3, G, D, ER, ERA, OM, OA, SBM, EP. EC, EA and EO need ``prices``; ER and ERA need
        ``output_prices`` (a table or path, ``--output-prices``); EP, the Nerlovian profit
        inefficiency, needs both ``prices`` and ``output_prices``; D takes ``direction``
        (``--direction``: "in", "out", "both", "mean", or a table or path of directions); SBM
        gives two columns, SBM and "SBM in" or "SBM out" as the orientation is.
    prices : DataFrame or path, optional
        Input prices, one column per input named like it (``--prices``).
    fixed : str or list of str
        Fixed (non-discretionary) variables (``--fixed``).
    group : str, optional
        The grouping column (``--group-by``).
    obs : DataFrame or path, optional
        Observations measured against ``data`` (``--obs``).
    reports : str or list of str
        Reports (``--report``): reference, adjusted, super, torgersen, slacks, shadow,
        optimal, lambda.
    threads : int
        Solver threads, 0 for every core; the results do not depend on it.
    average_unit : bool
        Add the average unit and the group average units (``--average-unit``).
    exclude : str or list of str
        Columns to leave out (``--exclude``).
    name : str
        The data set's name, which names the result files (the data file's base name on the
        command line).
    write_to : path, optional
        Write the command line's files into this folder; nothing is written without it.
    progress : callable or bool, optional
        Called as ``progress(done, total)`` while a bootstrap runs; ``True`` shows a tqdm bar
        when tqdm is installed.
    **options
        Further options of ``effscope run`` in Python's spelling (see :func:`keyword_table`).

    Returns
    -------
    EfficiencyResult
        ``scores`` (measures by unit with a status column), ``reports``, ``tidy``.

    Raises
    ------
    ValueError
        Bad data (naming the unit and variable), a wrong option, or a failed check of the run.
    KeyboardInterrupt
        Ctrl-C stopped a bootstrap between iterations.
    """
    options = dict(options)
    options.update(scale=scale, orientation=orientation, measures=_names(measures),
                   fixed=_names(fixed) or None, group=group, reports=_names(reports) or None,
                   threads=threads, average_unit=average_unit or None,
                   exclude=_names(exclude) or None)
    result, messages, files = _effscope("effscope run", data, inputs, outputs, options,
                                        prices=prices, obs=obs, name=name, write_to=write_to,
                                        progress=progress)
    return _efficiency_result(_tidy_frame(result["tidy"]), messages, files)


def bootstrap(data: Data, inputs: Union[str, Sequence[str], None] = None,
              outputs: Union[str, Sequence[str], None] = None, *, iterations: int = 2000,
              procedure: str = "smoothed", sample_share: Optional[int] = None,
              smoothing: Optional[int] = None, seed: int = 0, **kwargs: Any) -> EfficiencyResult:
    """Bootstrap the measures (``effscope run --bootstrap``).

    Takes the arguments of :func:`efficiency` and the bootstrap's.

    Parameters
    ----------
    iterations : int
        Bootstrap iterations, 20 to 10000 (``--iterations``).
    procedure : {"smoothed", "subsample"}
        The homogeneous smoothed bootstrap or the subsample bootstrap (``--procedure``).
    sample_share : int, optional
        Subsample size in % of the reference units (``--sample-share``, default 90).
    smoothing : int, optional
        Smoothing factor in % (``--smoothing``, default 100).
    seed : int
        Seed of the random draws; 0 takes one from the clock. The same seed gives the same
        results for any number of threads.

    Returns
    -------
    EfficiencyResult
        ``scores`` with the estimates, and ``boot``: each measure's table of estimates,
        bias-corrected estimates (CorrEst), bias, intervals (Lo/Up) and N by unit.
    """
    kwargs.update(bootstrap=True, iterations=iterations, procedure=procedure,
                  sample_share=sample_share, smoothing=smoothing, seed=seed)
    return efficiency(data, inputs, outputs, **kwargs)


def model_test(data: Data, inputs: Union[str, Sequence[str], None] = None,
               outputs: Union[str, Sequence[str], None] = None, *, scale: str = "vrs",
               orientation: str = "in", alt_scale: Optional[str] = None,
               alt_orientation: Optional[str] = None,
               alt_inputs: Union[str, Sequence[str], None] = None,
               alt_outputs: Union[str, Sequence[str], None] = None,
               alt_exclude: Union[str, Sequence[str], None] = None,
               iterations: int = 2000, seed: int = 0, name: str = "data",
               write_to: Optional[Union[str, os.PathLike]] = None,
               progress: Union[None, bool, Callable[[int, int], Any]] = None,
               **options: Any) -> ModelTestResult:
    """Test the main model (H0) against an alternate model (``effscope test``).

    Both models are estimated on the data and on bootstrapped reference sets generated under
    the main model; the ratio S2 = main efficiency / alternate efficiency is bootstrapped with
    them. The alternate model starts as a copy of the main one.

    Parameters
    ----------
    data, inputs, outputs, scale, orientation, name, write_to, progress
        As in :func:`efficiency`.
    alt_scale, alt_orientation : str, optional
        The alternate model's scale type and orientation (``--alt-dgp``).
    alt_inputs, alt_outputs, alt_exclude : str or list of str, optional
        Variables made inputs, outputs or left out in the alternate model.
    iterations, seed
        As in :func:`bootstrap`.
    **options
        Further options of ``effscope test`` (``alt_fixed``, ``procedure``, ``threads``, ...).

    Returns
    -------
    ModelTestResult
        ``main``, ``alt`` and ``s2`` bootstrap tables by unit.
    """
    options = dict(options)
    options.update(scale=scale, orientation=orientation, alt_scale=alt_scale,
                   alt_orientation=alt_orientation, alt_inputs=_names(alt_inputs) or None,
                   alt_outputs=_names(alt_outputs) or None,
                   alt_exclude=_names(alt_exclude) or None, iterations=iterations, seed=seed)
    if alt_scale is None and alt_orientation is not None:
        options["alt_scale"] = scale
    if alt_orientation is None and alt_scale is not None:
        options["alt_orientation"] = orientation
    prices, obs = options.pop("prices", None), options.pop("obs", None)
    result, messages, files = _effscope("effscope test", data, inputs, outputs, options,
                                        prices=prices, obs=obs, name=name, write_to=write_to,
                                        progress=progress)
    test = ModelTestResult(tidy=_tidy_frame(result["tidy"]), warnings=messages, files=files)
    for label, rows, columns, values in result["tables"]:
        frame = pd.DataFrame(values, index=pd.Index(rows, name="unit"), columns=columns)
        setattr(test, {"Main": "main", "Alt": "alt", "S2": "s2"}[label], frame)
    return test


def _periods(panel: Any, period: str, unit: str, what: str) -> List[Tuple[str, Any]]:
    """The periods of a panel as (label, table or path) in order."""
    if isinstance(panel, pd.DataFrame):
        for column in (period, unit):
            if column not in panel.columns:
                raise ValueError(f"{what}: there is no column {column!r}; name the period and unit "
                                 f"columns with period= and unit=")
        out = []
        for label in sorted(panel[period].unique(), key=lambda v: (str(type(v)), v)):
            table = panel[panel[period] == label].drop(columns=[period]).set_index(unit)
            out.append((str(label), table))
        return out
    if isinstance(panel, Mapping):
        return [(str(label), table) for label, table in panel.items()]
    if isinstance(panel, (list, tuple)):
        return [(None, path) for path in panel]
    raise TypeError(f"{what}: give a long DataFrame, a dict of period DataFrames or a list of "
                    f"period files, not {type(panel).__name__}")


def malmquist(panel: Union[pd.DataFrame, Mapping[Any, Data], Sequence[str]],
              inputs: Union[str, Sequence[str], None] = None,
              outputs: Union[str, Sequence[str], None] = None, *, period: str = "year",
              unit: str = "farm", scale: str = "vrs", orientation: str = "in",
              reference: Optional[str] = None, prices: Any = None,
              group: Optional[str] = None, exclude: Union[str, Sequence[str]] = (),
              name: str = "panel", write_to: Optional[Union[str, os.PathLike]] = None,
              progress: Union[None, bool, Callable[[int, int], Any]] = None,
              **options: Any) -> MalmquistResult:
    """Malmquist productivity indices of a panel (``prodshift run``).

    Parameters
    ----------
    panel : DataFrame, dict or list of paths
        A long DataFrame with a period column and a unit column; or a dict of one DataFrame per
        period (keyed by the period's label, indexed by unit); or the period files' paths.
    inputs, outputs : str or list of str, optional
        As in :func:`efficiency`.
    period, unit : str
        The period and unit columns of a long DataFrame.
    scale : {"vrs", "nirs", "crs"}
        Scale type of the model (``--model SCALE:ORIENT``).
    orientation : {"in", "out", "cost"}
        Its orientation; "cost" needs ``prices``.
    reference : {"pooled", "base"}, optional
        Enveloping reference (``--reference``); "base" with ``base_period=``.
    prices : like ``panel``, optional
        Input prices per period, in the same form as the panel.
    group : str, optional
        The grouping column (``--group-by``).
    name : str
        The prefix of the period files' names (the periods' labels follow it).
    **options
        Further options of ``prodshift run``: ``profile``, ``base_period``, ``reports``,
        ``summaries``, ``decomposition``, ``bootstrap``, ``iterations``, ``seed``, ...

    Returns
    -------
    MalmquistResult
        ``indices`` (each family's table by unit), ``boot``, ``efficiencies``, ``tidy``.
    """
    inputs, outputs = _names(inputs), _names(outputs)
    periods = _periods(panel, period, unit, "panel")
    price_periods = _periods(prices, period, unit, "prices") if prices is not None else []
    if price_periods and len(price_periods) != len(periods):
        raise ValueError(f"prices: {len(price_periods)} periods of prices for {len(periods)} "
                         f"periods of data")
    for label, table in periods:
        if isinstance(table, pd.DataFrame) and len(table.index) < 2:
            raise ValueError(f"panel: period {label} has {len(table.index)} unit(s); a period "
                             f"needs at least two")
    with tempfile.TemporaryDirectory(prefix="effsuite-data-") as scratch:
        paths, labels = [], []
        for k, (label, table) in enumerate(periods):
            if label is None:
                paths.append(os.path.abspath(os.fspath(table)))
                continue
            file_name = f"{name}{label}"
            paths.append(_data_file(table, [("an input", inputs), ("an output", outputs)],
                                    _names(group), scratch, file_name, f"period {label}"))
            labels.append(label)
        price_paths = []
        for k, (label, table) in enumerate(price_periods):
            if label is None:
                price_paths.append(os.path.abspath(os.fspath(table)))
                continue
            frame = _table_from(table, f"prices of period {label}")
            used = [str(c) for c in frame.columns]
            _check_table(frame, used, f"prices of period {label}")
            price_paths.append(os.path.join(scratch, f"{_safe(name)} prices{label}.csv"))
            _write_table(frame, used, price_paths[-1], f"{name} prices {label}")
        if labels and "labels" not in options:
            if len(labels) != len(paths):
                raise ValueError("panel: give every period as a table, or every one as a file")
            # The programs take the labels in the sorted order of the files' paths.
            order = sorted(range(len(paths)), key=lambda k: paths[k])
            options["labels"] = [labels[k] for k in order]
        keywords = dict(inputs=inputs or None, outputs=outputs or None, scale=scale,
                        orientation=orientation, reference=reference, group=group,
                        exclude=_names(exclude) or None, prices=price_paths or None)
        keywords.update(options)
        args = ["run"] + paths + _arguments("prodshift run", keywords)
        names = {p: f"the table of period {label}" for p, label in zip(paths, labels)
                 if p.startswith(scratch)}
        result, messages, files = _run("prodshift", args, write_to, progress, names)
    return _malmquist_result(_tidy_frame(result["tidy"]), messages, files)


def _compare_result(found: Mapping[str, Any]) -> "CompareResult":
    tests = pd.DataFrame({"H0": found["H0"], "HAlt": found["HAlt"],
                          "statistic": found["statistic"], "value": found["value"]})
    for message in found["messages"]:
        warnings.warn(message, RuntimeWarning, stacklevel=3)
    return CompareResult(tidy=pd.DataFrame(), warnings=list(found["messages"]), tests=tests)


def compare(scores: Data, columns: Optional[Sequence[str]] = None, *,
            name: str = "scores",
            write_to: Optional[Union[str, os.PathLike]] = None) -> CompareResult:
    """Test whether pairs of efficiency-score columns share a distribution (``effcompare``).

    For every pair of columns: two F tests of the inefficiency ratios (half-normal and
    exponential inefficiency), the two-sided and one-sided Kolmogorov-Smirnov tests and a t
    test, with their probabilities and the critical values.

    Parameters
    ----------
    scores : DataFrame, numpy.ndarray or path
        One column per set of scores, one row per unit; scores above 0.
    columns : list of str, optional
        The columns to compare (default: every column).
    name : str
        The name of the score set (the table file is "Test <name>.csv").
    write_to : path, optional
        Write the command line's table file into this folder.

    Returns
    -------
    CompareResult
        ``tests`` (the long table) and ``pairs()`` (one row per pair).
    """
    if isinstance(scores, (str, os.PathLike)):
        path = os.path.abspath(os.fspath(scores))
        found = _core.compare_file(path)
        out = _compare_result(found)
        if write_to is not None:
            _, _, out.files = _run("effcompare", ["run", path], write_to, None)
        return out
    table = _table_from(scores, "scores")
    names = _names(columns) or [str(c) for c in table.columns]
    _check_table(table, names, "scores")
    values = np.column_stack([pd.to_numeric(table[table.columns[[str(c) for c in table.columns]
                                                                   .index(n)]]).to_numpy(float)
                              for n in names])
    out = _compare_result(_core.compare(values, names, [str(u) for u in table.index], name))
    if write_to is not None:
        with tempfile.TemporaryDirectory(prefix="effsuite-data-") as scratch:
            path = os.path.join(scratch, _safe(name) + ".csv")
            _write_table(table, names, path, name)
            _, _, out.files = _run("effcompare", ["run", path], write_to, None)
    return out


def read_results(folder: Union[str, os.PathLike]) -> Union[EfficiencyResult, MalmquistResult]:
    """Read a run's tidy file back, as the function that made the run returns it.

    Continues in Python a run of a window or a command line made with ``--tidy FILE`` (or
    ``write_to`` with ``tidy=``): the folder's tidy file is the one CSV file with the columns
    unit, group, model, quantity, variable, value (a path to the file itself is taken too).

    Returns
    -------
    EfficiencyResult or MalmquistResult
        An effscope run's or a prodshift run's results (by the tidy file's models).
    """
    path = os.fspath(folder)
    if os.path.isdir(path):
        found = []
        for entry in sorted(os.listdir(path)):
            if not entry.lower().endswith(".csv"):
                continue
            with open(os.path.join(path, entry), encoding="utf-8", errors="replace") as f:
                if f.readline().strip().lstrip("\ufeff") == "unit,group,model,quantity,variable,value":
                    found.append(os.path.join(path, entry))
        if len(found) != 1:
            raise ValueError(f"{path}: {'no' if not found else 'more than one'} tidy results file "
                             f"(a run writes one with --tidy FILE)" +
                             (f": {found}" if found else ""))
        path = found[0]
    # Every column as text: the values are read by Python's float, to the last bit.
    tidy = pd.read_csv(path, dtype=str, keep_default_na=False)
    tidy["value"] = tidy["value"].map(_number).astype(float)
    if "Summary" in set(tidy["model"]):
        return _efficiency_result(tidy, [], [])
    return _malmquist_result(tidy, [], [])


def _number(text: str) -> float:
    """A value of a tidy file: empty is missing, Inf and -Inf the infinities; Python's float
    reads the digits exactly as written."""
    return float(text) if text else math.nan


def keyword_table() -> pd.DataFrame:
    """The keyword arguments and the command-line options they stand for.

    Returns
    -------
    pandas.DataFrame
        One row per keyword and program: keyword, option, kind (value, list, each, flag,
        file, scale, orientation) and the commands that take it.
    """
    return pd.DataFrame(_core.keyword_table(), columns=["keyword", "option", "kind", "commands"])

"""Scaling jobs on ze_scale projects from Python.

``scale`` runs one job, as ``ze-scale`` does, and gives its result: the
change table (``decisions``, or ``to_pandas()``), the area table and cost
totals, the values held at their limits, the components no rules section
reaches, the run record and the paths written. ``check`` reads a rules
file against a project and gives the findings.

Wrong arguments raise ``InputError`` (nothing is written), a job that
cannot run raises ``JobError``. The job's messages go to the ``message``
callable, or else to ``warnings`` as ``JobWarning``. A job releases the
GIL while it runs; jobs started from several threads run one after the
other.
"""

import atexit
import functools
import json
import numbers
import os
import pathlib
import sys
from collections.abc import Iterable, Mapping, Sequence
from typing import NamedTuple, Optional
import warnings as _warnings

from . import _core

__all__ = [
    "scale", "check", "Result", "Decision", "AreaRow", "Total", "Finding", "Paths",
    "InputError", "JobError", "JobWarning", "__version__",
]

__version__ = _core.version

# A job's project is freed on a thread of the module's own once its result is
# back; the interpreter does not end before it is.
atexit.register(_core.wait_for_freed)


class InputError(ValueError):
    """An argument is wrong; nothing was written.

    ``argument`` and ``value`` name the first wrong one; ``faults`` holds
    every fault found as (argument, value, line), the line saying what is
    wrong; ``findings`` the rules check's findings when ``strict`` refused
    the job.
    """

    def __init__(self, faults, findings=()):
        self.faults = list(faults)
        self.findings = list(findings)
        self.argument, self.value, _ = self.faults[0]
        super().__init__("; ".join(line for _, _, line in self.faults))


class JobError(RuntimeError):
    """The job could not run, or the project could not be saved.

    ``reason`` says why; ``result`` holds what the job gave back before it
    stopped (often nothing but the paths).
    """

    def __init__(self, reason, result=None):
        self.reason = reason
        self.result = result
        super().__init__(reason)


class JobWarning(UserWarning):
    """A message of the job or of the module (a finding of the rules check,
    an area factor that names no area, ...)."""


class Decision(NamedTuple):
    """One row of the change table, with the fields of scale.csv first.

    ``old_value`` and ``new_value`` are the values as the project file
    writes them ("" when absent); ``old_number`` and ``new_number`` the same
    as numbers (None when not numeric). ``law_value`` is what the scaling law
    gave before any limit, ``limit`` the limit kept (held values only).
    """

    area: str
    object: str
    attribute: str
    old_value: str
    new_value: str
    units: str
    currency: str
    status: str
    law_value: Optional[float]
    limit: Optional[float]
    note: str
    old_units: str
    old_number: Optional[float]
    new_number: Optional[float]
    exponent: Optional[float]
    cost: bool


class AreaRow(NamedTuple):
    """A line of the area table: an area the job visited, or "project"."""

    area: str
    components: int
    not_reached: int
    scaled: int
    relocated: int
    held: int
    deleted: int


class Total(NamedTuple):
    """A cost total of an area (or "project") in one currency."""

    area: str
    attribute: str
    currency: str
    before: float
    after: float


class Finding(NamedTuple):
    """A finding of the rules check: the rules file, its line (0 for the
    file as a whole), the text (with its suggestion), the closest name it
    suggests ("" for none), and whether it is a component or area that no
    section reaches."""

    file: pathlib.Path
    line: int
    text: str
    suggestion: str
    unreached: bool


class Paths(NamedTuple):
    """What the job wrote (None where it wrote nothing)."""

    job_folder: Optional[pathlib.Path]
    project: Optional[pathlib.Path]
    report: Optional[pathlib.Path]
    error_report: Optional[pathlib.Path]
    changes: Optional[pathlib.Path]
    run_record: Optional[pathlib.Path]
    saved: bool
    temporary: bool  # a dry run without output ran in a new folder, job_folder


def _path_or_none(raw):
    return pathlib.Path(os.fsdecode(raw)) if raw else None


def _findings(rows):
    # A job's findings are of one rules file, often thousands of them (each
    # component no section reaches): one Path a file.
    files = {}
    findings = []
    for file, line, text, suggestion, unreached in rows:
        path = files.get(file)
        if path is None:
            path = files[file] = pathlib.Path(os.fsdecode(file))
        findings.append(Finding(path, line, text, suggestion, unreached))
    return findings


class _Decisions(Sequence):
    """The change table's rows, each made when it is asked for."""

    __slots__ = ("_table",)

    def __init__(self, table):
        self._table = table

    def __len__(self):
        return len(self._table)

    def __getitem__(self, index):
        if isinstance(index, slice):
            return [self[i] for i in range(*index.indices(len(self)))]
        return Decision._make(self._table.row(index))

    def __repr__(self):
        return f"<{len(self)} decisions>"


class Result:
    """What a job gave back. It holds its own copy of everything and stays
    valid for as long as it is kept."""

    def __init__(self, job):
        out = job.outcome
        self._table = job.table
        self._listed = job.listed
        self.status = out["status"]
        self.project_name = out["project_name"]
        self.scenario_name = out["scenario_name"]
        self.decisions = _Decisions(job.table)
        self.areas = [AreaRow(*row) for row in out["areas"]]
        self.totals = [Total(*row) for row in out["totals"]]
        self.warnings = list(out["warnings"])
        self.stream_factors = out["stream_factors"]
        self.held_lines = list(out["held_lines"])
        self.error_lines = out["error_lines"]
        self.areas_visited = out["areas_visited"]
        self.components_visited = out["components_visited"]
        self.card_lists = out["card_lists"]
        self.cards = out["cards"]
        text = out["run_record"]
        self.record = json.loads(text) if text else {}
        *paths, saved, temporary = out["paths"]
        self.paths = Paths(*(_path_or_none(p) for p in paths), saved, temporary)
        self.timings = {"load": out["load_seconds"], "scale": out["scale_seconds"],
                        "save": out["save_seconds"]}

    # The held values, the rows of components no section reaches and the
    # findings are made when first asked for (a large plant has thousands).
    @functools.cached_property
    def held(self):
        """The values held at a limit (held-min, held-max), as Decisions."""
        return [Decision._make(row) for row in self._listed.held()]

    @functools.cached_property
    def not_reached(self):
        """The rows of the components no rules section reaches (not-scaled)."""
        return [Decision._make(row) for row in self._listed.not_reached()]

    @functools.cached_property
    def findings(self):
        """The rules check's findings, as Findings."""
        return _findings(self._listed.findings())

    def to_pandas(self):
        """The change table as a pandas DataFrame, one row a decision.

        The columns of scale.csv come first, with ``old_value``,
        ``new_value``, ``law_value`` and ``limit`` as float64 (NaN where
        there is no number); then ``old_text`` and ``new_text``, the values
        that are not numbers (a wire size, a text; None elsewhere),
        ``exponent`` and ``cost`` (bool: a cost attribute,
        which the totals add). ``area`` and ``object`` are str; the other
        texts, which repeat (attribute, old_units, units, currency, status,
        note), are Categoricals: group by them with ``observed=True``.
        """
        import pandas  # only here: the package itself needs no pandas

        return pandas.DataFrame(self._table.columns(pandas), copy=False)

    def __repr__(self):
        return (f"<ze_scale.Result {self.project_name} / {self.scenario_name}: "
                f"{self.components_visited} components, {len(self.decisions)} decisions, "
                f"{len(self.held)} held>")


def _fail(argument, value, text):
    raise InputError([(argument, value, f"{argument} {value!r}: {text}")])


def _path(argument, value, optional=False):
    if value is None and optional:
        return None
    if isinstance(value, (str, bytes, os.PathLike)):
        raw = os.fsencode(value)
        if raw:
            return raw
        _fail(argument, value, "an empty path")
    _fail(argument, value, "not a path (give a str or a pathlib.Path)")


def _number(argument, value, optional=False):
    if value is None and optional:
        return None
    if isinstance(value, numbers.Real) and not isinstance(value, bool):
        return float(value)
    _fail(argument, value, "not a number")


def _flag(argument, value):
    if isinstance(value, bool):
        return value
    _fail(argument, value, "not True or False")


def _text(argument, value):
    if isinstance(value, str):
        return value
    _fail(argument, value, "not a str")


def _hz(argument, value):
    if isinstance(value, int) and not isinstance(value, bool):
        return str(value)
    if isinstance(value, str):
        return value
    _fail(argument, value, "not a frequency (give 50 or 60)")


def _names(argument, value):
    """A list of names; one str is one name."""
    if isinstance(value, str):
        return [value]
    if isinstance(value, Iterable) and not isinstance(value, (bytes, Mapping)):
        items = list(value)
        for i, item in enumerate(items):
            if not isinstance(item, str):
                _fail(f"{argument}[{i}]", item, "not a str")
        return items
    _fail(argument, value, "not a list of names")


def _voltages(value):
    """Voltages as numbers or texts; one str may list several, as 400,230."""
    if value is None:
        return []
    if isinstance(value, str):
        return [v.strip() for v in value.split(",")]
    if isinstance(value, numbers.Real) and not isinstance(value, bool):
        value = [value]
    if isinstance(value, Iterable) and not isinstance(value, (bytes, Mapping)):
        items = []
        for i, item in enumerate(value):
            if isinstance(item, bool) or not isinstance(item, (numbers.Real, str)):
                _fail(f"voltages[{i}]", item, "not a voltage")
            if isinstance(item, str):
                items.append(item.strip())
            elif float(item).is_integer():
                items.append(str(int(item)))
            else:
                items.append(repr(float(item)))
        return items
    _fail("voltages", value, "not a list of voltages")


def _area_factors(value):
    """[(name, percent)] from {name: percent} or from pairs; a path names a
    JSON file of {name: percent}, which the library reads."""
    if value is None or isinstance(value, (str, bytes, os.PathLike)):
        return []
    if isinstance(value, Mapping):
        pairs = list(value.items())
    elif isinstance(value, Iterable):
        pairs = list(value)
    else:
        _fail("area_factors", value, "not a dict of area names and percents, nor a path")
    checked = []
    for i, pair in enumerate(pairs):
        if not (isinstance(pair, tuple) and len(pair) == 2):
            _fail(f"area_factors[{i}]", pair, "not a pair of an area name and a percent")
        name, percent = pair
        if not isinstance(name, str):
            _fail(f"area_factors[{i}]", name, "the area name is not a str")
        if isinstance(percent, bool) or not isinstance(percent, numbers.Integral):
            if not (isinstance(percent, numbers.Real) and not isinstance(percent, bool)
                    and float(percent).is_integer()):
                _fail(f"area_factors[{name!r}]", percent, "not a whole percent")
        if not -2**31 <= int(percent) < 2**31:
            _fail(f"area_factors[{name!r}]", percent, "out of range")
        checked.append((name, int(percent)))
    return checked


def _callable(argument, value):
    if value is None or callable(value):
        return value
    _fail(argument, value, "not callable")


def scale(project, rules, factor=None, area_factors=None, *, output=None, dry_run=False, cm=1,
          mm=1, from_hz=60, to_hz=60, voltages=None, electrical=False, wire_size_units=None,
          cards=(), area_cards=(), card_limits=None, strict=False, message=None,
          progress=None):
    """Scales a project by ``factor`` (or by ``area_factors``, {area name:
    percent}) with the rules file ``rules``, as ``ze-scale`` does, and gives
    its Result.

    Without ``output`` the project is saved in place and the reports are
    written beside it; with it the project's folder is copied there first.
    ``dry_run`` writes the reports and saves nothing. ``strict`` refuses
    the job when the rules check has findings. ``message(text)`` receives
    each of the job's messages (default: ``warnings.warn`` with
    ``JobWarning``); ``progress(stage, fraction)`` is told how far the job
    is, stage "load", "scale" or "save" and fraction 0 to 1.

    Raises InputError for a wrong argument (nothing written) and JobError
    when the job cannot run or the project cannot be saved. An exception
    raised by ``message`` or ``progress`` is raised again once the job has
    ended.
    """
    pairs = _area_factors(area_factors)
    if wire_size_units is not None:
        wire_size_units = _text("wire_size_units", wire_size_units)
    args = dict(
        project=_path("project", project),
        rules=_path("rules", rules),
        factor=_number("factor", factor, optional=True),
        area_factors=pairs,
        area_factors_file=(_path("area_factors", area_factors)
                           if isinstance(area_factors, (str, bytes, os.PathLike)) else None),
        output=_path("output", output, optional=True),
        dry_run=_flag("dry_run", dry_run),
        cm=_number("cm", cm),
        mm=_number("mm", mm),
        from_hz=_hz("from_hz", from_hz),
        to_hz=_hz("to_hz", to_hz),
        voltages=_voltages(voltages),
        electrical=_flag("electrical", electrical),
        wire_size_units=wire_size_units or "",
        cards=_names("cards", cards),
        area_cards=_names("area_cards", area_cards),
        card_limits=_path("card_limits", card_limits, optional=True),
        strict=_flag("strict", strict),
    )
    message = _callable("message", message)
    progress = _callable("progress", progress)

    def tell(text):
        if message is not None:
            message(text)
        else:
            # 1 is here, 2 scale(), 3 its caller.
            _warnings.warn(text, JobWarning, stacklevel=3)

    job = _core.run(**args, program=f"ze_scale {__version__} (Python {sys.version.split()[0]})",
                    command_line=[sys.executable, *sys.argv], message=tell, progress=progress)
    result = Result(job)
    _raise_for(result, job.outcome["faults"], rules)
    return result


def check(project, rules):
    """The rules file read against the project (what ``ze-scale check``
    shows): a list of Finding, empty when the rules reach everything.
    Raises InputError when either cannot be read."""
    outcome = _core.check_rules(_path("project", project), _path("rules", rules))
    if outcome["status"] not in (0, 3):
        raise InputError(outcome["faults"] or [("rules", rules, "cannot be read")])
    return _findings(outcome["findings"])


def _raise_for(result, faults, rules):
    status = result.status
    if status == 0:
        return
    if status == 2:
        raise InputError(faults or [("", "", "a wrong input")])
    if status == 3:
        findings = [f for f in result.findings if not f.unreached]
        count = len(findings)
        text = (f"strict: {count} {'finding' if count == 1 else 'findings'} in the rules; "
                "nothing was written")
        raise InputError([("rules", os.fspath(rules), text)], findings)
    reason = "; ".join(line for _, _, line in faults) or f"the job failed (status {status})"
    raise JobError(reason, result)

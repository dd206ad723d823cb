import collections
import csv
import fcntl
import gc
import hashlib
import json
import os
import sys
import warnings

import pytest

import ze_scale


def digest(path):
    return hashlib.sha256(path.read_bytes()).hexdigest()


def number_or_none(text):
    return float(text) if text else None


def test_dry_run_decisions_are_the_change_table_row_for_row(plant, tmp_path, rules):
    before = digest(plant / "project.json")
    result = ze_scale.scale(plant, rules, 1.5, dry_run=True, output=tmp_path / "job")

    assert result.paths.changes == tmp_path / "job" / "scale.csv"
    assert not result.paths.saved
    with open(result.paths.changes, newline="") as table:
        rows = list(csv.DictReader(table))
    assert len(rows) == len(result.decisions) > 200
    for row, decision in zip(rows, result.decisions):
        assert (decision.area, decision.object, decision.attribute, decision.old_value,
                decision.new_value, decision.old_units, decision.units, decision.currency,
                decision.status, decision.note) == (
                    row["area"], row["object"], row["attribute"], row["old_value"],
                    row["new_value"], row["old_units"], row["units"], row["currency"],
                    row["status"], row["note"])
        assert decision.law_value == number_or_none(row["law_value"])
        assert decision.limit == number_or_none(row["limit"])
    assert digest(plant / "project.json") == before

    # The summary and the lists are those of the same decisions.
    statuses = [d.status for d in result.decisions]
    assert result.held == [d for d in result.decisions if d.status in ("held-min", "held-max")]
    assert result.not_reached == [d for d in result.decisions if d.status == "not-scaled"]
    assert [d.object for d in result.not_reached] == ["DAG MIXER     M-101"]
    project = result.areas[-1]
    assert project.area == "project"
    assert project.components == result.components_visited == 28
    assert project.held == statuses.count("held-max") + statuses.count("held-min") == 4
    assert project.deleted == statuses.count("deleted")
    counts = result.record["counts"]
    assert (counts["held_max"], counts["deleted"]) == (project.held, project.deleted)
    assert result.record["dry_run"] is True
    assert result.record["factor"] == 1.5


def test_to_pandas_numbers_are_numeric(plant, tmp_path, rules):
    result = ze_scale.scale(plant, rules, 2, dry_run=True, output=tmp_path / "job")
    frame = result.to_pandas()
    assert len(frame) == len(result.decisions)
    assert list(frame.columns[:12]) == ["area", "object", "attribute", "old_value", "new_value",
                                        "old_units", "units", "currency", "status", "law_value",
                                        "limit", "note"]
    for column in ("old_value", "new_value", "law_value", "limit", "exponent"):
        assert frame[column].dtype == "float64", column
    assert frame["cost"].dtype == "bool"

    held = frame[frame.status.isin(["held-min", "held-max"])]
    assert sorted(zip(held.object, held.attribute, held.law_value, held.limit)) == sorted(
        (d.object, d.attribute, d.law_value, d.limit) for d in result.held)
    assert len(held) == 6
    # Every row's numbers are those of its decision; texts only where there is no number.
    for decision, (_, row) in zip(result.decisions, frame.iterrows()):
        assert row.object == decision.object and row.status == decision.status
        for number, text, value in ((decision.old_number, decision.old_value, row.old_value),
                                    (decision.new_number, decision.new_value, row.new_value)):
            assert (value == number) if number is not None else value != value
        if decision.new_number is None and decision.new_value:
            assert row.new_text == decision.new_value

    # The project's totals add up the cost rows of the table.
    project = {(t.attribute, t.currency): t for t in result.totals if t.area == "project"}
    total = project[("CpTotalCost", "USD")]
    costs = frame[frame.cost & (frame.attribute == "CpTotalCost") & (frame.currency == "USD")]
    assert costs.new_value.sum() == pytest.approx(total.after)


def test_to_pandas_cells_are_the_decisions_and_each_frame_its_own(plant, tmp_path, rules):
    result = ze_scale.scale(plant, rules, 2, dry_run=True, output=tmp_path / "job")
    frame = result.to_pandas()
    for column in ("attribute", "old_units", "units", "currency", "status", "note"):
        assert frame[column].dtype == "category", column
    for column in ("area", "object", "old_text", "new_text"):
        assert frame[column].dtype == "object", column

    def text_or_none(number, text):
        return text if number is None and text else None

    decisions = list(result.decisions)
    cells = [tuple(row) for row in frame.itertuples(index=False)]
    expected = [(d.area, d.object, d.attribute, d.old_units, d.units, d.currency, d.status,
                 d.note, text_or_none(d.old_number, d.old_value),
                 text_or_none(d.new_number, d.new_value), d.cost) for d in decisions]
    names = ["area", "object", "attribute", "old_units", "units", "currency", "status", "note",
             "old_text", "new_text", "cost"]
    at = [list(frame.columns).index(name) for name in names]
    assert [tuple(row[i] for i in at) for row in cells] == expected
    assert any(e[9] is not None for e in expected)  # some values are not numbers
    for name, field in (("exponent", "exponent"), ("old_value", "old_number")):
        values = frame[name].tolist()
        assert [None if v != v else v for v in values] == [getattr(d, field) for d in decisions]

    # A frame is the caller's own: changing it changes neither the next
    # frame nor the decisions, and it outlives the result.
    first = frame.iloc[0]
    frame.loc[0, ["object", "old_value", "exponent", "new_text", "cost"]] = [
        "changed", -1.0, -2.0, "changed", not first.cost]
    frame["status"] = frame["status"].cat.rename_categories(lambda s: s.upper())
    again = result.to_pandas()
    assert (again.loc[0, "object"], again.loc[0, "cost"]) == (first.object, first.cost)
    assert again.loc[0, "old_value"] == first.old_value or first.old_value != first.old_value
    assert list(result.decisions) == decisions
    assert set(again.status) == {d.status for d in decisions}
    del result, again
    assert frame.loc[0, "object"] == "changed" and len(frame.object.unique()) > 10


def test_a_frame_holds_one_reference_a_cell_and_drops_them_with_itself(plant, tmp_path, rules):
    # The object columns' cells are written without the GIL and their
    # references taken at once: each str must gain exactly one a cell that
    # holds it, and be held by nothing else once the frame drops them.
    result = ze_scale.scale(plant, rules, 1.5, dry_run=True, output=tmp_path / "job")
    frame = result.to_pandas()
    for column in ("area", "object", "old_text", "new_text"):
        cells = frame[column].to_numpy()
        strs = {id(cell): cell for cell in cells if cell is not None}
        uses = collections.Counter(id(cell) for cell in cells if cell is not None)
        del cells
        gc.collect()
        before = {key: sys.getrefcount(text) for key, text in strs.items()}
        frame = frame.drop(columns=[column])
        gc.collect()
        after = {key: sys.getrefcount(text) for key, text in strs.items()}
        # A str held by a dict alone, counted the same way; a text of one
        # character or none is Python's own, held elsewhere too.
        control = {0: "".join(["held ", "alone"])}
        alone = {key: sys.getrefcount(text) for key, text in control.items()}[0]
        dropped = {key: before[key] - after[key] for key in strs}
        held = [text for key, text in strs.items() if len(text) > 1 and after[key] != alone]
        assert strs and dropped == uses, column
        assert not held, (column, held[:5])


@pytest.mark.parametrize("as_file", [False, True])
def test_saved_in_place_and_the_record_kept(plant, rules, tmp_path, as_file):
    factors = {"AREA    REACTION": 150}
    if as_file:
        (tmp_path / "factors.json").write_text(json.dumps(factors))
        factors = tmp_path / "factors.json"
    result = ze_scale.scale(plant, rules, area_factors=factors)
    assert result.paths.saved and result.paths.project == plant / "project.json"
    assert [a.area for a in result.areas] == ["AREA    REACTION", "project"]
    assert result.record["area_factors"] == {"AREA    REACTION": 150}
    assert (plant / "scale-run.json").exists()


def test_held_values_and_error_lines(plant, tmp_path, rules):
    result = ze_scale.scale(plant, rules, 2, dry_run=True, output=tmp_path / "job")
    held = {(d.object, d.attribute): (d.old_value, d.law_value, d.limit) for d in result.held}
    assert held[("DVT CONE ROOF TK-101", "CpLiquidVolume")] == ("80000", 160000, 99999)
    assert len(result.held_lines) == result.error_lines == 6


@pytest.mark.parametrize("kwargs, argument", [
    (dict(project=None), "project"),
    (dict(project=""), "project"),
    (dict(project=42), "project"),
    (dict(project="no/such/plant"), "project"),
    (dict(rules=3.5), "rules"),
    (dict(rules="no-such-rules.txt"), "rules"),
    (dict(factor=None), "factor"),
    (dict(factor="1.5"), "factor"),
    (dict(factor=True), "factor"),
    (dict(factor=-1), "factor"),
    (dict(factor=0), "factor"),
    (dict(factor=float("nan")), "factor"),
    (dict(factor=float("inf")), "factor"),
    (dict(factor=None, area_factors={"AREA    REACTION": 150.5}), "area_factors['AREA    REACTION']"),
    (dict(factor=None, area_factors={"AREA    REACTION": "150"}), "area_factors['AREA    REACTION']"),
    (dict(factor=None, area_factors={7: 150}), "area_factors[0]"),
    (dict(factor=None, area_factors=150), "area_factors"),
    (dict(factor=None, area_factors={"AREA    REACTION": -10}), "area_factors['AREA    REACTION']"),
    (dict(area_factors={"AREA    REACTION": 150}), "factor"),
    (dict(factor=None, area_factors={"AREA    REACTOR": 150}), "area_factors['AREA    REACTOR']"),
    (dict(cm="x"), "cm"),
    (dict(cm=0), "cm"),
    (dict(mm=-2), "mm"),
    (dict(from_hz=55), "from_hz"),
    (dict(to_hz=[60]), "to_hz"),
    (dict(to_hz="fifty"), "to_hz"),
    (dict(voltages=["400", "lots"]), "voltages"),
    (dict(voltages=[400, None]), "voltages[1]"),
    (dict(voltages=-400), "voltages"),
    (dict(electrical="yes"), "electrical"),
    (dict(dry_run=1), "dry_run"),
    (dict(strict=None), "strict"),
    (dict(wire_size_units=5), "wire_size_units"),
    (dict(cards=5), "cards"),
    (dict(cards=["CpCards", 5]), "cards[1]"),
    (dict(area_cards=[""]), "area_cards"),
    (dict(card_limits=7), "card_limits"),
    (dict(card_limits="no-such-limits.txt"), "card_limits"),
    (dict(output=3), "output"),
    (dict(message="print"), "message"),
    (dict(progress=1), "progress"),
])
def test_wrong_arguments_raise_input_error_naming_them(plant, tmp_path, rules, kwargs, argument):
    output = tmp_path / "job"
    args = dict(project=plant, rules=rules, factor=1.5, output=output, dry_run=True)
    args.update(kwargs)
    with pytest.raises(ze_scale.InputError) as caught:
        ze_scale.scale(**args)
    error = caught.value
    assert error.argument.startswith(argument), error
    assert error.argument in str(error)
    assert not output.exists()


def test_input_error_tells_every_fault(plant, tmp_path, rules):
    with pytest.raises(ze_scale.InputError) as caught:
        ze_scale.scale(plant, rules, -1, cm=0, from_hz=55, output=tmp_path / "job")
    faults = {argument: value for argument, value, _ in caught.value.faults}
    assert {"factor", "cm", "from_hz"} <= set(faults)
    assert faults["from_hz"] == "55"


def test_strict_refuses_findings_and_writes_nothing(plant, tmp_path, misspelt_rules):
    output = tmp_path / "job"
    with pytest.raises(ze_scale.InputError) as caught:
        ze_scale.scale(plant, misspelt_rules, 1.5, output=output, strict=True)
    assert caught.value.argument == "rules"
    [finding] = caught.value.findings
    assert finding.file.name == "my-rules.txt" and finding.line > 0
    assert "_pipe_diamter_" in finding.text and finding.suggestion == "_pipe_diameter_"
    assert not output.exists()


def test_messages_go_to_warnings_or_to_the_callable(plant, tmp_path, misspelt_rules, capfd):
    with pytest.warns(ze_scale.JobWarning, match="_pipe_diamter_"):
        ze_scale.scale(plant, misspelt_rules, 1.5, dry_run=True, output=tmp_path / "a")
    told = []
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        ze_scale.scale(plant, misspelt_rules, 1.5, dry_run=True, output=tmp_path / "b",
                       message=told.append)
    assert any("_pipe_diamter_" in text for text in told)
    assert capfd.readouterr() == ("", "")  # nothing on the terminal


def test_check_gives_the_findings(plant, misspelt_rules, rules):
    findings = ze_scale.check(plant, misspelt_rules)
    assert [f.unreached for f in findings] == [False, True]
    assert findings[0].suggestion == "_pipe_diameter_"
    assert [f.unreached for f in ze_scale.check(plant, rules)] == [True]
    with pytest.raises(ze_scale.InputError) as caught:
        ze_scale.check(plant, "no-such-rules.txt")
    assert caught.value.argument == "rules"


def test_a_job_that_cannot_run_raises_job_error(plant, rules):
    # Another job holds the project folder's lock.
    folder = os.open(plant, os.O_RDONLY | os.O_DIRECTORY)
    try:
        fcntl.flock(folder, fcntl.LOCK_EX | fcntl.LOCK_NB)
        before = digest(plant / "project.json")
        with pytest.raises(ze_scale.JobError, match="lock") as caught:
            ze_scale.scale(plant, rules, 1.5)
        assert caught.value.reason
        assert digest(plant / "project.json") == before
    finally:
        os.close(folder)


def test_progress_is_told_and_a_raising_callable_is_raised_after_the_job(plant, tmp_path, rules):
    told = []
    ze_scale.scale(plant, rules, 1.5, dry_run=True, output=tmp_path / "a",
                   progress=lambda stage, fraction: told.append((stage, fraction)))
    stages = [stage for stage, _ in told]
    assert "scale" in stages
    assert all(0 <= fraction <= 1 for _, fraction in told)
    assert ("scale", 1.0) in told

    calls = []

    def stop(stage, fraction):
        calls.append(stage)
        raise KeyError("stop")

    with pytest.raises(KeyError, match="stop"):
        ze_scale.scale(plant, rules, 1.5, dry_run=True, output=tmp_path / "b", progress=stop)
    assert len(calls) == 1  # not called again once it raised


def test_a_large_plant_s_table_is_its_change_table_row_for_row(plant, tmp_path, rules):
    # Every component copied 150 times: some 39,000 rows, which the table
    # takes in many pieces. Each copy's labour hours are in units of its
    # own, more than a byte's codes tell apart.
    project = json.loads((plant / "project.json").read_text())
    for area in project["areas"]:
        copies = []
        for n in range(150):
            for component in area["components"]:
                copy = json.loads(json.dumps(component))
                copy["name"] = f"{component['name']} #{n}"
                if "CpLaborHours" in copy["attributes"]:
                    copy["attributes"]["CpLaborHours"]["units"] = f"HOURS{n}"
                copies.append(copy)
        area["components"] = copies
    (plant / "project.json").write_text(json.dumps(project))

    result = ze_scale.scale(plant, rules, 1.5, dry_run=True, output=tmp_path / "job")
    with open(result.paths.changes, newline="") as table:
        rows = list(csv.DictReader(table))
    decisions = list(result.decisions)
    assert len(rows) == len(decisions) > 30000
    fields = ("area", "object", "attribute", "old_value", "new_value", "old_units", "units",
              "currency", "status", "note")
    assert [tuple(getattr(d, f) for f in fields) for d in decisions] == [
        tuple(row[f] for f in fields) for row in rows]
    assert [(d.law_value, d.limit) for d in decisions] == [
        (number_or_none(row["law_value"]), number_or_none(row["limit"])) for row in rows]

    frame = result.to_pandas()
    assert list(frame.object) == [d.object for d in decisions]
    assert list(frame.status) == [d.status for d in decisions]
    assert len(frame.units.cat.categories) > 150
    for column in ("units", "old_units"):
        assert list(frame[column]) == [getattr(d, column) for d in decisions], column
    assert [None if v != v else v for v in frame.new_value] == [d.new_number for d in decisions]
    assert list(frame.cost) == [d.cost for d in decisions]

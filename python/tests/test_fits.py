"""Every fit of isoberg-fit from Python: the same data and choices give the program's report,
run as a process, character for character and so every number of its JSON bit for bit; and
read_data gives the program's reading of a file."""

import json
import os
import subprocess

import numpy as np
import pytest

import isoberg

FIT = os.environ.get("ISOBERG_FIT")
MGO = os.environ.get("ISOBERG_MGO_DATA")
MGO_PVT = os.environ.get("ISOBERG_MGO_PVT_DATA")

pytestmark = pytest.mark.skipif(FIT is None or MGO is None or MGO_PVT is None,
                                reason="needs the built isoberg-fit and the MgO data")

PVT_OPTIONS = ["--thermal", "mgd", "--natoms", "2", "--z", "4", "--volume-unit", "A3",
               "--fix", "theta0=773"]
PVT_ARGUMENTS = dict(thermal="mgd", natoms=2, z=4, volume_unit="A3", fix={"theta0": 773})
PT_SCALES = ["pt-fei2007", "pt-holmes1989", "pt-matsui2009"]


def program_report(path, *options):
    done = subprocess.run([FIT, str(path), *options, "--format", "json"], capture_output=True,
                          text=True, check=True)
    return done.stdout


def measured(d, **arguments):
    """isoberg.fit of a DataFile's columns, each given where the file has it."""
    names = {"P": "pressure", "sigP": "sigma_pressure", "V": "volume", "sigV": "sigma_volume",
             "T": "temperature", "sigT": "sigma_temperature", "use": "use"}
    return isoberg.fit(**{names[k]: d[k] for k in names if k in d}, **arguments)


def numbers(tree):
    """Every number of a JSON tree with its path, in order."""
    if isinstance(tree, dict):
        return [(f"{key}.{path}", x) for key, value in tree.items()
                for path, x in numbers(value)]
    if isinstance(tree, list):
        return [(f"{i}.{path}", x) for i, value in enumerate(tree) for path, x in numbers(value)]
    return [("", tree)]


def assert_same_report(result, report):
    """The result's JSON is the program's: the same text, and every number the same double."""
    ours = json.loads(result.to_json())
    theirs = json.loads(report)
    assert numbers(ours) == numbers(theirs)
    assert result.to_json() == report


def test_read_data_reads_as_numpy_reads_the_plain_file():
    d = isoberg.read_data(MGO)
    with open(MGO, encoding="utf-8") as f:
        plain = np.genfromtxt([row for row in f if not row.startswith("#")], delimiter=",",
                              names=True)
    assert list(d) == list(plain.dtype.names) == ["P", "sigP", "V", "sigV", "T"]
    for name in d:
        assert np.array_equal(d[name], plain[name]) and d[name].dtype == np.float64
    assert d.z == 4.0 and d.natoms is None and d.volume_unit == "A3"
    assert d.units == {"P": "GPa", "V": "Angstrom^3 per unit cell"}
    assert d.comments[0] == " dataset: MgO_Dewaele2000" and len(d.comments) == 17
    assert d.lines == list(range(19, 38))


def test_read_data_maps_columns_and_reads_the_header():
    d = isoberg.read_data(MGO_PVT, columns={"aStd": "a_Pt"})
    assert list(d) == ["P", "sigP", "V", "sigV", "T", "sigT", "aStd"]
    assert (d.z, d.natoms, d.volume_unit) == (4.0, 2.0, "A3")
    # The ambient row has no reading: 0, as the file writes it.
    assert d["aStd"][0] == 3.8824 and np.count_nonzero(d["aStd"] == 0.0) == 1
    assert len(d["aStd"]) == 60
    assert "a_Pt" not in isoberg.read_data(MGO_PVT)


def test_read_data_reads_what_the_programs_read(tmp_path):
    path = tmp_path / "cells.txt"
    # Blank-separated, units in the header, a BOM, empty cells: a gauge's row without a
    # reading, a sigma left out (exact), a use cell left out (used).
    path.write_text("\ufeff# Z: 2\n# n_atoms_per_formula_unit: 3\n"
                    "p(GPa),SIGP,v (bohr^3),Vstd,sigVstd,use\n"
                    "1.5,0.1,100,,,0\n"
                    ",,90,60.1,0.01,\n", encoding="utf-8")
    d = isoberg.read_data(path)
    assert list(d) == ["P", "sigP", "V", "Vstd", "sigVstd", "use"]
    assert np.array_equal(d["P"], [1.5, np.nan], equal_nan=True)
    assert np.array_equal(d["sigP"], [0.1, 0.0]) and np.array_equal(d["sigVstd"], [0.0, 0.01])
    assert np.array_equal(d["Vstd"], [np.nan, 60.1], equal_nan=True)
    assert d["use"].dtype == bool and list(d["use"]) == [False, True]
    assert d.units == {"P": "GPa", "V": "bohr^3"} and d.volume_unit == "bohr3"
    assert (d.z, d.natoms) == (2.0, 3.0)


@pytest.mark.parametrize("text,columns,message", [
    ("P,V\n1,x\n", None, r", line 2, column 2: V \"x\" is not a number$"),
    ("P,V\n1,-2\n", None, r", line 2, column 2: the volume -2 is not above 0$"),
    ("P,vol\n1,2\n", None, r", line 1: the header has no V column"),
    ("P,V\n", None, r": the file has a header but no data rows$"),
    ("P,V,T\n1,2,0\n", None, r", line 2, column 3: the temperature 0 K is not above 0 K$"),
    ("P,V\n1,2\n", {"V": "vol"}, r", line 1: the header has no column \"vol\" \(for V\)$"),
])
def test_read_data_refuses_as_the_programs_do(tmp_path, text, columns, message):
    path = tmp_path / "bad.csv"
    path.write_text(text, encoding="utf-8")
    with pytest.raises(ValueError, match="^" + str(path).replace(".", r"\.") + message):
        isoberg.read_data(path, columns=columns)
    done = subprocess.run([FIT, str(path)] + ([] if columns is None else
                                              ["--columns", "V=vol"]),
                          capture_output=True, text=True)
    assert done.returncode == 2 and done.stderr.startswith(f"isoberg-fit: {path}")


def test_the_isothermal_fit_is_the_programs():
    assert_same_report(measured(isoberg.read_data(MGO)), program_report(MGO))


def test_the_fit_over_temperature_is_the_programs():
    r = measured(isoberg.read_data(MGO_PVT), **PVT_ARGUMENTS)
    report = program_report(MGO_PVT, *PVT_OPTIONS)
    assert_same_report(r, report)
    model = json.loads(report)["model"]
    assert (r.values["v0"], r.values["theta0"], r.values["gamma0"]) == (
        model["V0"], 773.0, model["thermal"]["gamma0"])
    assert r.parameters == ["v0", "k0", "kp0", "gamma0", "q0"]
    assert r.esd["theta0"] == 0.0 and r.values["tref"] == 300.0
    # The model is usable at once, with the fit's own numbers at any P and T.
    assert r.model.thermal == "mgd" and r.model.volume(50.0, 2000.0) == \
        isoberg.Model.from_json(report).volume(50.0, 2000.0)


@pytest.mark.parametrize("scale", PT_SCALES)
def test_the_gauge_fit_over_temperature_is_the_programs(scale):
    d = isoberg.read_data(MGO_PVT, columns={"aStd": "a_Pt"})
    r = measured(d, gauge=d["aStd"], gauge_kind="aStd", scale=scale, **PVT_ARGUMENTS)
    report = program_report(MGO_PVT, *PVT_OPTIONS, "--scale", scale, "--columns", "aStd=a_Pt")
    assert_same_report(r, report)
    assert r.warnings == json.loads(report)["fit"]["warnings"]
    assert f"pressures from the gauge with {scale} (59 of 60 points)" in repr(r)


@pytest.mark.parametrize("scale", PT_SCALES)
def test_the_isothermal_gauge_fit_is_the_programs(scale, tmp_path):
    # The 300 K rows alone, so that the rows are numbered as the arrays are.
    lines = open(MGO_PVT, encoding="utf-8").read().splitlines()
    header = next(i for i, line in enumerate(lines) if not line.startswith("#"))
    rows = [line for line in lines[header + 1:] if line.split(",")[4] == "300"]
    path = tmp_path / "mgo300.csv"
    path.write_text("\n".join([lines[header]] + rows) + "\n", encoding="utf-8")
    d = isoberg.read_data(path, columns={"aStd": "a_Pt"})
    r = measured(d, gauge=d["aStd"], gauge_kind="aStd", scale=scale)
    assert_same_report(r, program_report(path, "--scale", scale, "--columns", "aStd=a_Pt"))
    # Without the file's pressures the gauge gives every point's but the ambient one's,
    # which has no reading: refused by name, as the program refuses the row.
    with pytest.raises(ValueError, match=r"^pressure: the point at index \d+ has neither a "
                                         r"pressure nor a gauge reading$"):
        isoberg.fit(volume=d["V"], temperature=d["T"], gauge=d["aStd"], gauge_kind="aStd",
                    scale=scale)


@pytest.mark.parametrize("options,arguments", [
    (["--order", "4", "--fix", "theta0=773,kpp0=-0.02"],
     dict(order=4, fix={"theta0": 773, "kpp0": -0.02})),
    (["--eos", "vinet", "--tref", "300", "--esd", "unscaled", "--fix", "theta0=773"],
     dict(eos="vinet", tref=300, esd="unscaled", fix={"theta0": 773})),
    (["--weights", "none", "--fix", "theta0=773", "--start", "gamma0=1.2,q0=1"],
     dict(weights="none", fix={"theta0": 773}, start={"gamma0": 1.2, "q0": 1.0})),
])
def test_the_choices_over_temperature_are_the_programs(options, arguments):
    units = dict(thermal="mgd", natoms=2, z=4, volume_unit="A3")
    r = measured(isoberg.read_data(MGO_PVT), **units, **arguments)
    assert_same_report(r, program_report(MGO_PVT, *PVT_OPTIONS[:-2], *options))


@pytest.mark.parametrize("kind,options,arguments", [
    ("linear", [], {}),
    ("calculator", ["--fix", "alpha1=0"], dict(fix={"alpha1": 0})),
    ("hp", ["--fix", "thetae=500"], dict(fix={"thetae": 500})),
])
def test_every_thermal_kind_is_the_programs(kind, options, arguments):
    r = measured(isoberg.read_data(MGO_PVT), thermal=kind, **arguments)
    assert_same_report(r, program_report(MGO_PVT, "--thermal", kind, *options))


def test_points_left_out_are_the_programs():
    d = isoberg.read_data(MGO_PVT)
    use = np.ones(60, dtype=bool)
    use[[2, 7]] = False
    r = measured(d, use=use, **PVT_ARGUMENTS)
    assert_same_report(r, program_report(MGO_PVT, *PVT_OPTIONS, "--exclude", "3,8"))
    assert r.n == 58 and len(r.residuals) == 60


STISHOVITE = os.path.join(os.path.dirname(__file__), "..", "..", "tests", "fit", "data",
                          "stishovite_Andrault2003_cell.csv")


@pytest.mark.parametrize("axis, order", [("a", 3), ("c", 3), ("a", 4)])
def test_an_axial_fit_of_lengths_is_the_programs(axis, order):
    # The cell columns as the file gives them: P, sigP, a, siga, c, sigc, V, sigV.
    with open(STISHOVITE, encoding="utf-8") as file:
        lines = [line for line in file if not line.startswith("#")]
    table = np.genfromtxt(lines, delimiter=",", names=True)
    result = isoberg.fit(pressure=table["P"], sigma_pressure=table["sigP"], length=table[axis],
                         sigma_length=table["sig" + axis], axis=axis, order=order)
    theirs = json.loads(program_report(STISHOVITE, "--axis", axis, "--order", str(order)))
    ours = json.loads(result.to_json())
    assert numbers(ours["model"]) == numbers(theirs["model"])
    assert numbers(ours["axis"]) == numbers(theirs["axis"])
    assert numbers(ours["points"]) == numbers(theirs["points"])
    assert result.axis["name"] == axis
    assert result.axis["M0"] == 3.0 * result.values["k0"]
    assert result.axis["esd"]["M0"] == 3.0 * result.esd["k0"]
    assert ("Mpp0" in result.axis) == (order == 4)
    assert result.axis["l0"] == theirs["axis"]["l0"]
    volumes = isoberg.fit(pressure=table["P"], sigma_pressure=table["sigP"], volume=table["V"],
                          sigma_volume=table["sigV"])
    assert volumes.axis is None


@pytest.mark.parametrize("arguments, message", [
    (dict(pressure=[1.0, 2.0], volume=[10.0, 9.9], length=[2.0, 1.9]),
     "volume: not with length="),
    (dict(pressure=[1.0, 2.0], volume=[10.0, 9.9], sigma_length=[0.1, 0.1]),
     "sigma_length: goes with length="),
    (dict(pressure=[1.0, 2.0], length=[2.0, -1.9]), "length"),
])
def test_lengths_are_refused_as_volumes_are(arguments, message):
    with pytest.raises(ValueError, match=message):
        isoberg.fit(**arguments)

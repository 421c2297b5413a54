"""Tests of the pressure gauges in Python: the numbers of isoberg-pressure, bit for bit, and the
refusals."""

import doctest
import json
import os
import pathlib
import re
import subprocess

import numpy as np
import pytest

import isoberg

PRESSURE = os.environ.get("ISOBERG_PRESSURE")
README = os.environ.get("ISOBERG_README")
SCALES = os.environ.get("ISOBERG_SCALES")


def program_rows(*arguments):
    done = subprocess.run([PRESSURE, *arguments, "--json"], capture_output=True, text=True,
                          check=True)
    return json.loads(done.stdout)["rows"]


def test_scales_are_the_programs():
    listed = json.loads(subprocess.run([PRESSURE, "--list", "--json"], capture_output=True,
                                       text=True, check=True).stdout)["scales"]
    volume = [s for s in listed if s["kind"] == "volume"]
    assert isoberg.scales() == [s["name"] for s in volume]
    for entry in volume:
        scale = isoberg.scale(entry["name"].upper())
        assert scale.name == entry["name"]
        assert scale.citation == entry["citation"]
        assert scale.doi == entry["doi"]
        assert list(scale.temperature_range) == entry["temperature_range"]


@pytest.mark.parametrize("name", isoberg.scales())
def test_pressure_with_esd_is_the_programs_bit_for_bit(name):
    scale = isoberg.scale(name)
    low, high = scale.temperature_range
    temperature = min(1750.0, high) if high - low > 20.0 else 300.0
    volumes = [f * scale.model.v0 for f in (0.8, 0.9, 1.0)]
    rows = program_rows("--scale", name, "--volume", ",".join(repr(v) for v in volumes),
                        "--sigma-volume", "0.02", "--temperature", repr(temperature),
                        "--sigma-temperature", "25")
    for row in rows:
        whole = scale.pressure_with_esd(row["V"], sigma_volume=0.02, temperature=temperature,
                                        sigma_temperature=25.0, scale_uncertainty=True)
        assert whole == {key: row[key] for key in whole}
        measured = scale.pressure_with_esd(row["V"], sigma_volume=0.02, temperature=temperature,
                                           sigma_temperature=25.0)
        assert "esd_scale" not in measured
        assert measured["esd"] == np.hypot(row["esd_volume"], row["esd_temperature"])
        assert scale.pressure(row["V"], temperature=temperature) == row["P"]


@pytest.mark.parametrize("name", ["au-fei2007", "mgo-speziale2001", "pt-matsui2009",
                                  "nacl-b1-matsui2012", "ni-dewaele2008"])
def test_scale_model_is_the_scales_equation_of_state(name):
    scale = isoberg.scale(name)
    model = scale.model
    assert isinstance(model, isoberg.Model)
    temperature = 300.0 if name == "ni-dewaele2008" else 1500.0
    volume = 0.85 * model.v0
    pressure = scale.pressure(volume, temperature=temperature)
    assert model.volume(pressure, temperature) == pytest.approx(volume, rel=1e-13)
    assert scale.checked and scale.law


def test_an_isothermal_scale_refuses_another_temperature():
    nickel = isoberg.scale("ni-dewaele2008")
    assert nickel.pressure(40.0, temperature=300.0) > 0.0
    with pytest.raises(ValueError, match="isotherm of 295 to 305 K, not for 1500 K"):
        nickel.pressure(40.0, temperature=1500.0)
    with pytest.raises(ValueError, match="temperature"):
        nickel.pressure_with_esd([40.0, 41.0], temperature=[300.0, 800.0])


RUBY_SCALES = ["mao1986", "dewaele2004", "dewaele2008", "shen2020"]


@pytest.mark.parametrize("ruby_scale", RUBY_SCALES)
def test_ruby_is_the_programs_bit_for_bit(ruby_scale):
    for arguments, keywords in [
            ((), {}),
            (("--wavelength0", "694.3"), {"wavelength0": 694.3}),
            (("--temperature", "450"), {"temperature": 450.0})]:
        rows = program_rows("--ruby", "696,700.1,720", "--ruby-scale", ruby_scale, *arguments)
        for row in rows:
            assert isoberg.ruby_pressure(row["wavelength"], scale=ruby_scale, **keywords) == \
                row["P"]


def test_sm_borate_is_the_programs_bit_for_bit():
    for row in program_rows("--sm-borate", "686,690.2,700"):
        assert isoberg.sm_borate_pressure(row["wavelength"]) == row["P"]


def test_diamond_raman_is_the_programs_bit_for_bit():
    for arguments, keywords in [
            ((), {}),
            (("--wavenumber0", "1333.2"), {"wavenumber0": 1333.2}),
            ((), {"scale": "AKAHAMA2006"})]:
        rows = program_rows("--raman", "1333,1400,1617.25,1830", *arguments)
        assert [row["wavenumber"] for row in rows] == [1333.0, 1400.0, 1617.25, 1830.0]
        for row in rows:
            assert isoberg.diamond_raman_pressure(row["wavenumber"], **keywords) == row["P"]
        got = isoberg.diamond_raman_pressure(np.array([[1333.0, 1400.0], [1617.25, 1830.0]]),
                                             **keywords)
        assert got.shape == (2, 2)
        assert got.ravel().tolist() == [row["P"] for row in rows]


def test_diamond_raman_follows_akahama_and_kawamura():
    """P = K0 x [1 + (K'0 - 1) x / 2], x = (nu - nu0)/nu0, K0 = 547 GPa, K'0 = 3.75, written
    out here."""
    nu = np.array([1334.0, 1350.0, 1500.0, 1800.0])
    x = (nu - 1334.0) / 1334.0
    expected = 547.0 * x * (1.0 + 0.5 * (3.75 - 1.0) * x)
    np.testing.assert_allclose(isoberg.diamond_raman_pressure(nu), expected, rtol=1e-13,
                               atol=1e-13)
    assert isinstance(isoberg.diamond_raman_pressure(1400.0), float)


def scale_v0(name):
    """V0 of a scale as its file in model/scales/ states it."""
    path = pathlib.Path(SCALES) / f"{name}.json"
    return json.loads(path.read_text(encoding="utf-8"))["model"]["V0"]


@pytest.mark.skipif(SCALES is None, reason="needs ISOBERG_SCALES")
@pytest.mark.parametrize("name", isoberg.scales())
def test_scale_arrays_broadcast_to_the_programs_numbers_bit_for_bit(name):
    scale = isoberg.scale(name)
    volumes = scale_v0(name) * np.array([0.95, 0.85, 0.75])
    # Within the scale's temperatures: an isothermal one holds at no others.
    temperatures = np.clip(np.array([[300.0], [1500.0], [2500.0]]), *scale.temperature_range)
    sigma_volumes = np.array([[0.01], [0.02], [0.03]])
    pressures = scale.pressure(volumes, temperatures)
    esd = scale.pressure_with_esd(volumes, sigma_volume=sigma_volumes,
                                  temperature=temperatures, sigma_temperature=25.0,
                                  scale_uncertainty=True)
    assert pressures.shape == (3, 3) and pressures.dtype == np.float64
    assert sorted(esd) == ["P", "esd", "esd_scale", "esd_temperature", "esd_volume"]
    listed = ",".join(repr(float(v)) for v in volumes)
    for i, temperature in enumerate(temperatures[:, 0]):
        rows = program_rows("--scale", name, "--volume", listed,
                            "--temperature", repr(float(temperature)))
        assert pressures[i].tolist() == [row["P"] for row in rows]
        rows = program_rows("--scale", name, "--volume", listed,
                            "--sigma-volume", repr(float(sigma_volumes[i, 0])),
                            "--temperature", repr(float(temperature)),
                            "--sigma-temperature", "25")
        for key, column in esd.items():
            assert column.shape == (3, 3)
            assert column[i].tolist() == [row[key] for row in rows]
    # Numbers in, numbers out: a float, not a 0-d array.
    assert isinstance(scale.pressure(float(volumes[0]), float(temperatures[1, 0])), float)
    assert isinstance(scale.pressure_with_esd(float(volumes[0]))["esd"], float)


def test_optical_arrays_are_the_programs_bit_for_bit():
    wavelengths = np.array([696.0, 700.1, 720.0])
    for ruby_scale in RUBY_SCALES:
        got = isoberg.ruby_pressure(wavelengths, scale=ruby_scale)
        rows = program_rows("--ruby", "696,700.1,720", "--ruby-scale", ruby_scale)
        assert got.tolist() == [row["P"] for row in rows]
        hot = isoberg.ruby_pressure(wavelengths, scale=ruby_scale,
                                    temperature=np.array([[350.0], [450.0]]))
        assert hot.shape == (2, 3)
        for i, temperature in enumerate(["350", "450"]):
            rows = program_rows("--ruby", "696,700.1,720", "--ruby-scale", ruby_scale,
                                "--temperature", temperature)
            assert hot[i].tolist() == [row["P"] for row in rows]
    borate = isoberg.sm_borate_pressure([[686.0, 690.2, 700.0]])
    assert borate.shape == (1, 3)
    assert borate[0].tolist() == [row["P"] for row in program_rows("--sm-borate", "686,690.2,700")]


@pytest.mark.parametrize("call, message", [
    (lambda: isoberg.scale("au-fie2007"), "nearest: au-fei2007"),
    (lambda: isoberg.scale("au-fei2007").pressure(-1.0), "volume"),
    (lambda: isoberg.scale("au-fei2007").pressure_with_esd(60.0, sigma_volume=-0.1),
     "sigma_volume"),
    (lambda: isoberg.ruby_pressure(700.0, scale="datchi1997"), "unknown ruby scale"),
    (lambda: isoberg.ruby_pressure(690.0), "below the ambient line"),
    (lambda: isoberg.sm_borate_pressure(680.0), "below the ambient line"),
    (lambda: isoberg.scale("au-fei2007").pressure([60.0, -1.0]), "volume.*not -1"),
    (lambda: isoberg.scale("au-fei2007").pressure(60.0, [300.0, 0.0]), "temperature.*not 0"),
    (lambda: isoberg.scale("au-fei2007").pressure([60.0, 61.0], [300.0, 400.0, 500.0]),
     "broadcast"),
    (lambda: isoberg.scale("au-fei2007").pressure_with_esd([60.0], sigma_volume=[0.1, -0.1]),
     "sigma_volume.*not -0.1"),
    (lambda: isoberg.ruby_pressure([700.0, 690.0]), "690 nm lies below the ambient line"),
    (lambda: isoberg.ruby_pressure(700.0, temperature=[300.0, float("nan")]), "temperature"),
    (lambda: isoberg.ruby_pressure(700.0, scale="akahama2006"),
     r'^scale: unknown ruby scale "akahama2006" \(use mao1986, dewaele2004, dewaele2008 or '
     r'shen2020\)$'),
    (lambda: isoberg.diamond_raman_pressure(1400.0, scale="shen2020"),
     r'^scale: unknown diamond Raman scale "shen2020" \(use akahama2006\)$'),
    (lambda: isoberg.diamond_raman_pressure(1400.0, scale="akahama2060"),
     r'"akahama2060"'),
    (lambda: isoberg.diamond_raman_pressure([1400.0, 1331.0]),
     r"^wavenumber: 1331 cm-1 lies below the ambient line 1334 cm-1 by more than the 2 cm-1 a "
     r"reading may scatter$"),
    (lambda: isoberg.diamond_raman_pressure(1400.0, wavenumber0=1405.0), "below the ambient"),
    (lambda: isoberg.diamond_raman_pressure(1400.0, wavenumber0=0.0), "wavenumber0"),
    (lambda: isoberg.diamond_raman_pressure(-1.0), "wavenumber"),
])
def test_refusals(call, message):
    with pytest.raises(ValueError, match=message) as raised:
        call()
    assert "\n" not in str(raised.value)


def test_diamond_raman_refusal_is_the_programs():
    """The program and Python refuse a reading below the ambient edge with the same words."""
    done = subprocess.run([PRESSURE, "--raman", "1331"], capture_output=True, text=True,
                          check=False)
    assert done.returncode == 2 and done.stdout == ""
    with pytest.raises(ValueError) as raised:
        isoberg.diamond_raman_pressure(1331.0)
    assert done.stderr == "isoberg-pressure: --raman: " + \
        str(raised.value).removeprefix("wavenumber: ") + "\n"


@pytest.mark.skipif(README is None, reason="needs ISOBERG_README")
def test_readme_gauge_example_runs():
    text = open(README, encoding="utf-8").read()
    blocks = re.findall(r"```python\n(.*?)```", text, flags=re.S)
    examples = [b for b in blocks if "isoberg.scale(" in b and ">>>" in b]
    assert examples, "the README has a Python example of the gauges"
    test = doctest.DocTestParser().get_doctest(examples[0], {}, "README", README, 0)
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS | doctest.NORMALIZE_WHITESPACE)
    runner.run(test)
    assert runner.failures == 0

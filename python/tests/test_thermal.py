"""Tests of the isoberg module over temperature: the numbers of isoberg-table's table over
temperature, bit for bit, the model file with its thermal part, and the refusals."""

import doctest
import json
import os
import re
import subprocess

import numpy as np
import pytest

import isoberg

TABLE = os.environ.get("ISOBERG_TABLE")
README = os.environ.get("ISOBERG_README")
FIT = os.environ.get("ISOBERG_FIT")
MGO_PVT = os.environ.get("ISOBERG_MGO_PVT_DATA")

# Periclase with the Mie-Grueneisen-Debye thermal pressure (Speziale et al. 2001), a cell of
# Z = 4 MgO, as isoberg-table options and as Model arguments; then one model of each other kind.
MODELS = [
    (["--eos", "bm", "--order", "3", "--v0", "74.698", "--k0", "160.2", "--kp0", "3.99",
      "--tref", "300", "--thermal", "mgd", "--theta0", "773", "--gamma0", "1.524", "--q0",
      "1.65", "--natoms", "2", "--z", "4", "--volume-unit", "A3"],
     dict(eos="bm", order=3, v0=74.698, k0=160.2, kp0=3.99, tref=300, thermal="mgd",
          theta0=773, gamma0=1.524, q0=1.65, natoms=2, z=4, volume_unit="A3")),
    (["--eos", "v", "--v0", "11.248", "--k0", "160.2", "--kp0", "3.99", "--tref", "300",
      "--thermal", "mgd", "--theta0", "773", "--gamma0", "1.524", "--q0", "1.65", "--natoms",
      "2", "--volume-unit", "cm3/mol"],
     dict(eos="v", v0=11.248, k0=160.2, kp0=3.99, tref=300, thermal="mgd", theta0=773,
          gamma0=1.524, q0=1.65, natoms=2, volume_unit="cm3/mol")),
    (["--v0", "11.24", "--k0", "160", "--kp0", "4.5", "--thermal", "calculator", "--alpha0",
      "3", "--alpha1", "1", "--dkdt", "-0.02"],
     dict(v0=11.24, k0=160, kp0=4.5, thermal="calculator", alpha0=3, alpha1=1, dkdt=-0.02)),
    (["--eos", "ns", "--v0", "11.24", "--k0", "160", "--kp0", "4", "--tref", "300", "--thermal",
      "fei", "--a0", "2.6e-5", "--a1", "1e-8", "--a2", "-0.3", "--dkdt", "-0.018"],
     dict(eos="ns", v0=11.24, k0=160, kp0=4, tref=300, thermal="fei", a0=2.6e-5, a1=1e-8,
          a2=-0.3, dkdt=-0.018)),
    (["--v0", "11.24", "--k0", "160", "--kp0", "4", "--tref", "298", "--thermal", "hp98",
      "--a0", "4e-5"],
     dict(v0=11.24, k0=160, kp0=4, tref=298, thermal="hp98", a0=4e-5)),
    (["--v0", "11.24", "--k0", "160", "--kp0", "4", "--tref", "298", "--thermal", "hp",
      "--alpha0hp", "3.11e-5", "--thetae", "539"],
     dict(v0=11.24, k0=160, kp0=4, tref=298, thermal="hp", alpha0hp=3.11e-5, thetae=539)),
    (["--eos", "v", "--v0", "11.24", "--k0", "160", "--kp0", "4", "--tref", "300", "--thermal",
      "linear", "--alphakt", "0.00702", "--dkdtv", "-0.001"],
     dict(eos="v", v0=11.24, k0=160, kp0=4, tref=300, thermal="linear", alphakt=0.00702,
          dkdtv=-0.001)),
    (["--eos", "v", "--v0", "74.698", "--k0", "160.6", "--kp0", "4.37", "--tref", "300",
      "--thermal", "tange", "--theta0", "760", "--gamma0", "1.44", "--atange", "0.3",
      "--btange", "3.5", "--natoms", "2", "--z", "4", "--volume-unit", "A3"],
     dict(eos="v", v0=74.698, k0=160.6, kp0=4.37, tref=300, thermal="tange", theta0=760,
          gamma0=1.44, atange=0.3, btange=3.5, natoms=2, z=4, volume_unit="A3")),
]
IDS = ["mgd-cell", "mgd-molar", "calculator", "fei", "hp98", "hp", "linear", "tange"]
TEMPERATURES = [300.0, 1000.0, 2150.5]


def table_json(options, input_option, values, temperatures):
    done = subprocess.run(
        [TABLE, *options, input_option, ",".join(repr(v) for v in values), "--temperature",
         ",".join(repr(t) for t in temperatures), "--format", "json"],
        capture_output=True, text=True, check=True)
    return json.loads(done.stdout)


def same_doubles(actual, expected):
    """Every element the same double, NaN where the other is NaN."""
    actual = np.asarray(actual, dtype=float)
    expected = np.asarray(expected, dtype=float)
    assert actual.shape == expected.shape
    both_nan = np.isnan(actual) & np.isnan(expected)
    assert np.all(both_nan | (actual == expected)), (actual, expected)


def column(rows, key):
    return [np.nan if row[key] is None else row[key] for row in rows]


@pytest.mark.skipif(TABLE is None, reason="needs ISOBERG_TABLE")
@pytest.mark.parametrize("options,kwargs", MODELS, ids=IDS)
@pytest.mark.parametrize("kind,values", [
    ("pressure", [0.0, 7.5, 50.0, 140.0]),
    ("volume", [0.8, 0.95, 1.0, 1.02]),
    ("ratio", [0.7, 0.9, 1.0]),
])
def test_state_is_the_table_over_temperature(options, kwargs, kind, values):
    model = isoberg.Model(**kwargs)
    if kind == "volume":
        values = [model.v0 * v for v in values]
    document = table_json(options, "--" + kind, values, TEMPERATURES)
    rows = document["rows"]
    # The table goes through every temperature at one input before the next: in NumPy, the
    # inputs as a column against the temperatures as a row.
    state = model.state(**{kind: np.array(values)[:, None]}, temperature=TEMPERATURES)
    assert len(rows) == len(values) * len(TEMPERATURES)
    assert set(state) == {"ratio" if key == "V/V0" else "Kp" if key == "K'" else key
                          for key in rows[0]}
    for key, ours in state.items():
        theirs = {"ratio": "V/V0", "Kp": "K'"}.get(key, key)
        same_doubles(ours.ravel(), column(rows, theirs))
    # The single quantities are the same engine numbers.
    T = np.array([row["T"] for row in rows])
    V = np.array(column(rows, "V"))
    same_doubles(model.bulk_modulus(V, T), column(rows, "K"))
    same_doubles(model.bulk_modulus_derivative(V, T), column(rows, "K'"))
    same_doubles(model.thermal_expansion(V, T), column(rows, "alpha"))
    if kind == "pressure":
        same_doubles(model.volume(np.array(values)[:, None], TEMPERATURES).ravel(), V)
    if kind == "volume":
        same_doubles(model.pressure(np.array(values)[:, None], TEMPERATURES).ravel(),
                     column(rows, "P"))


@pytest.mark.skipif(FIT is None or MGO_PVT is None or TABLE is None,
                    reason="needs the built isoberg-fit and isoberg-table")
def test_a_fit_over_temperature_loads_with_its_thermal_model(tmp_path):
    done = subprocess.run([FIT, MGO_PVT, "--thermal", "mgd", "--natoms", "2", "--z", "4",
                           "--volume-unit", "A3", "--fix", "theta0=773", "--format", "json"],
                          capture_output=True, text=True, check=True)
    report = json.loads(done.stdout)
    model = isoberg.Model.from_json(done.stdout)
    assert model.thermal == "mgd"
    assert model.thermal_parameters["gamma0"] == report["model"]["thermal"]["gamma0"]
    assert (model.natoms, model.z, model.volume_unit) == (2.0, 4.0, "A3")
    names, _ = model.covariance
    assert "gamma0" in names and "theta0" not in names
    path = tmp_path / "mgo.json"
    path.write_text(json.dumps(report["model"]), encoding="utf-8")
    document = table_json(["--model", str(path)], "--volume", [64.0, 70.0], [300.0, 2000.0])
    same_doubles(model.pressure([[64.0], [70.0]], [300.0, 2000.0]).ravel(),
                 column(document["rows"], "P"))


@pytest.mark.skipif(TABLE is None, reason="needs ISOBERG_TABLE")
@pytest.mark.parametrize("options,kwargs", MODELS, ids=IDS)
def test_json_is_the_model_file_of_the_table(options, kwargs):
    model = isoberg.Model(**kwargs)
    document = table_json(options, "--pressure", [10.0], [1200.0])
    from_table = isoberg.Model.from_json(json.dumps(document))
    assert from_table.thermal == model.thermal == kwargs["thermal"]
    assert from_table.thermal_parameters == model.thermal_parameters
    assert from_table.temperature == 1200.0
    again = isoberg.Model.from_json(model.to_json())
    assert repr(again) == repr(model)
    assert json.loads(again.to_json())["thermal"] == json.loads(model.to_json())["thermal"]
    same_doubles(from_table.volume(10.0), document["rows"][0]["V"])
    same_doubles(again.volume([10.0, 80.0], [[500.0], [1800.0]]),
                 model.volume([10.0, 80.0], [[500.0], [1800.0]]))


def test_isothermal_model_over_temperature_follows_the_calculators_rule():
    """An isothermal model given temperatures takes its alpha0, alpha1 and dK/dT, and gives the
    very volumes of the isothermal model at each temperature."""
    kwargs = dict(eos="vinet", v0=10, k0=100, kp0=5.5, alpha0=3.1, alpha1=0.7, dkdt=-0.02,
                  tref=300)
    model = isoberg.Model(**kwargs)
    pressures = np.array([0.0, 3.0, 40.0])
    for T in [300.0, 650.0, 900.0]:
        at_t = isoberg.Model(**kwargs, temperature=T)
        same_doubles(model.volume(pressures, T), at_t.volume(pressures))
    # Without temperatures the isothermal API is unchanged.
    same_doubles(model.volume(pressures), isoberg.Model(**kwargs).volume(pressures))
    assert model.thermal is None and model.thermal_parameters == {}
    assert model.thermal_expansion(10.0, 300.0) == pytest.approx(3.1e-5 + 0.7e-8 * 300, rel=1e-9)


def test_broadcasting_follows_numpy():
    model = isoberg.Model(**MODELS[0][1])
    assert isinstance(model.pressure(70.0, 1500.0), float)
    assert isinstance(model.pressure(70.0), float)
    assert model.pressure(70.0) == model.pressure(70.0, 300.0)
    grid = model.pressure(np.linspace(60, 75, 4)[:, None], [300, 1000, 2000])
    assert grid.shape == (4, 3)
    same_doubles(grid[2, 1], model.pressure(np.linspace(60, 75, 4)[2], 1000))
    assert model.volume([0, 10], 2000).shape == (2,)
    assert model.state(volume=70, temperature=[300, 400])["alpha"].shape == (2,)
    with pytest.raises(ValueError):
        model.pressure([70, 71, 72], [300, 400])


@pytest.mark.parametrize("kwargs,error,message", [
    (dict(thermal="mgd", theta0=773, gamma0=1.5, q0=1), ValueError,
     "volume_unit: the Mie-Grueneisen-Debye thermal pressure needs the model's units"),
    (dict(thermal="mgd", theta0=0, gamma0=1.5, q0=1, natoms=2, z=4, volume_unit="A3"),
     ValueError, "theta0: theta0 must be above 0, not 0"),
    (dict(thermal="mgd", theta0=773, gamma0=1.5, q0=1, natoms=0, z=4, volume_unit="A3"),
     ValueError, "natoms: must be above 0, not 0"),
    (dict(thermal="mgd", theta0=773, gamma0=1.5, q0=1, natoms=2, volume_unit="A3"),
     ValueError, "z: a volume per cell needs Z"),
    (dict(thermal="mgd", theta0=773, gamma0=1.5, q0=1, natoms=2, z=4,
          volume_unit="cm3/mol"), ValueError, "z: a molar volume (cm3/mol) takes no Z"),
    (dict(thermal="mgd", theta0=773, gamma0=1.5, q0=1, natoms=2, volume_unit="nm3"),
     ValueError, "volume_unit: 'nm3' is not one of A3, bohr3 or cm3/mol"),
    (dict(thermal="debye"), ValueError, "thermal: unknown thermal model 'debye'"),
    (dict(theta0=773), ValueError, "theta0: needs a model over temperature"),
    (dict(thermal="hp", alpha0hp=3e-5), ValueError, "thetae: thetaE is required by"),
    (dict(thermal="fei", a0=3e-5, theta0=700), ValueError, "theta0: theta0 is not a parameter"),
    (dict(thermal="hp", alpha0hp=3e-5, thetae=500, thetaE=500), TypeError,
     "unexpected keyword argument 'thetaE'"),
    (dict(thermal="linear", alphakt=0.007, temperature=-3), ValueError,
     "temperature: the temperature must be above 0 K, not -3"),
    (dict(thermal="hp", alpha0hp="3e-5", thetae=500), TypeError,
     "alpha0hp: expected a number, not '3e-5'"),
    (dict(thermal="hp", alpha0hp=3e-5, thetae=[500]), TypeError,
     "thetae: expected a number, not [500]"),
])
def test_bad_models_are_refused_naming_the_keyword(kwargs, error, message):
    with pytest.raises(error) as raised:
        isoberg.Model(**kwargs)
    assert message in str(raised.value)


def test_bad_calls_are_refused():
    model = isoberg.Model(**MODELS[0][1])
    for call, message in [
        (lambda: model.pressure(70, [300, 0]), "temperature: the temperature must be above 0 K"),
        (lambda: model.volume(10, 1000, solver="calculator"), "solver: volumes over temperature"),
        (lambda: model.state(strain=0.01), "strain: the state over temperature takes"),
        (lambda: model.strain(70.0), "strain: a thermal-pressure model has no isotherm"),
        (lambda: model.pressure(-1, 300), "volume: values must be above 0, not -1"),
    ]:
        with pytest.raises(ValueError) as raised:
            call()
        assert message in str(raised.value)


MGO_MODEL = os.path.join(os.path.dirname(__file__), "..", "..", "tests", "table", "data",
                         "mgo_pvt_mgd.json")


def test_volume_with_esd_is_the_tables_bit_for_bit():
    model = isoberg.Model.from_file(MGO_MODEL)
    pressures, temperatures = [0.0, 25.0, 50.0], [300.0, 1800.0]
    for sigma_p, sigma_t in [(0.0, 0.0), (0.4, 30.0)]:
        done = subprocess.run(
            [TABLE, "--model", MGO_MODEL, "--pressure", "0,25,50", "--temperature", "300,1800",
             "--esd", "--sigma-pressure", repr(sigma_p), "--sigma-temperature", repr(sigma_t),
             "--format", "json"], capture_output=True, text=True, check=True)
        rows = json.loads(done.stdout)["rows"]
        volumes, sigmas = model.volume(pressures, [[t] for t in temperatures], esd=True,
                                       sigma_pressure=sigma_p, sigma_temperature=sigma_t)
        assert volumes.shape == sigmas.shape == (2, 3)
        got = [(volumes[j, i], sigmas[j, i]) for i in range(3) for j in range(2)]
        assert got == [(row["V"], row["sigV"]) for row in rows]
    v, sigma = model.volume(50.0, 2000.0, esd=True)
    assert isinstance(v, float) and isinstance(sigma, float) and sigma > 0.0
    assert v == model.volume(50.0, 2000.0)


def test_volume_esd_refusals():
    fitted = isoberg.Model.from_file(MGO_MODEL)
    bare = isoberg.Model(**MODELS[0][1])
    for call, message in [
        (lambda: bare.volume(10.0, 1000.0, esd=True), "esd: needs a model with a covariance"),
        (lambda: fitted.volume(10.0, 1000.0, sigma_pressure=0.1), "goes with esd=True"),
        (lambda: fitted.volume(10.0, 1000.0, esd=True, sigma_temperature=-1.0),
         "sigma_temperature: must be a number not below 0"),
    ]:
        with pytest.raises(ValueError, match=message):
            call()


def readme_thermal_example():
    text = open(README, encoding="utf-8").read()
    blocks = re.findall(r"```python\n(.*?)```", text, flags=re.S)
    examples = [b for b in blocks if "thermal=" in b and "isoberg.Model(" in b and ">>>" in b]
    assert examples, "the README has a Python example over temperature"
    return examples[0]


@pytest.mark.skipif(README is None, reason="needs ISOBERG_README")
def test_readme_thermal_example_runs_as_shown():
    parser = doctest.DocTestParser()
    test = parser.get_doctest(readme_thermal_example(), {}, "README", README, 0)
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS | doctest.NORMALIZE_WHITESPACE)
    runner.run(test)
    result = runner.summarize(verbose=False)
    assert result.attempted > 0 and result.failed == 0

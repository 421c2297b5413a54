"""Tests of the isoberg Python module: the engine's numbers, as isoberg-table gives them."""

import doctest
import math
import os
import re
import subprocess
import threading

import numpy as np
import pytest

import isoberg

TABLE = os.environ.get("ISOBERG_TABLE")
FIT = os.environ.get("ISOBERG_FIT")
MGO = os.environ.get("ISOBERG_MGO_DATA")
README = os.environ.get("ISOBERG_README")
COLUMNS = ["P", "V", "ratio", "f", "F", "K", "Kp"]

# Models as isoberg-table options and as Model arguments.
MODELS = [
    (["--eos", "bm", "--order", "3", "--v0", "10", "--k0", "100", "--kp0", "4"],
     dict(eos="bm", order=3, v0=10, k0=100, kp0=4)),
    (["--eos", "birch-murnaghan", "--order", "4", "--v0", "74.7", "--k0", "160", "--kp0", "4.2",
      "--kpp0", "-0.03"],
     dict(eos="birch-murnaghan", order=4, v0=74.7, k0=160, kp0=4.2, kpp0=-0.03)),
    (["--eos", "v", "--order", "2", "--v0", "11.2", "--k0", "250"],
     dict(eos="V", order=2, v0=11.2, k0=250)),
    (["--eos", "vinet", "--v0", "10", "--k0", "100", "--kp0", "5.5", "--temperature", "900",
      "--alpha0", "3.1", "--alpha1", "0.7", "--dkdt", "-0.02", "--tref", "300"],
     dict(eos="vinet", v0=10, k0=100, kp0=5.5, temperature=900, alpha0=3.1, alpha1=0.7,
          dkdt=-0.02, tref=300)),
    (["--eos", "ns", "--order", "3", "--v0", "20", "--k0", "80", "--kp0", "3.5"],
     dict(eos="ns", order=3, v0=20, k0=80, kp0=3.5)),
    (["--eos", "murnaghan", "--v0", "10", "--k0", "100", "--kp0", "4"],
     dict(eos="m", v0=10, k0=100, kp0=4)),
]

INPUTS = {
    "pressure": [-15.0, -1e-9, 0.0, 1e-9, 0.5, 10.0, 100.0, 333.3, 1e4, 7e6],
    "volume": [0.5, 6.0, 8.0, 9.99, 10.0, 10.01, 12.5],
    "ratio": [0.3, 0.75, 1.0, 1.2],
    "strain": [-0.02, 0.0, 0.05, 0.3],
    "normalised_pressure": [90.0, 100.0, 130.0],
}
OPTION = {"pressure": "--pressure", "volume": "--volume", "ratio": "--ratio",
          "strain": "--strain", "normalised_pressure": "--normalised-pressure"}


def table_supports_solver():
    help_text = subprocess.run([TABLE, "--help"], capture_output=True, text=True).stdout
    return "--solver" in help_text


def run_table(options, kind, values, solver=None):
    args = [TABLE, *options, OPTION[kind], ",".join(repr(v) for v in values), "--format", "csv"]
    if solver is not None:
        args += ["--solver", solver]
    done = subprocess.run(args, capture_output=True, text=True, check=True)
    lines = [line for line in done.stdout.splitlines() if line and not line.startswith("#")]
    assert lines[0] == "P,V,V/V0,f,F,K,K'"
    return np.array([[float(x) for x in line.split(",")] for line in lines[1:]])


def assert_identical(a, b):
    """Equal bit for bit, NaN matching NaN."""
    a = np.asarray(a, dtype=np.float64)
    b = np.asarray(b, dtype=np.float64)
    assert a.shape == b.shape
    both_nan = np.isnan(a) & np.isnan(b)
    a_bits = np.where(both_nan, 0.0, a).view(np.int64)
    b_bits = np.where(both_nan, 0.0, b).view(np.int64)
    assert np.array_equal(a_bits, b_bits), (a, b)


PARAMETERS = ["v0", "k0", "kp0", "kpp0", "tref", "alpha0", "alpha1", "dkdt", "temperature"]


@pytest.mark.skipif(TABLE is None, reason="needs ISOBERG_TABLE, the built isoberg-table")
class TestModelFiles:
    """A model file written by any program reads back in every other to the same doubles."""

    @pytest.mark.parametrize("options,arguments", MODELS)
    def test_table_json_reads_back_as_the_same_model(self, options, arguments):
        done = subprocess.run([TABLE, *options, "--pressure", "1", "--format", "json"],
                              capture_output=True, text=True, check=True)
        m = isoberg.Model.from_json(done.stdout)
        given = isoberg.Model(**arguments)
        assert (m.eos, m.order, m.implied) == (given.eos, given.order, given.implied)
        for name in PARAMETERS:
            assert getattr(m, name) == getattr(given, name), name

    @pytest.mark.parametrize("options,arguments", MODELS)
    def test_to_json_gives_isoberg_table_the_same_numbers(self, options, arguments, tmp_path):
        path = tmp_path / "model.json"
        path.write_text(isoberg.Model(**arguments).to_json(), encoding="utf-8")
        assert_identical(run_table(["--model", str(path)], "volume", INPUTS["volume"]),
                         run_table(options, "volume", INPUTS["volume"]))
        again = isoberg.Model.from_file(path)
        assert again.to_json() == isoberg.Model(**arguments).to_json()

    @pytest.mark.skipif(FIT is None or MGO is None, reason="needs the built isoberg-fit")
    def test_a_fit_loads_with_its_covariance(self, tmp_path):
        done = subprocess.run([FIT, MGO, "--format", "json"], capture_output=True, text=True,
                              check=True)
        import json
        report = json.loads(done.stdout)
        m = isoberg.Model.from_json(done.stdout)
        assert (m.v0, m.k0, m.kp0) == (report["model"]["V0"], report["model"]["K0"],
                                       report["model"]["Kp0"])
        names, matrix = m.covariance
        assert names == ("v0", "k0", "kp0")
        assert np.array_equal(matrix, np.array(report["model"]["covariance"]["matrix"]))
        path = tmp_path / "fit.json"
        path.write_text(m.to_json(), encoding="utf-8")
        done = subprocess.run([TABLE, "--model", str(path), "--volume", "70", "--esd",
                               "--format", "csv"], capture_output=True, text=True, check=True)
        assert "sigP" in done.stdout

    @pytest.mark.parametrize("text,message", [
        ("{", r"^not JSON \(line 1\)$"),
        ('{"eos": "bm", "V0": 10, "K0": 100}', r'^"Kp0" is missing$'),
        ('{"version": 9, "eos": "bm", "V0": 10, "K0": 100, "Kp0": 4}',
         r'^"version": 9 is newer than this program reads \(1\)$'),
    ])
    def test_bad_files_are_refused_with_the_reason(self, text, message):
        with pytest.raises(ValueError, match=message):
            isoberg.Model.from_json(text)


@pytest.mark.skipif(TABLE is None, reason="needs ISOBERG_TABLE, the built isoberg-table")
class TestAgreementWithIsobergTable:
    @pytest.mark.parametrize("options,arguments", MODELS)
    @pytest.mark.parametrize("kind", list(INPUTS))
    def test_state_is_the_table_bit_for_bit(self, options, arguments, kind):
        m = isoberg.Model(**arguments)
        if kind in ("strain", "normalised_pressure") and m.eos == "murnaghan":
            pytest.skip("murnaghan has no strain form")
        values = INPUTS[kind]
        table = run_table(options, kind, values)
        state = m.state(**{kind: values}, solver="calculator")
        for c, name in enumerate(COLUMNS):
            assert_identical(state[name], table[:, c])

    @pytest.mark.parametrize("options,arguments", MODELS)
    def test_single_quantities_are_the_table_columns(self, options, arguments):
        m = isoberg.Model(**arguments)
        V = INPUTS["volume"]
        table = run_table(options, "volume", V)
        assert_identical(m.pressure(V, exact=True), table[:, 0])
        assert_identical(m.bulk_modulus(V), table[:, 5])
        assert_identical(m.bulk_modulus_derivative(V), table[:, 6])
        if m.eos != "murnaghan":
            assert_identical(m.strain(V), table[:, 3])
            assert_identical(m.normalised_pressure(table[:, 3]), table[:, 4])
        P = INPUTS["pressure"]
        assert_identical(m.volume(P, solver="calculator"), run_table(options, "pressure", P)[:, 1])

    @pytest.mark.parametrize("options,arguments", MODELS)
    def test_precise_solver_is_the_table_bit_for_bit(self, options, arguments):
        if not table_supports_solver():
            pytest.skip("this isoberg-table has no --solver")
        m = isoberg.Model(**arguments)
        P = INPUTS["pressure"]
        table = run_table(options, "pressure", P, solver="precise")
        state = m.state(pressure=P, solver="precise")
        for c, name in enumerate(COLUMNS):
            assert_identical(state[name], table[:, c])
        assert_identical(m.volume(P), table[:, 1])


class TestModel:
    def test_defaults_are_isoberg_tables(self):
        m = isoberg.Model()
        assert (m.eos, m.order, m.v0, m.k0, m.kp0, m.tref) == ("birch-murnaghan", 3, 10, 100, 4, 298)
        assert (m.alpha0, m.alpha1, m.dkdt, m.temperature) == (0, 0, 0, 298)

    def test_names_without_regard_to_case(self):
        for name, full in [("BM", "birch-murnaghan"), ("Vinet", "vinet"), ("NS", "natural-strain"),
                           ("m", "murnaghan")]:
            assert isoberg.Model(name).eos == full
        assert isoberg.forms == ("murnaghan", "birch-murnaghan", "vinet", "natural-strain")

    def test_implied_parameters_are_applied_and_named(self):
        m = isoberg.Model("bm", order=2, v0=10, k0=100)
        assert m.implied == ("kp0", "kpp0")
        assert m.kp0 == 4.0
        # At 3rd order K''0 = -((K'0-4)(K'0-3) + 35/9)/K0.
        m3 = isoberg.Model("bm", order=3, k0=200, kp0=4)
        assert m3.implied == ("kpp0",)
        assert m3.kpp0 == pytest.approx(-(35 / 9) / 200, rel=1e-7)
        m4 = isoberg.Model("bm", order=4, kpp0=-0.05)
        assert m4.implied == () and m4.kpp0 == -0.05
        assert isoberg.Model("vinet", order=3).implied == ("kpp0",)

    def test_repr_rebuilds_the_model(self):
        for arguments in [a for _, a in MODELS]:
            m = isoberg.Model(**arguments)
            again = eval(repr(m), {"isoberg": isoberg})
            assert repr(again) == repr(m)
            for name in ["eos", "order", "v0", "k0", "kp0", "kpp0", "tref", "alpha0", "alpha1",
                         "dkdt", "temperature", "implied"]:
                assert getattr(again, name) == getattr(m, name)
        assert repr(isoberg.Model()) == \
            "isoberg.Model('birch-murnaghan', order=3, v0=10.0, k0=100.0, kp0=4.0)"

    def test_temperature_moves_v0_and_k0(self):
        hot = isoberg.Model(v0=10, k0=100, alpha0=3, dkdt=-0.02, temperature=1298)
        # V0(T) = V0 exp(alpha0 1e-5 (T - Tref)), K0(T) = K0 + dK/dT (T - Tref).
        assert hot.volume(0.0) == pytest.approx(10 * math.exp(3e-5 * 1000), rel=1e-15)
        assert hot.bulk_modulus(hot.volume(0.0)) == pytest.approx(80.0, rel=1e-6)

    def test_docstrings_everywhere(self):
        assert isoberg.__doc__ and isoberg.Model.__doc__
        for name in ["pressure", "volume", "bulk_modulus", "bulk_modulus_derivative", "strain",
                     "normalised_pressure", "state", "eos", "order", "v0", "k0", "kp0", "kpp0",
                     "tref", "alpha0", "alpha1", "dkdt", "temperature", "implied"]:
            assert getattr(isoberg.Model, name).__doc__, name

    def test_stub_names_the_interface(self):
        stub = os.path.join(os.path.dirname(isoberg.__file__), "__init__.pyi")
        text = open(stub, encoding="utf-8").read()
        public = [n for n in dir(isoberg.Model) if not n.startswith("_")]
        for name in public:
            assert re.search(rf"def {name}\b", text), name


class TestErrors:
    @pytest.mark.parametrize("arguments,message", [
        (dict(eos="bmx"), r"^eos: unknown EoS \"bmx\" \(use murnaghan, birch-murnaghan, vinet, "
                          r"natural-strain or m, bm, v, ns\)$"),
        (dict(eos="bm", order=5), r"^order: 5 is not 2, 3 or 4$"),
        (dict(eos="bm", order=3.0), r"^order: 3.0 is not 2, 3 or 4$"),
        (dict(eos="bm", order=True), r"^order: True is not 2, 3 or 4$"),
        (dict(eos="vinet", order=4), r"^order: vinet has no order 4 \(2nd or 3rd order only\)$"),
        (dict(eos="m", order=2), r"^order: murnaghan has no order 2 \(3rd order only\)$"),
        (dict(eos="bm", order=2, kp0=4), r"^kp0: K'0 is implied at order 2 of birch-murnaghan; "
                                         r"leave it out$"),
        (dict(eos="vinet", order=3, kpp0=0.1), r"^kpp0: K''0 is implied at order 3 of vinet"),
        (dict(eos="ns", order=4), r"^kpp0: K''0 is required at order 4 of natural-strain$"),
        (dict(v0=0), r"^v0: V0 must be above 0, not 0$"),
        (dict(v0=-1.5), r"^v0: V0 must be above 0, not -1.5$"),
        (dict(k0=-3), r"^k0: K0 must be above 0, not -3$"),
        (dict(kp0=0), r"^kp0: K'0 must not be 0$"),
        (dict(v0=float("nan")), r"^v0: V0 must be a finite number, not nan$"),
        (dict(k0=float("inf")), r"^k0: K0 must be a finite number, not inf$"),
        (dict(temperature=float("nan")), r"^temperature: T must be a finite number, not nan$"),
        (dict(alpha0=1e9, temperature=1000), r"^temperature: V0 at T = 1000 is inf, not a volume"),
        (dict(dkdt=-1, temperature=500), r"^temperature: K0 at T = 500 is -102, not above 0$"),
    ])
    def test_model_refusals(self, arguments, message):
        with pytest.raises(ValueError, match=message):
            isoberg.Model(**arguments)

    def test_positional_parameters_are_refused(self):
        with pytest.raises(TypeError):
            isoberg.Model("bm", 3, 10)

    @pytest.mark.parametrize("call,message", [
        (lambda m: m.pressure(0.0), r"^volume: values must be above 0, not 0$"),
        (lambda m: m.pressure([8.0, -1.0]), r"^volume: values must be above 0, not -1$"),
        (lambda m: m.pressure(np.full(100000, 8.0).tolist() + [float("nan")]),
         r"^volume: values must be finite numbers, not nan$"),
        (lambda m: m.pressure(float("inf"), exact=True), r"^volume: values must be finite"),
        (lambda m: m.bulk_modulus(-2.0), r"^volume: values must be above 0"),
        (lambda m: m.bulk_modulus_derivative([0.0]), r"^volume: values must be above 0"),
        (lambda m: m.strain(0.0), r"^volume: values must be above 0"),
        (lambda m: m.volume(float("nan")), r"^pressure: values must be finite numbers, not nan$"),
        (lambda m: m.volume([1.0, float("-inf")]), r"^pressure: values must be finite numbers"),
        (lambda m: m.volume(1.0, solver="fast"),
         r"^solver: unknown solver 'fast' \(use calculator or precise\)$"),
        (lambda m: m.normalised_pressure(float("nan")), r"^strain: values must be finite"),
        (lambda m: m.state(), r"^no input: give one of pressure, volume, ratio, strain or "
                              r"normalised_pressure$"),
        (lambda m: m.state(pressure=1.0, volume=2.0),
         r"^volume: only one input may be given, and pressure is given too$"),
        (lambda m: m.state(ratio=0.0), r"^ratio: values must be above 0, not 0$"),
        (lambda m: m.state(volume=[[1.0], [-1.0]]), r"^volume: values must be above 0, not -1$"),
        (lambda m: m.state(strain=float("inf")), r"^strain: values must be finite"),
        (lambda m: m.state(pressure=1.0, solver="Precise"), r"^solver: unknown solver"),
    ])
    def test_input_refusals(self, call, message):
        with pytest.raises(ValueError, match=message):
            call(isoberg.Model())

    @pytest.mark.parametrize("call", [
        lambda m: m.strain(8.0),
        lambda m: m.normalised_pressure(0.1),
        lambda m: m.state(strain=0.1),
        lambda m: m.state(normalised_pressure=100.0),
    ])
    def test_murnaghan_has_no_strain_form(self, call):
        with pytest.raises(ValueError, match=r"^(strain|normalised_pressure): murnaghan has no "
                                             r"strain form$"):
            call(isoberg.Model("murnaghan"))

    def test_non_numbers_are_type_errors(self):
        m = isoberg.Model()
        with pytest.raises(TypeError):
            m.pressure("eight")
        with pytest.raises(TypeError):
            isoberg.Model(v0="10")


METHODS = [
    ("pressure", [3.0, 8.0, 12.0]),
    ("volume", [-10.0, 0.0, 50.0, 1e9]),
    ("bulk_modulus", [3.0, 8.0, 12.0]),
    ("bulk_modulus_derivative", [3.0, 8.0, 12.0]),
    ("strain", [3.0, 8.0, 12.0]),
    ("normalised_pressure", [-0.01, 0.0, 0.2]),
]


class TestShapes:
    @pytest.mark.parametrize("method,values", METHODS)
    def test_scalar_in_scalar_out_and_the_same_number_as_in_an_array(self, method, values):
        m = isoberg.Model("vinet", kp0=5)
        fn = getattr(m, method)
        array = fn(values)
        assert isinstance(array, np.ndarray) and array.dtype == np.float64
        for i, x in enumerate(values):
            for scalar in (x, np.float64(x), np.float32(x) if np.float32(x) == x else x,
                           np.array(x)):
                y = fn(scalar)
                assert type(y) is float
                assert_identical(y, array[i])

    @pytest.mark.parametrize("method,values", METHODS)
    def test_any_shape_keeps_its_shape(self, method, values):
        m = isoberg.Model("ns", kp0=4.5)
        fn = getattr(m, method)
        flat = fn(np.array(values * 4))
        grid = np.array(values * 4).reshape(2, 2, len(values))
        assert_identical(fn(grid), flat.reshape(grid.shape))
        assert_identical(fn(tuple(values)), fn(values))
        # Non-contiguous and integer input is read as float64.
        strided = np.array(values * 2)[::2]
        assert_identical(fn(strided), fn(np.ascontiguousarray(strided)))
        assert fn(np.empty((0, 3))).shape == (0, 3)
        assert fn([5, 8]).dtype == np.float64

    def test_state_gives_a_dict_of_the_input_shape(self):
        m = isoberg.Model()
        P = np.linspace(0, 200, 12).reshape(3, 4)
        state = m.state(pressure=P)
        assert list(state) == COLUMNS
        for name in COLUMNS:
            assert state[name].shape == (3, 4) and state[name].dtype == np.float64
        one = m.state(pressure=P[1, 2])
        assert all(type(one[name]) is float for name in COLUMNS)
        for name in COLUMNS:
            assert_identical(one[name], state[name][1, 2])
        assert_identical(state["V"], m.volume(P))

    def test_long_arrays_split_over_threads_give_the_same_numbers(self):
        m = isoberg.Model("bm", order=4, kpp0=-0.04)
        V = np.linspace(5, 14, 200003)
        fast = m.pressure(V)
        for i in [0, 1, 99999, 100001, 200002]:
            assert_identical(fast[i], m.pressure(V[i]))
        P = np.linspace(-10, 500, 5001)
        solved = m.volume(P)
        assert_identical(solved[::500], [m.volume(p) for p in P[::500]])

    def test_other_threads_run_while_a_loop_runs(self):
        # The loops release the GIL: a Python thread keeps running beside a long solve.
        m = isoberg.Model()
        P = np.linspace(1, 1000, 200000)
        ticks = []
        stop = threading.Event()

        def count():
            while not stop.is_set():
                ticks.append(1)

        t = threading.Thread(target=count)
        t.start()
        try:
            m.volume(P)
        finally:
            stop.set()
            t.join()
        assert len(ticks) > 0


class TestNumbers:
    def test_array_pressure_is_within_a_few_ulps_of_the_terms(self):
        # The vector path against the engine's own, relative to 1.5 K0 x^(7/3) (the largest
        # term of the Birch-Murnaghan pressure); the bound itself is tested in C++.
        m = isoberg.Model("bm", order=3, v0=10, k0=100, kp0=4)
        V = np.linspace(2, 30, 100001)
        x = 10 / V
        scale = 1.5 * 100 * (x ** (7 / 3) + x ** (5 / 3)) * (1 + np.abs(np.log(x)))
        assert np.all(np.abs(m.pressure(V) - m.pressure(V, exact=True)) <= 8 * 2.0**-52 * scale)

    @pytest.mark.parametrize("arguments", [a for _, a in MODELS])
    def test_precise_volume_is_a_root_of_the_pressure(self, arguments):
        m = isoberg.Model(**arguments)
        P = np.array([-5.0, 1e-9, 1.0, 50.0, 400.0])
        V = m.volume(P)
        for p, v in zip(P, V):
            below = m.pressure(np.nextafter(np.nextafter(v, 0), 0), exact=True) - p
            above = m.pressure(np.nextafter(np.nextafter(v, np.inf), np.inf), exact=True) - p
            assert below >= 0 >= above, (p, v, below, above)

    def test_no_volume_is_nan(self):
        m = isoberg.Model()
        assert math.isnan(m.volume(-1000.0))
        assert math.isnan(m.volume(-1000.0, solver="calculator"))
        state = m.state(pressure=[-1000.0, 10.0])
        assert all(math.isnan(state[n][0]) for n in COLUMNS[1:])
        assert not any(math.isnan(state[n][1]) for n in COLUMNS)

    def test_precise_reaches_beyond_the_calculator(self):
        m = isoberg.Model("bm", order=3, v0=10, k0=100, kp0=4)
        assert math.isnan(m.volume(7e6, solver="calculator"))
        assert m.pressure(m.volume(7e6), exact=True) == pytest.approx(7e6, rel=1e-14)


def readme_example():
    text = open(README, encoding="utf-8").read()
    blocks = re.findall(r"```python\n(.*?)```", text, flags=re.S)
    examples = [b for b in blocks if ">>> import isoberg" in b]
    assert examples, "the README has a Python example"
    return examples[0]


@pytest.mark.skipif(README is None, reason="needs ISOBERG_README")
def test_readme_example_runs_as_shown():
    parser = doctest.DocTestParser()
    test = parser.get_doctest(readme_example(), {}, "README", README, 0)
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS | doctest.NORMALIZE_WHITESPACE)
    runner.run(test)
    result = runner.summarize(verbose=False)
    assert result.attempted > 0 and result.failed == 0


def test_module_docstring_example_runs():
    result = doctest.testmod(isoberg, optionflags=doctest.ELLIPSIS)
    assert result.attempted > 0 and result.failed == 0

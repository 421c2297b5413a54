"""Tests of the isoberg Python module: the engine's numbers, as isoberg-table gives them."""

import ast
import doctest
import math
import os
import re
import subprocess
import threading
import time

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
        table = run_table(options, kind, values, solver="calculator")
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
        assert_identical(m.volume(P, solver="calculator"),
                         run_table(options, "pressure", P, solver="calculator")[:, 1])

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

    @pytest.mark.parametrize("options,arguments", MODELS)
    def test_the_default_solver_is_the_tables(self, options, arguments):
        m = isoberg.Model(**arguments)
        P = INPUTS["pressure"]
        table = run_table(options, "pressure", P)
        state = m.state(pressure=P)
        for c, name in enumerate(COLUMNS):
            assert_identical(state[name], table[:, c])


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
        (dict(eos="bm", order=np.True_), r"^order: True is not 2, 3 or 4$"),
        (dict(eos="bm", order=2**70), r"^order: 1180591620717411303424 is not 2, 3 or 4$"),
        (dict(eos="bm", order=np.int64(5)), r"^order: 5 is not 2, 3 or 4$"),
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


# --- Fits ----------------------------------------------------------------------------------------

GPA_PER_EV_A3 = 1.602176634e-19 / 1e-30 / 1e9  # the elementary charge over 1 A^3, in GPa


def mgo_columns():
    """The MgO data file's columns as NumPy arrays, by the header's names."""
    with open(MGO, encoding="utf-8") as f:
        return np.genfromtxt([line for line in f if not line.startswith("#")], delimiter=",",
                             names=True)


def mgo_fit(**options):
    d = mgo_columns()
    return isoberg.fit(pressure=d["P"], volume=d["V"], sigma_pressure=d["sigP"],
                       sigma_volume=d["sigV"], temperature=d["T"], **options)


# isoberg-fit options and the same choices as arguments of isoberg.fit.
FIT_CHOICES = [
    ([], {}),
    (["--order", "4"], dict(order=4)),
    (["--eos", "vinet"], dict(eos="vinet")),
    (["--eos", "ns", "--order", "2"], dict(eos="ns", order=2)),
    (["--eos", "murnaghan"], dict(eos="m")),
    (["--fix", "kp0=4"], dict(fix={"kp0": 4})),
    (["--fix", "v0=74.7", "--start", "k0=150,kp0=4.5"],
     dict(fix={"v0": 74.7}, start={"k0": 150, "kp0": 4.5})),
    (["--start", "v0=75,k0=170"], dict(start={"V0": 75.0, "K0": 170})),
    (["--weights", "none"], dict(weights="none")),
    (["--esd", "unscaled"], dict(esd="unscaled")),
    (["--order", "4", "--fix", "kpp0=-0.02", "--esd", "unscaled"],
     dict(order=4, fix={"kpp0": -0.02}, esd="unscaled")),
]


def rising_volumes():
    """Volumes that rise with pressure: no solid is compressed so."""
    return dict(pressure=[0, 1, 2, 3, 5], volume=[10, 10.1, 10.2, 10.3, 10.5])


@pytest.mark.skipif(MGO is None, reason="needs ISOBERG_MGO_DATA")
class TestFit:
    @pytest.mark.skipif(FIT is None, reason="needs the built isoberg-fit")
    @pytest.mark.parametrize("options,arguments", FIT_CHOICES)
    def test_the_report_is_isoberg_fits_character_for_character(self, options, arguments):
        done = subprocess.run([FIT, MGO, *options, "--format", "json"], capture_output=True,
                              text=True, check=True)
        r = mgo_fit(**arguments)
        assert r.to_json() == done.stdout
        import json
        report = json.loads(done.stdout)
        for keyword, key in [("v0", "V0"), ("k0", "K0"), ("kp0", "Kp0"), ("kpp0", "Kpp0")]:
            assert r.values[keyword] == report["model"][key]
        assert r.parameters == [k.lower() for k in report["model"]["covariance"]["parameters"]]
        assert np.array_equal(r.covariance, np.array(report["model"]["covariance"]["matrix"]))
        assert (r.chi2, r.dof, r.n) == (report["fit"]["chi2"], report["fit"]["dof"], 19)
        assert_identical(r.residuals, [p["dP"] for p in report["points"]])
        assert_identical(r.weighted_residuals, [p["wres"] for p in report["points"]])

    def test_array_likes_give_the_same_fit(self):
        d = mgo_columns()

        class Column:
            """A column that converts itself, as a pandas Series does for np.asarray."""

            def __init__(self, values):
                self.values = values

            def __array__(self, dtype=None):
                return np.asarray(self.values, dtype=dtype)

        reference = mgo_fit().to_json()
        names = {"pressure": "P", "volume": "V", "sigma_pressure": "sigP", "sigma_volume": "sigV"}
        # Lists, tuples, an object with __array__, and a column of a wider array (not contiguous).
        for convert in [list, tuple, Column, lambda x: np.column_stack([x, 2 * x])[:, 0]]:
            r = isoberg.fit(**{arg: convert(d[name]) for arg, name in names.items()},
                            temperature=300)
            assert r.to_json() == reference

    def test_the_result_holds_together(self):
        r = mgo_fit()
        assert r.parameters == ["v0", "k0", "kp0"]
        assert r.covariance.shape == r.correlation.shape == (3, 3)
        assert np.array_equal(r.covariance, r.covariance.T)
        assert np.allclose(np.diag(r.correlation), 1.0, rtol=1e-14)
        for i, name in enumerate(r.parameters):
            assert r.esd[name] == pytest.approx(math.sqrt(r.covariance[i, i]), rel=1e-14)
        assert r.esd["kpp0"] == 0.0
        assert r.dof == r.n - 3 == 16
        assert r.chi2 == pytest.approx(np.sum(r.weighted_residuals ** 2), rel=1e-12)
        assert r.residuals.shape == (19,)
        assert r.weighting == "sigma" and r.warnings == []
        assert isinstance(r.model, isoberg.Model)
        assert (r.model.v0, r.model.k0, r.model.kp0, r.model.kpp0) == tuple(r.values.values())
        assert r.model.tref == 300 and r.model.implied == ("kpp0",)
        names, matrix = r.model.covariance
        assert list(names) == r.parameters and np.array_equal(matrix, r.covariance)
        # The dicts and arrays handed out are copies.
        r.values["v0"] = 0.0
        r.covariance[0, 0] = 0.0
        assert r.values["v0"] == r.model.v0 and r.covariance[0, 0] > 0

    def test_esds_scaled_by_the_residual_or_not(self):
        scaled, unscaled = mgo_fit(), mgo_fit(esd="unscaled")
        assert scaled.esd_scaled_by_residual and not unscaled.esd_scaled_by_residual
        assert "esd's scaled by the residual (chi2/dof)" in repr(scaled)
        assert "esd's unscaled" in repr(unscaled)
        assert np.allclose(scaled.covariance, unscaled.covariance * scaled.chi2 / scaled.dof,
                           rtol=1e-12, atol=0)

    def test_repr_is_a_short_report(self):
        text = repr(mgo_fit())
        assert text.splitlines() == [
            "isoberg.FitResult: Birch-Murnaghan, order 3, T 300",
            "weighted by each point's sigmas",
            "  v0    74.7441(86)",
            "  k0    163.9(35)",
            "  kp0   3.60(31)",
            "  kpp0  -0.0222508 (implied)",
            "n 19, refined 3, dof 16, chi2 11.8842, chi2/dof 0.742761",
            "esd's scaled by the residual (chi2/dof)",
        ]
        held = repr(mgo_fit(fix={"kp0": 4}, weights="none"))
        assert "  kp0   4 (fixed)" in held and "unweighted pressure residuals" in held

    def test_fix_holds_and_start_starts(self):
        held = mgo_fit(fix={"kp0": 4.0})
        assert held.values["kp0"] == 4.0 and held.esd["kp0"] == 0.0
        assert held.parameters == ["v0", "k0"] and held.covariance.shape == (2, 2)
        free = mgo_fit()
        assert held.values["k0"] != free.values["k0"]
        # Another start reaches the same minimum.
        started = mgo_fit(start={"v0": 76.0, "k0": 120.0, "kp0": 6.0})
        for name in ["v0", "k0", "kp0"]:
            assert started.values[name] == pytest.approx(free.values[name], rel=1e-7)

    def test_without_temperature_the_model_is_at_298(self):
        d = mgo_columns()
        r = isoberg.fit(pressure=d["P"], volume=d["V"], sigma_pressure=0.5)
        assert r.model.tref == 298 and r.weighting == "sigma"
        assert isoberg.fit(pressure=d["P"], volume=d["V"]).weighting == "none"

    def test_an_unusual_kp0_stands_with_a_warning(self):
        r = isoberg.fit(pressure=[0, 1, 2, 3, 5], volume=[10, 9.9, 9.8, 9.75, 9.6], order=4)
        assert r.warnings == ["K'0 = 75.34 lies outside 2 to 10, where K'0 of real solids lies"]
        assert repr(r).endswith("\nwarning: " + r.warnings[0])

    @pytest.mark.skipif(TABLE is None, reason="needs the built isoberg-table")
    def test_to_json_reads_back_as_the_model(self, tmp_path):
        r = mgo_fit(order=4)
        m = isoberg.Model.from_json(r.to_json())
        assert (m.v0, m.k0, m.kp0, m.kpp0) == tuple(r.values.values())
        names, matrix = m.covariance
        assert list(names) == r.parameters and np.array_equal(matrix, r.covariance)
        assert m.to_json() == r.model.to_json()
        path = tmp_path / "fit.json"
        path.write_text(r.to_json(), encoding="utf-8")
        done = subprocess.run([TABLE, "--model", str(path), "--volume", "70", "--esd",
                               "--format", "csv"], capture_output=True, text=True, check=True)
        row = done.stdout.strip().splitlines()[-1].split(",")
        assert float(row[0]) == r.model.pressure(70.0, exact=True)


def mgo_arrays():
    d = mgo_columns()
    return dict(pressure=d["P"], volume=d["V"], sigma_pressure=d["sigP"], sigma_volume=d["sigV"])


def with_value(arguments, name, index, value):
    values = np.array(arguments[name], dtype=float)
    values[index] = value
    return dict(arguments, **{name: values})


FIT_REFUSALS = [
    (lambda a: dict(a, volume=a["volume"][:-1]), r"^volume: 18 values, but pressure has 19$"),
    (lambda a: dict(a, sigma_volume=a["sigma_volume"][:3]),
     r"^sigma_volume: 3 values, but pressure has 19$"),
    (lambda a: with_value(a, "pressure", 2, np.nan),
     r"^pressure: values must be finite numbers, not nan \(index 2\)$"),
    (lambda a: with_value(a, "volume", 0, -1.0),
     r"^volume: values must be above 0, not -1 \(index 0\)$"),
    (lambda a: with_value(a, "volume", 4, 0.0), r"^volume: values must be above 0, not 0 "),
    (lambda a: with_value(a, "volume", 4, np.inf), r"^volume: values must be finite numbers, "
                                                    r"not inf \(index 4\)$"),
    (lambda a: with_value(a, "sigma_pressure", 3, -0.1),
     r"^sigma_pressure: values must be 0 or above, not -0.1 \(index 3\)$"),
    (lambda a: dict(a, sigma_volume=-0.01), r"^sigma_volume: values must be 0 or above"),
    (lambda a: with_value(with_value(a, "sigma_pressure", 5, 0.0), "sigma_volume", 5, 0.0),
     r"^sigma_pressure, sigma_volume: the point at index 5 has neither sigma: an exact point "
     r"cannot be weighted \(give its sigmas, leave it out, or pass weights='none'\)$"),
    (lambda a: dict(a, pressure=a["pressure"].reshape(1, 19)),
     r"^pressure: one value a point is needed \(a 1-D array\), not an array of 2 dimensions$"),
    (lambda a: dict(a, volume=70.0), r"^volume: one value a point is needed, not a single number$"),
    (lambda a: dict(a, temperature=[300.0] * 18 + [500.0]),
     r"^temperature: the points are at more than one temperature \(300 at index 0, 500 at "
     r"index 18\): fit each temperature on its own$"),
    (lambda a: dict(a, temperature=np.nan), r"^temperature: values must be finite numbers"),
    (lambda a: dict(a, temperature=0.0), r"^temperature: values must be above 0, not 0 \(index 0\)$"),
    (lambda a: dict(a, temperature=[-5.0] * 19),
     r"^temperature: values must be above 0, not -5 \(index 0\)$"),
    (lambda a: dict(a, temperature=[300.0] * 3), r"^temperature: 3 values, but pressure has 19$"),
    (lambda a: dict(a, eos="bmx"), r"^eos: unknown EoS \"bmx\""),
    (lambda a: dict(a, order=5), r"^order: 5 is not 2, 3 or 4$"),
    (lambda a: dict(a, order=3.0), r"^order: 3.0 is not 2, 3 or 4$"),
    (lambda a: dict(a, order=-2**70), r"^order: -1180591620717411303424 is not 2, 3 or 4$"),
    (lambda a: dict(a, eos="vinet", order=4), r"^order: vinet has no order 4 \(2nd or 3rd order "
                                              r"only\)$"),
    (lambda a: dict(a, fix={"kp": 4}),
     r'^fix: unknown parameter "kp" \(use v0, k0, kp0 or kpp0\)$'),
    (lambda a: dict(a, start={"tref": 300}), r'^start: unknown parameter "tref" \(use v0, k0, '
                                             r'kp0 or kpp0\)$'),
    (lambda a: dict(a, thermal="mgd", natoms=2, z=4, volume_unit="A3", fix={"alpha0": 3}),
     r'^fix: unknown parameter "alpha0" \(use v0, k0, kp0, kpp0, theta0, gamma0 or q0\)$'),
    (lambda a: dict(a, natoms=2), r"^natoms: only for a fit over temperature \(give "
                                  r"thermal=\.\.\.\)$"),
    (lambda a: dict(a, tref=300), r"^tref: only for a fit over temperature \(give "
                                  r"thermal=\.\.\.\)$"),
    (lambda a: dict(a, volume_unit="A3"), r"^volume_unit: only for energy-volume data or a "
                                          r"thermal model \(give thermal=\.\.\.\)$"),
    (lambda a: dict(a, fix={4: 4}), r"^fix: names must be text such as 'kp0', not 4$"),
    (lambda a: dict(a, fix={"kpp0": -0.02}), r"^fix: K''0 is implied at order 3 of "
                                             r"birch-murnaghan; leave it out$"),
    (lambda a: dict(a, fix={"kp0": 4}, start={"Kp0": 4.5}),
     r"^start: K'0 is given twice \(in fix and start together, or repeated\)$"),
    (lambda a: dict(a, fix={"kp0": "four"}), r"^fix: kp0: 'four' is not a number$"),
    (lambda a: dict(a, start={"v0": -74}), r"^start: V0 must be above 0, not -74$"),
    (lambda a: dict(a, start={"k0": np.nan}), r"^start: K0 must be a finite number, not nan$"),
    (lambda a: dict(a, fix=[("kp0", 4)]), r"^fix: expected a dict of parameter names and values"),
    (lambda a: dict(a, order=2, fix={"v0": 74.7, "k0": 160}),
     r"^fix: every parameter is held or implied: nothing is left to refine$"),
    (lambda a: dict(a, weights="sigmas"), r"^weights: 'sigmas' is not 'sigma' or 'none'$"),
    (lambda a: dict(a, esd="Scaled"), r"^esd: 'Scaled' is not 'scaled' or 'unscaled'$"),
    (lambda a: {n: v[:3] for n, v in a.items()},
     r"^pressure, volume: 3 points are used, but refining 3 parameters needs at least 4$"),
]


@pytest.mark.skipif(MGO is None, reason="needs ISOBERG_MGO_DATA")
class TestFitRefusals:
    @pytest.mark.parametrize("change,message", FIT_REFUSALS)
    def test_bad_input_is_a_value_error_naming_the_argument(self, change, message):
        with pytest.raises(ValueError, match=message) as refused:
            isoberg.fit(**change(mgo_arrays()))
        assert not isinstance(refused.value, isoberg.FitError)

    def test_none_and_non_numbers_are_refused(self):
        # volume=None is no volume: with no length either, a required argument left out.
        with pytest.raises(TypeError, match=r"^fit\(\) missing the required argument 'volume'"):
            isoberg.fit(pressure=[1, 2, 3, 4, 5], volume=None)
        with pytest.raises(TypeError, match=r"^pressure: expected an array-like of numbers$"):
            isoberg.fit(pressure=["a", "b", "c", "d", "e"], volume=[1, 2, 3, 4, 5])
        with pytest.raises(TypeError):
            isoberg.fit(pressure=[1, 2, 3, 4, 5])


class TestFitErrors:
    @pytest.mark.parametrize("arguments,status,parameter,message", [
        (rising_volumes(), "not_physical", None,
         r"^the fit gives K0 = -99.4896, not above 0: no solid has that minimum \(do the "
         r"volumes fall as the pressures rise\?\)$"),
        (dict(pressure=[1.0] * 5, volume=[9.9] * 5), "unresolved", "kp0",
         r"^the data do not resolve K'0 \(singular covariance\); hold it with "
         r"fix=\{'kp0': VALUE\} or refine fewer parameters$"),
        (dict(pressure=[12.9, 28.9, 49.2, 74.8, 107.4, 148.2], volume=np.linspace(9, 7, 6),
              start={"v0": 1e6, "k0": 1e-6}), "not_converged", None,
         r"^the fit did not converge in \d+ iterations; try other start values: pass "
         r"start=\{'v0': \.\.\., 'k0': \.\.\.\}$"),
    ])
    def test_a_failed_fit_raises_fit_error_with_its_reason(self, arguments, status, parameter,
                                                           message):
        with pytest.raises(isoberg.FitError, match=message) as failed:
            isoberg.fit(**arguments)
        assert failed.value.status == status and failed.value.parameter == parameter
        assert isinstance(failed.value, RuntimeError) and not isinstance(failed.value, ValueError)

    @pytest.mark.skipif(FIT is None, reason="needs the built isoberg-fit")
    def test_isoberg_fit_fails_for_the_same_reason(self, tmp_path):
        path = tmp_path / "rising.csv"
        data = rising_volumes()
        path.write_text("P,V\n" + "".join(f"{p},{v}\n" for p, v in zip(data["pressure"],
                                                                         data["volume"])))
        done = subprocess.run([FIT, str(path)], capture_output=True, text=True)
        assert done.returncode == 3
        with pytest.raises(isoberg.FitError) as failed:
            isoberg.fit(**data)
        assert done.stderr == f"isoberg-fit: {failed.value}\n"


def energies(eos, order, V, e0, v0, k0, kp0, kpp0):
    """E(V) in eV of a form from its closed form (V in A^3, K0 in GPa): Birch-Murnaghan as
    E0 + 9 K0 V0 (f^2/2 + b1 f^3/3 + b2 f^4/4) with the coefficients of its P(f), Vinet and
    Murnaghan as published; natural strain as E0 - the integral of the engine's P(V) from V0
    (Gauss-Legendre, 40 nodes)."""
    K = k0 / GPA_PER_EV_A3
    V = np.asarray(V, dtype=float)
    if eos == "bm":
        f = ((v0 / V) ** (2 / 3) - 1) / 2
        b1 = 1.5 * (kp0 - 4) if order >= 3 else 0.0
        b2 = 1.5 * (k0 * kpp0 + (kp0 - 4) * (kp0 - 3) + 35 / 9) if order == 4 else 0.0
        return e0 + 9 * K * v0 * (f**2 / 2 + b1 * f**3 / 3 + b2 * f**4 / 4)
    if eos == "vinet":
        eta = (V / v0) ** (1 / 3)
        return e0 + 2 * K * v0 / (kp0 - 1) ** 2 * (
            2 - (5 + 3 * kp0 * (eta - 1) - 3 * eta) * np.exp(-1.5 * (kp0 - 1) * (eta - 1)))
    if eos == "murnaghan":
        return e0 + K * V / kp0 * ((v0 / V) ** kp0 / (kp0 - 1) + 1) - K * v0 / (kp0 - 1)
    m = isoberg.Model(eos, order=order, v0=v0, k0=k0,
                      **({} if order == 2 else {"kp0": kp0}), **({"kpp0": kpp0} if order == 4
                                                                 else {}))
    x, w = np.polynomial.legendre.leggauss(40)
    integrals = [0.5 * (v - v0) * np.sum(w * m.pressure(0.5 * (v - v0) * x + 0.5 * (v + v0),
                                                          exact=True)) for v in V]
    return e0 - np.array(integrals) / GPA_PER_EV_A3


# Forms and orders with the parameters of a known solid (E0 in eV, V0 in A^3, K0 in GPa).
ENERGY_MODELS = [
    ("bm", 2, dict()),
    ("bm", 3, dict(kp0=4.5)),
    ("bm", 4, dict(kp0=4.5, kpp0=-0.03)),
    ("vinet", 3, dict(kp0=5.2)),
    ("murnaghan", 3, dict(kp0=4.1)),
    ("ns", 2, dict()),
    ("ns", 3, dict(kp0=4.3)),
    ("ns", 4, dict(kp0=4.3, kpp0=-0.04)),
]
EV_VOLUMES = np.linspace(17.0, 23.5, 11)
COMPRESSED = np.linspace(14.0, 17.0, 6)  # all below V0 = 20


def known_curve(eos, order, parameters, V=EV_VOLUMES):
    m = isoberg.Model(eos, order=order, v0=20.0, k0=150.0, **parameters)
    truth = dict(e0=-10.5, v0=20.0, k0=150.0, kp0=m.kp0, kpp0=m.kpp0)
    return energies(eos, order, V, truth["e0"], 20.0, 150.0, m.kp0, m.kpp0), truth


class TestFitEnergy:
    @pytest.mark.parametrize("eos,order,parameters", ENERGY_MODELS)
    def test_recovers_the_parameters_of_noise_free_energies(self, eos, order, parameters):
        E, truth = known_curve(eos, order, parameters)
        r = isoberg.fit_energy(volume=EV_VOLUMES, energy=E, eos=eos, order=order)
        for name in r.parameters:
            assert r.values[name] == pytest.approx(truth[name], rel=1e-8), name
        assert r.parameters[:3] == ["e0", "v0", "k0"]
        assert len(r.parameters) == 3 + ("kp0" not in r.model.implied) + (order == 4)

    def test_fix_holds_and_start_reaches_the_same_minimum(self):
        E, truth = known_curve("bm", 3, dict(kp0=4.5))
        E = E + np.random.default_rng(5).normal(0.0, 2e-3, EV_VOLUMES.size)
        free = isoberg.fit_energy(volume=EV_VOLUMES, energy=E)
        held = isoberg.fit_energy(volume=EV_VOLUMES, energy=E, fix={"kp0": 4.0})
        assert held.values["kp0"] == 4.0 and held.esd["kp0"] == 0.0
        # Held is not implied: only K''0 is, at order 3.
        assert "  kp0   4 (fixed)" in repr(held) and repr(held).count("(implied)") == 1
        assert held.parameters == ["e0", "v0", "k0"] and held.values["k0"] != free.values["k0"]
        started = isoberg.fit_energy(volume=EV_VOLUMES, energy=E,
                                     start={"v0": 22.0, "k0": 90.0, "kp0": 6.0, "e0": -9.0})
        for name in free.parameters:
            assert started.values[name] == pytest.approx(free.values[name], rel=1e-7), name
        batch = isoberg.fit_energy_many([EV_VOLUMES, EV_VOLUMES], [E, E], fix={"kp0": 4.0})
        assert list(batch["k0"]) == [held.values["k0"]] * 2

    def test_esds_are_the_scatter_of_noisy_fits(self):
        # 2000 noise draws of sigma 2 meV: each parameter's esd is the scatter of its fits
        # (within 10%; the scatter's own uncertainty is 1.6%), the fits centre on the truth, and
        # about 68% of them lie within one esd of it.
        E, truth = known_curve("bm", 3, dict(kp0=4.5))
        draws = 2000
        noisy = E + np.random.default_rng(20260101).normal(0.0, 2e-3, (draws, E.size))
        batch = isoberg.fit_energy_many(np.tile(EV_VOLUMES, (draws, 1)), noisy,
                                        sigma_energies=np.full(noisy.shape, 2e-3))
        assert np.all(batch["status"] == "converged")
        for name in ["e0", "v0", "k0", "kp0"]:
            scatter = np.std(batch[name])
            assert np.mean(batch["esd_" + name]) == pytest.approx(scatter, rel=0.1), name
            assert abs(np.mean(batch[name]) - truth[name]) < 4 * scatter / math.sqrt(draws), name
            within = np.mean(np.abs(batch[name] - truth[name]) < batch["esd_" + name])
            assert 0.64 < within < 0.72, (name, within)

    def test_esds_from_sigmas_or_scaled_by_the_residual(self):
        E, _ = known_curve("bm", 3, dict(kp0=4.5))
        noisy = E + np.random.default_rng(11).normal(0.0, 2e-3, EV_VOLUMES.size)
        weighted = isoberg.fit_energy(volume=EV_VOLUMES, energy=noisy, sigma_energy=2e-3)
        scaled = isoberg.fit_energy(volume=EV_VOLUMES, energy=noisy)
        assert scaled.values == pytest.approx(weighted.values, rel=1e-9)
        assert not weighted.esd_scaled_by_residual and scaled.esd_scaled_by_residual
        assert "esd's from sigma_energy, unscaled" in repr(weighted)
        assert "esd's scaled by the residual (s^2 = RSS/dof, no sigma_energy given)" in repr(scaled)
        # s^2 (J^T J)^-1 with s^2 = RSS/dof against (J^T W J)^-1 with W = 1/sigma^2.
        s2 = scaled.chi2 / scaled.dof
        assert np.allclose(scaled.covariance, weighted.covariance * s2 / 2e-3**2, rtol=1e-8)
        assert weighted.chi2 == pytest.approx(np.sum(weighted.weighted_residuals**2), rel=1e-12)
        assert scaled.chi2 == pytest.approx(np.sum(scaled.residuals**2), rel=1e-12)
        assert weighted.weighting == "sigma" and scaled.weighting == "none"

    def test_residuals_are_observed_minus_calculated(self):
        E, _ = known_curve("bm", 3, dict(kp0=4.5))
        E = E + np.random.default_rng(3).normal(0.0, 1e-3, EV_VOLUMES.size)
        r = isoberg.fit_energy(volume=EV_VOLUMES, energy=E)
        v = r.values
        calculated = energies("bm", 3, EV_VOLUMES, v["e0"], v["v0"], v["k0"], v["kp0"], 0.0)
        assert np.allclose(r.residuals, E - calculated, rtol=0, atol=1e-12)

    def test_units_and_atoms(self):
        E, truth = known_curve("vinet", 3, dict(kp0=5.2))
        bohr3 = (0.529177210903) ** 3
        rydberg = 13.605693122994  # eV, CODATA 2018
        r = isoberg.fit_energy(volume=EV_VOLUMES / bohr3, energy=E / rydberg, eos="v",
                               energy_unit="Ry", volume_unit="bohr3")
        assert r.values["v0"] == pytest.approx(20.0 / bohr3, rel=1e-10)
        assert r.values["e0"] == pytest.approx(-10.5 / rydberg, rel=1e-10)
        assert r.values["k0"] == pytest.approx(150.0, rel=1e-9)
        assert "E in Ry, V in bohr3, K0 in GPa" in repr(r)
        # Cells of two atoms: the fit is of the cells, and V0 and E0 come per atom beside them.
        cells = isoberg.fit_energy(volume=2 * EV_VOLUMES, energy=2 * E, eos="v", atoms=2)
        assert cells.values["v0"] == pytest.approx(40.0, rel=1e-10)
        assert cells.values["e0"] == pytest.approx(-21.0, rel=1e-10)
        assert cells.values["kp0"] == pytest.approx(5.2, rel=1e-8)
        each = cells.per_atom
        assert list(each) == ["v0", "esd_v0", "e0", "esd_e0"]
        assert (each["v0"], each["e0"]) == (cells.values["v0"] * 0.5, cells.values["e0"] * 0.5)
        assert (each["esd_v0"], each["esd_e0"]) == (cells.esd["v0"] * 0.5, cells.esd["e0"] * 0.5)
        assert "\nper atom (cell of 2 atoms): v0 20" in repr(cells)
        assert r.per_atom is None and "per atom" not in repr(r)

    @pytest.mark.skipif(TABLE is None, reason="needs the built isoberg-table")
    def test_to_json_reads_back_as_the_model(self, tmp_path):
        E, _ = known_curve("bm", 3, dict(kp0=4.5))
        E = E + np.random.default_rng(5).normal(0.0, 1e-3, EV_VOLUMES.size)
        r = isoberg.fit_energy(volume=EV_VOLUMES, energy=E)
        m = isoberg.Model.from_json(r.to_json())
        assert (m.v0, m.k0, m.kp0) == (r.values["v0"], r.values["k0"], r.values["kp0"])
        names, matrix = m.covariance
        assert names == ("v0", "k0", "kp0")
        assert np.array_equal(matrix, r.covariance[1:, 1:])
        assert m.to_json() == r.model.to_json()
        import json
        stated = json.loads(r.to_json())
        assert (stated["volume_unit"], stated["pressure_unit"]) == ("A3", "GPa")
        assert (stated["E0"], stated["energy_unit"]) == (r.values["e0"], "eV")
        assert "E0" not in stated["covariance"]["parameters"]
        in_rydberg = isoberg.fit_energy(volume=EV_VOLUMES, energy=E, volume_unit="bohr3",
                                        energy_unit="Ry")
        stated = json.loads(in_rydberg.to_json())
        assert (stated["volume_unit"], stated["energy_unit"]) == ("bohr3", "Ry")
        assert stated["E0"] == in_rydberg.values["e0"]
        path = tmp_path / "ev.json"
        path.write_text(r.to_json(), encoding="utf-8")
        done = subprocess.run([TABLE, "--model", str(path), "--volume", "18", "--format", "csv"],
                              capture_output=True, text=True, check=True)
        row = done.stdout.strip().splitlines()[-1].split(",")
        assert float(row[0]) == pytest.approx(m.pressure(18.0, exact=True), rel=1e-12)

    def test_repr_is_a_short_report(self):
        E, _ = known_curve("bm", 3, dict(kp0=4.5))
        noisy = E + np.random.default_rng(20260101).normal(0.0, 2e-3, EV_VOLUMES.size)
        r = isoberg.fit_energy(volume=EV_VOLUMES, energy=noisy, sigma_energy=2e-3)
        assert repr(r).splitlines() == [
            "isoberg.FitResult: energy-volume, Birch-Murnaghan, order 3",
            "E in eV, V in A3, K0 in GPa",
            "  e0    -10.50177(91)",
            "  v0    20.008(16)",
            "  k0    153.1(11)",
            "  kp0   4.36(23)",
            "  kpp0  -0.0286328 (implied)",
            "n 11, refined 4, dof 7, chi2 5.32506, chi2/dof 0.760723",
            "esd's from sigma_energy, unscaled",
        ]


def isoberg_fit_fits_energies():
    if FIT is None:
        return False
    return "--energy" in subprocess.run([FIT, "--help"], capture_output=True, text=True).stdout


@pytest.mark.skipif(not isoberg_fit_fits_energies(), reason="needs isoberg-fit with --energy")
class TestFitEnergyAgreesWithIsobergFit:
    @pytest.mark.parametrize("options,arguments", [
        ([], {}),
        (["--eos", "vinet", "--energy-unit", "Ry", "--volume-unit", "bohr3"],
         dict(eos="vinet", energy_unit="Ry", volume_unit="bohr3")),
        (["--order", "4", "--atoms", "2"], dict(order=4, atoms=2)),
        (["--fix", "kp0=4.5", "--start", "v0=21,e0=-10.5"],
         dict(fix={"kp0": 4.5}, start={"v0": 21.0, "e0": -10.5})),
        # E0 held: the model's covariance is still that of V0, K0 and K'0.
        (["--fix", "e0=-10.5"], dict(fix={"e0": -10.5})),
    ])
    @pytest.mark.parametrize("sigma", [None, 2e-3])
    def test_the_same_numbers_bit_for_bit(self, options, arguments, sigma, tmp_path):
        E, _ = known_curve("bm", 3, dict(kp0=4.5))
        E = E + np.random.default_rng(17).normal(0.0, 2e-3, EV_VOLUMES.size)
        path = tmp_path / "ev.csv"
        rows = [(repr(v), repr(e)) + (() if sigma is None else (repr(sigma),))
                for v, e in zip(EV_VOLUMES, E)]
        path.write_text("V,E" + ("" if sigma is None else ",sigE") + "\n" +
                        "".join(",".join(row) + "\n" for row in rows), encoding="utf-8")
        done = subprocess.run([FIT, "--energy", str(path), *options, "--format", "json"],
                              capture_output=True, text=True, check=True)
        import json
        report = json.loads(done.stdout)
        r = isoberg.fit_energy(volume=EV_VOLUMES, energy=E, sigma_energy=sigma, **arguments)
        assert json.loads(r.to_json()) == report["model"]
        assert r.values["e0"] == report["model"]["E0"] == report["fit"]["E0"]
        for keyword, key in [("e0", "E0"), ("v0", "V0"), ("k0", "K0"), ("kp0", "Kp0"),
                             ("kpp0", "Kpp0")]:
            assert r.values[keyword] == report["model"][key]
            if keyword in r.parameters:
                assert r.esd[keyword] == report["fit"]["esds"][key]
        assert np.array_equal(r.covariance, np.array(report["fit"]["covariance"]))
        assert (r.chi2, r.dof) == (report["fit"]["chi2"], report["fit"]["dof"])
        # isoberg-fit computes Ecalc - Eobs again from the fitted E(V); the fit's own residuals
        # agree with it to the rounding of E.
        assert np.allclose(-r.residuals, [p["dE"] for p in report["points"]], rtol=0,
                           atol=1e-13 * np.max(np.abs(E)))
        if "atoms" in arguments:
            other = report["fit"]["otherBasis"]
            assert r.per_atom == {"v0": other["V0"], "esd_v0": other["esd_V0"],
                                  "e0": other["E0"], "esd_e0": other["esd_E0"]}


EV_REFUSALS = [
    (dict(volume=EV_VOLUMES[:-1]), r"^energy: 11 values, but volume has 10$"),
    (dict(energy=np.where(EV_VOLUMES > 20, np.nan, -10.0)),
     r"^energy: values must be finite numbers, not nan \(index 5\)$"),
    (dict(volume=-EV_VOLUMES), r"^volume: values must be above 0, not -17 \(index 0\)$"),
    (dict(sigma_energy=0.0), r"^sigma_energy: values must be above 0, not 0 \(index 0\)$"),
    (dict(sigma_energy=[1e-3] * 10 + [-1e-3]),
     r"^sigma_energy: values must be above 0, not -0.001 \(index 10\)$"),
    (dict(sigma_energy=[1e-3] * 3), r"^sigma_energy: 3 values, but volume has 11$"),
    (dict(energy_unit="J"), r"^energy_unit: unknown unit 'J' \(use eV, Ry, Ha or kJ/mol\)$"),
    (dict(volume_unit="m3"), r"^volume_unit: unknown unit 'm3' \(use A3, bohr3 or cm3/mol\)$"),
    (dict(eos="birch"), r"^eos: unknown EoS \"birch\""),
    (dict(eos="m", order=2), r"^order: murnaghan has no order 2 \(3rd order only\)$"),
    (dict(atoms=0), r"^atoms: must be a whole number above 0, not 0$"),
    (dict(atoms=2.5), r"^atoms: must be a whole number above 0, not 2.5$"),
    (dict(atoms=True), r"^atoms: must be a whole number above 0, not True$"),
    (dict(atoms=np.True_), r"^atoms: must be a whole number above 0, not True$"),
    (dict(volume=EV_VOLUMES[:5], energy=np.arange(5.0)),
     r"^volume, energy: 5 points, but refining 4 parameters needs at least 6$"),
    (dict(fix={"tref": 300}), r'^fix: unknown parameter "tref" \(use e0, v0, k0, kp0 or kpp0\)$'),
    (dict(fix={"kpp0": -0.02}), r"^fix: K''0 is implied at order 3 of "),
    (dict(fix={"e0": -10}, start={"E0": -11}),
     r"^start: E0 is given twice \(in fix and start together, or repeated\)$"),
    (dict(start={"k0": -5}), r"^start: K0 must be above 0, not -5$"),
]


class TestFitEnergyRefusals:
    @pytest.mark.parametrize("change,message", EV_REFUSALS)
    def test_bad_input_is_a_value_error_naming_the_argument(self, change, message):
        E, _ = known_curve("bm", 3, dict(kp0=4.5))
        arguments = dict(dict(volume=EV_VOLUMES, energy=E), **change)
        with pytest.raises(ValueError, match=message):
            isoberg.fit_energy(**arguments)

    @pytest.mark.parametrize("volume,energy,status,message", [
        (EV_VOLUMES, -(EV_VOLUMES - 20.0) ** 2, "no_minimum",
         r"^no minimum: no parabola through the energies curves upward$"),
        (COMPRESSED, known_curve("bm", 3, dict(kp0=4.5), COMPRESSED)[0], "v0_outside_data",
         r"^the fitted V0 = 20 A3 lies outside the data's volumes \(14 to 17 A3\): their "
         r"minimum is not bracketed$"),
    ])
    def test_a_curve_without_a_minimum_raises_fit_error(self, volume, energy, status, message):
        with pytest.raises(isoberg.FitError, match=message) as failed:
            isoberg.fit_energy(volume=volume, energy=energy)
        assert failed.value.status == status and failed.value.parameter is None


class TestFitEnergyMany:
    def test_a_bad_curve_never_stops_the_batch(self):
        E1, _ = known_curve("bm", 3, dict(kp0=4.5))
        E2, _ = known_curve("bm", 3, dict(kp0=5.5))
        broken = E1.copy()
        broken[4] = np.nan
        volumes = [EV_VOLUMES, EV_VOLUMES, EV_VOLUMES, EV_VOLUMES[:4], EV_VOLUMES]
        energies_ = [E1, broken, -(EV_VOLUMES - 20.0) ** 2, E1[:4], E2]
        batch = isoberg.fit_energy_many(volumes, energies_)
        assert list(batch["status"]) == ["converged", "bad_input", "no_minimum",
                                         "too_few_points", "converged"]
        assert batch["message"][0] == "" and batch["message"][4] == ""
        assert batch["message"][1] == "point 5: the volume or energy is not a number"
        assert batch["message"][3] == "4 points, but refining 4 parameters needs at least 6"
        for i in (1, 2, 3):
            for key in ["e0", "v0", "k0", "kp0", "kpp0", "esd_v0", "chi2"]:
                assert math.isnan(batch[key][i])
        for i, E in ((0, E1), (4, E2)):
            one = isoberg.fit_energy(volume=EV_VOLUMES, energy=E)
            for name in one.values:
                assert_identical(batch[name][i], one.values[name])
                assert_identical(batch["esd_" + name][i], one.esd[name])
            assert_identical(batch["chi2"][i], one.chi2)
        assert set(batch) == {"e0", "v0", "k0", "kp0", "kpp0", "esd_e0", "esd_v0", "esd_k0",
                              "esd_kp0", "esd_kpp0", "chi2", "status", "message"}

    def test_a_2d_array_is_one_curve_a_row_and_threads_give_the_same_numbers(self):
        rng = np.random.default_rng(7)
        V = np.tile(EV_VOLUMES, (300, 1)) * rng.uniform(0.9, 1.1, (300, 1))
        E = np.array([energies("vinet", 3, v, -3.0, v[5], 120.0, 5.0, 0.0) for v in V])
        E += rng.normal(0.0, 1e-4, E.shape)
        sigma = np.full(E.shape, 1e-4)
        batch = isoberg.fit_energy_many(V, E, sigma_energies=sigma, eos="vinet", atoms=2)
        assert batch["v0"].shape == (300,) and np.all(batch["status"] == "converged")
        as_list = isoberg.fit_energy_many(list(V), list(E), sigma_energies=list(sigma),
                                          eos="vinet", atoms=np.full(300, 2))
        for key in batch:
            if key not in ("status", "message"):
                assert_identical(batch[key], as_list[key])
        for i in [0, 149, 150, 299]:
            one = isoberg.fit_energy(volume=V[i], energy=E[i], sigma_energy=1e-4, eos="vinet",
                                     atoms=2)
            assert_identical(batch["k0"][i], one.values["k0"])
            assert_identical(batch["esd_kp0"][i], one.esd["kp0"])
            for key, value in one.per_atom.items():
                name = key[4:] if key.startswith("esd_") else key
                assert_identical(batch[key.replace(name, name + "_per_atom")][i], value)
        assert "v0_per_atom" not in isoberg.fit_energy_many(V[:2], E[:2])

    def test_other_threads_run_while_a_batch_runs(self):
        # The batch releases the GIL: a Python thread runs in the middle of it, where it could
        # not if the batch held the GIL from start to end.
        E, _ = known_curve("bm", 3, dict(kp0=4.5))
        V, E = np.tile(EV_VOLUMES, (20000, 1)), np.tile(E, (20000, 1))
        ticks = []
        stop = threading.Event()

        def count():
            while not stop.is_set():
                ticks.append(time.perf_counter())

        t = threading.Thread(target=count)
        t.start()
        try:
            start = time.perf_counter()
            batch = isoberg.fit_energy_many(V, E)
            end = time.perf_counter()
        finally:
            stop.set()
            t.join()
        quarter = (end - start) / 4
        assert any(start + quarter < tick < end - quarter for tick in ticks)
        assert np.all(batch["status"] == "converged")

    @pytest.mark.parametrize("arguments,message", [
        (dict(volumes=[EV_VOLUMES] * 2, energies=[EV_VOLUMES] * 3),
         r"^energies: 3 values, but volumes has 2$"),
        (dict(volumes=np.ones((2, 2, 11)), energies=np.ones((2, 2, 11))),
         r"^volumes: expected a list of 1-D arrays or a 2-D array with one curve a row, not an "
         r"array of 3 dimensions$"),
        (dict(volumes=[EV_VOLUMES, [[1.0]]], energies=[EV_VOLUMES] * 2),
         r"^volumes: curve 1 is not a 1-D array of one value a point$"),
        (dict(volumes=[EV_VOLUMES], energies=[EV_VOLUMES], eos="x"), r"^eos: unknown EoS"),
        (dict(volumes=[EV_VOLUMES], energies=[EV_VOLUMES], energy_unit="ev"),
         r"^energy_unit: unknown unit 'ev'"),
        (dict(volumes=[EV_VOLUMES] * 2, energies=[EV_VOLUMES] * 2, atoms=[1, 2, 3]),
         r"^atoms: 3 values, but volumes has 2$"),
        (dict(volumes=[EV_VOLUMES] * 2, energies=[EV_VOLUMES] * 2, atoms=[1, -2]),
         r"^atoms: must be a whole number above 0, not -2$"),
    ])
    def test_arguments_of_the_whole_batch_are_refused(self, arguments, message):
        with pytest.raises(ValueError, match=message):
            isoberg.fit_energy_many(**arguments)


class TestFitInterface:
    def test_docstrings_and_stub(self):
        stub = open(os.path.join(os.path.dirname(isoberg.__file__), "__init__.pyi"),
                    encoding="utf-8").read()
        for fn in (isoberg.fit, isoberg.fit_energy, isoberg.fit_energy_many):
            assert fn.__doc__ and re.search(rf"def {fn.__name__}\(", stub), fn.__name__
        assert isoberg.FitError.__doc__ and "class FitError(RuntimeError)" in stub
        assert isoberg.FitResult.__doc__ and "class FitResult" in stub
        for name in [n for n in dir(isoberg.FitResult) if not n.startswith("_")]:
            assert getattr(isoberg.FitResult, name).__doc__, name
            assert re.search(rf"def {name}\b", stub), name
        assert issubclass(isoberg.FitError, RuntimeError)
        assert {"fit", "fit_energy", "fit_energy_many", "FitResult", "FitError"} <= \
            set(isoberg.__all__)


def stub_signatures():
    """Each function and method of the stub: its positional and keyword-only parameters with
    their defaults, by qualified name (an overloaded one once a variant)."""
    stub = ast.parse(open(os.path.join(os.path.dirname(isoberg.__file__), "__init__.pyi"),
                          encoding="utf-8").read())
    signatures = {}

    def add(name, node):
        a = node.args
        positional = a.posonlyargs + a.args
        defaults = [None] * (len(positional) - len(a.defaults)) + a.defaults
        signature = ([(p.arg, d and ast.literal_eval(d)) for p, d in zip(positional, defaults)],
                     [(p.arg, d and ast.literal_eval(d)) for p, d in zip(a.kwonlyargs,
                                                                          a.kw_defaults)])
        signatures.setdefault(name, []).append(signature)

    for node in stub.body:
        if isinstance(node, ast.FunctionDef):
            add(node.name, node)
        elif isinstance(node, ast.ClassDef):
            for item in node.body:
                if isinstance(item, ast.FunctionDef):
                    add(node.name + "." + item.name, item)
    return signatures


def module_signature(function):
    """The parameters the first line of a function's docstring states, as
    stub_signatures gives them; **kwargs left out."""
    match = re.match(r"^\w+\((.*)\) -> ", function.__doc__)
    assert match, function
    positional, keyword = [], []
    current = positional
    for part in re.split(r", (?![^\[]*\])", match.group(1)) if match.group(1) else []:
        if part == "*":
            current = keyword
        elif not part.startswith("**"):
            # pybind11 writes "name: type = default", the module's own signatures
            # "name=default".
            name, _, default = part.partition("=")
            name, default = name.split(":")[0].strip(), default.strip()
            current.append((name, ast.literal_eval(default) if default else None))
    return positional, keyword


def test_the_stub_gives_every_signature_of_the_module():
    stub = stub_signatures()
    functions = {name: getattr(isoberg, name) for name in isoberg.__all__
                 if callable(getattr(isoberg, name)) and not isinstance(getattr(isoberg, name),
                                                                        type)}
    assert "fit_energy" in functions
    for cls in (isoberg.Model, isoberg.FitResult, isoberg.Scale, isoberg.DataFile):
        for name in vars(cls):
            member = getattr(cls, name)
            # Only Model is made in Python.
            if callable(member) and (not name.startswith("_") or
                                     (name == "__init__" and cls is isoberg.Model)):
                functions[cls.__name__ + "." + name] = member
    for name, function in functions.items():
        positional, keyword = module_signature(function)
        assert name in stub, name
        if name == "Model.__init__":
            # The thermal parameters come as **kwargs: each the stub names is taken.
            (stub_positional, stub_keyword), = stub[name]
            assert stub_positional == positional
            assert stub_keyword[:len(keyword)] == keyword
            thermal = [k for k, _ in stub_keyword[len(keyword):]]
            for parameter in thermal:
                with pytest.raises(ValueError, match="needs a model over temperature"):
                    isoberg.Model(**{parameter: 1.0})
            named = set(re.findall(r"'\w+'\s+\(([\w, ]+)", isoberg.Model.__doc__))
            documented = {k for group in named for k in group.split(", ")
                          if re.fullmatch(r"\w+", k)}
            assert documented - {"alpha0", "alpha1", "dkdt"} == set(thermal)
            continue
        assert (positional, keyword) in stub[name], name


def readme_examples():
    text = open(README, encoding="utf-8").read()
    blocks = re.findall(r"```python\n(.*?)```", text, flags=re.S)
    examples = [b for b in blocks if ">>> import isoberg" in b]
    assert len(examples) >= 3, "the README has the module's example and the fits' two"
    return examples


@pytest.mark.skipif(README is None, reason="needs ISOBERG_README")
def test_readme_examples_run_as_shown(monkeypatch):
    # From the top of the repository, where the examples' data files are.
    monkeypatch.chdir(os.path.dirname(os.path.abspath(README)))
    for number, example in enumerate(readme_examples()):
        parser = doctest.DocTestParser()
        test = parser.get_doctest(example, {}, f"README example {number + 1}", README, 0)
        runner = doctest.DocTestRunner(
            optionflags=doctest.ELLIPSIS | doctest.NORMALIZE_WHITESPACE)
        runner.run(test)
        result = runner.summarize(verbose=False)
        assert result.attempted > 0 and result.failed == 0, number + 1


def test_module_docstring_example_runs():
    result = doctest.testmod(isoberg, optionflags=doctest.ELLIPSIS)
    assert result.attempted > 0 and result.failed == 0

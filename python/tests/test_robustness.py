"""What a script may hand the module by mistake: each call raises the right exception with a
message naming the argument, and nothing brings the interpreter down."""

import os
import resource
import subprocess
import sys
import re
import textwrap

import numpy as np
import pytest

import isoberg

EV_VOLUMES = [14.5, 15.0, 15.5, 16.0, 16.5, 17.0, 17.5, 18.0, 18.5]
EV_ENERGIES = [-3.6687, -3.7031, -3.7255, -3.7378, -3.7416, -3.7382, -3.7287, -3.714, -3.695]
ALL_HELD = {"e0": -3.74, "v0": 16.5, "k0": 76.0, "kp0": 4.5}


def run_isolated(code):
    """Runs code in its own interpreter, so that a crash fails this test, not the whole run."""
    prelude = "import isoberg\nimport numpy as np\n"
    prelude += f"V = {EV_VOLUMES!r}\nE = {EV_ENERGIES!r}\nHELD = {ALL_HELD!r}\n"
    return subprocess.run([sys.executable, "-c", prelude + textwrap.dedent(code)],
                          capture_output=True, text=True, timeout=120)


@pytest.mark.parametrize("call", [
    "isoberg.fit_energy(volume=V, energy=E, fix=HELD)",
    "isoberg.fit_energy(volume=V, energy=E, eos='bm', order=2, fix={'e0': -3.74, 'v0': 16.5, "
    "'k0': 76.0})",
    "isoberg.fit_energy_many([V, V], [E, E], fix=HELD)",
])
def test_an_energy_fit_with_every_parameter_held_is_refused(call):
    run = run_isolated(f"""
        try:
            {call}
        except ValueError as error:
            print(error)
        """)
    assert run.returncode == 0, run.stderr
    assert run.stdout == "fix: every parameter is held or implied: nothing is left to refine\n"


@pytest.mark.parametrize("order", [np.int64(4), np.int32(4), np.uint8(4)])
def test_numpy_integers_are_orders(order):
    expected = isoberg.Model("bm", order=4, kpp0=-0.03)
    assert repr(isoberg.Model("bm", order=order, kpp0=-0.03)) == repr(expected)
    E = np.array(EV_ENERGIES)
    by_int = isoberg.fit_energy(volume=EV_VOLUMES, energy=E, order=3)
    by_numpy = isoberg.fit_energy(volume=EV_VOLUMES, energy=E, order=order - 1)
    assert by_numpy.values == by_int.values
    batch = isoberg.fit_energy_many([EV_VOLUMES], [E], order=order - 1)
    assert batch["k0"][0] == by_int.values["k0"]
    V = np.array([9.0, 8.5, 8.0, 7.5, 7.0])
    P = isoberg.Model().pressure(V, exact=True)
    assert isoberg.fit(pressure=P, volume=V, order=order - 1).values == \
        isoberg.fit(pressure=P, volume=V, order=3).values


def thermal_model():
    return isoberg.Model("bm", order=3, v0=74.7, k0=160, kp0=4, thermal="mgd", theta0=773,
                         gamma0=1.5, q0=1.5, volume_unit="A3", z=4, natoms=2)


FIVE_V = [9.0, 8.5, 8.0, 7.5, 7.0]
# Functions of one input, x the input under test.
NUMBER_TAKERS = {
    "pressure": lambda x: isoberg.Model().pressure(x),
    "pressure exact": lambda x: isoberg.Model().pressure(x, exact=True),
    "volume": lambda x: isoberg.Model().volume(x),
    "bulk_modulus": lambda x: isoberg.Model().bulk_modulus(x),
    "strain": lambda x: isoberg.Model().strain(x),
    "state": lambda x: isoberg.Model().state(volume=x),
    "pressure over temperature": lambda x: thermal_model().pressure(70.0, x),
    "state over temperature": lambda x: thermal_model().state(volume=x),
    "scale": lambda x: isoberg.scale("au-fei2007").pressure(x),
    "scale esd": lambda x: isoberg.scale("au-fei2007").pressure_with_esd(67.0, x),
    "ruby": lambda x: isoberg.ruby_pressure(x),
    "sm_borate": lambda x: isoberg.sm_borate_pressure(x),
    "fit": lambda x: isoberg.fit(pressure=np.resize(np.asarray(x), 5), volume=FIVE_V),
    "fit sigma": lambda x: isoberg.fit(pressure=FIVE_V, volume=FIVE_V, sigma_pressure=x),
    "fit_energy": lambda x: isoberg.fit_energy(volume=EV_VOLUMES,
                                               energy=np.resize(np.asarray(x), 9)),
    "fit_energy_many": lambda x: isoberg.fit_energy_many([EV_VOLUMES],
                                                         [np.resize(np.asarray(x), 9)]),
}
# What NumPy would turn into floats but no number is: text, complex numbers (it would drop the
# imaginary part), dates, records.
NOT_NUMBERS = {
    "str": "8",
    "bytes": b"8",
    "list of str": ["8", "9"],
    "str array": np.array(["8", "9"]),
    "str objects": np.array(["8", "9"], dtype=object),
    "complex": 8 + 1j,
    "complex array": np.array([8 + 1j, 9.0]),
    "dates": np.array(["2020-01-01", "2020-01-02"], dtype="datetime64[D]"),
    "records": np.ones(2, dtype=[("V", "f8")]),
}


@pytest.mark.parametrize("taker", NUMBER_TAKERS)
@pytest.mark.parametrize("value", NOT_NUMBERS)
def test_what_is_no_number_is_a_type_error(taker, value):
    with pytest.raises(TypeError, match=r"expected (a number or )?an array-like of numbers$"):
        NUMBER_TAKERS[taker](NOT_NUMBERS[value])


@pytest.mark.parametrize("call", [
    "thermal.pressure(column, row)",
    "thermal.volume(column, row)",
    "thermal.state(volume=column, temperature=row)",
    "isoberg.Model().bulk_modulus(column, row)",
    "isoberg.scale('au-fei2007').pressure(column, row)",
    "isoberg.ruby_pressure(column, temperature=row)",
    "isoberg.Model().pressure(np.broadcast_to(8.0, (10**8, 10**7)))",
])
def test_inputs_too_large_for_memory_raise_memory_error(call):
    # Broadcast against each other, 10^14 values: more than any machine holds.
    run = run_isolated(f"""
        thermal = isoberg.Model("bm", v0=74.7, k0=160, kp0=4, thermal="mgd", theta0=773,
                                gamma0=1.5, q0=1.5, volume_unit="A3", z=4, natoms=2)
        column = np.full((10**7, 1), 700.0)
        row = np.full((1, 10**7), 300.0)
        try:
            {call}
        except MemoryError:
            print("MemoryError")
        """)
    assert run.returncode == 0, run.stderr
    assert run.stdout == "MemoryError\n"


# Where None means "not given" (the state's other inputs, the model's temperature), and the
# fits, which say that a value a point is needed.
NONE_GIVEN = ("state", "state over temperature", "pressure over temperature", "fit",
              "fit sigma", "fit_energy", "fit_energy_many")


@pytest.mark.parametrize("taker", [t for t in NUMBER_TAKERS if t not in NONE_GIVEN])
def test_none_for_a_number_is_a_type_error(taker):
    # NumPy would read None as nan, and the message would speak of a nan never given.
    with pytest.raises(TypeError, match=r"^expected a number or an array-like of numbers, "
                                        r"not None$"):
        NUMBER_TAKERS[taker](None)


def as_nobody():
    """root is exempt from the limit on processes: a child of root runs as nobody."""
    if os.geteuid() == 0:
        os.setgroups([])
        os.setgid(65534)
        os.setuid(65534)


def without_threads():
    """In the child: no new thread can start, as under a batch system's limit on processes."""
    as_nobody()
    resource.setrlimit(resource.RLIMIT_NPROC, (1, 1))


@pytest.mark.skipif(not hasattr(os, "setuid"), reason="needs POSIX")
@pytest.mark.parametrize("call", [
    "isoberg.Model().pressure(np.linspace(6, 11, 10**6))",
    "isoberg.Model().volume(np.linspace(0, 100, 10**4))",
    "isoberg.fit_energy_many([V] * 500, [E] * 500)['k0']",
])
def test_without_threads_to_spare_the_loops_run_on_the_calling_thread(call):
    code = f"import isoberg\nimport numpy as np\nV = {EV_VOLUMES!r}\nE = {EV_ENERGIES!r}\n" \
           f"print(repr({call}.tolist()))\n"
    try:
        probe = subprocess.run([sys.executable, "-c", "import isoberg"], capture_output=True,
                               timeout=120, preexec_fn=as_nobody)
    except subprocess.SubprocessError:
        probe = None
    if probe is None or probe.returncode != 0:
        pytest.skip("root cannot run the module as nobody here")
    expected = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                              timeout=120)
    limited = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                             timeout=120, preexec_fn=without_threads,
                             env=dict(os.environ, OPENBLAS_NUM_THREADS="1"))
    assert expected.returncode == 0, expected.stderr
    assert limited.returncode == 0, limited.stderr
    assert limited.stdout == expected.stdout


BIG = np.linspace(60.0, 75.0, 10**4)
MODEL = isoberg.Model()
GOLD = isoberg.scale("au-fei2007")
# A bad call of every public function that takes arrays: a misspelt keyword, an argument of
# the wrong type, too many positional arguments, a required one missing. Each raises the
# module's own one-line error naming the argument, never the interpreter's listing of every
# argument given, arrays whole.
BAD_CALLS = [
    (lambda: isoberg.fit(pressur=BIG, volume=BIG), TypeError,
     r"^fit\(\) got an unexpected keyword argument 'pressur' \(did you mean 'pressure'\?\)$"),
    (lambda: isoberg.fit(pressure=BIG, volume=BIG, eos=3), TypeError,
     r"^eos: expected text \(a str\), not 3$"),
    (lambda: isoberg.fit(pressure=BIG, volume=BIG, gauge_kind=BIG, gauge=BIG, scale="pt-fei2007"),
     TypeError, r"^gauge_kind: expected text \(a str\), not a numpy\.ndarray$"),
    (lambda: isoberg.fit(pressure=BIG, volume=BIG, thermal="mgd", natoms="2"), TypeError,
     r"^natoms: expected a number, not '2'$"),
    (lambda: isoberg.fit(BIG, BIG), TypeError,
     r"^fit\(\) takes no positional arguments but 2 were given$"),
    (lambda: isoberg.fit(pressure=BIG), TypeError,
     r"^fit\(\) missing the required argument 'volume' \(or 'length' for an axial fit\)$"),
    (lambda: isoberg.fit(pressure=BIG, volume=BIG, **{"pressure ": 1}), TypeError,
     r"^fit\(\) got an unexpected keyword argument 'pressure ' \(did you mean 'pressure'\?\)$"),
    (lambda: isoberg.fit_energy(volume=BIG, energy=BIG, energy_unit=1), TypeError,
     r"^energy_unit: expected text \(a str\), not 1$"),
    (lambda: isoberg.fit_energy(volumes=BIG, energy=BIG), TypeError,
     r"^fit_energy\(\) got an unexpected keyword argument 'volumes' \(did you mean 'volume'\?\)$"),
    (lambda: isoberg.fit_energy_many([BIG], [BIG], BIG), TypeError,
     r"^fit_energy_many\(\) takes at most 2 positional arguments \(volumes, energies\) but 3 "
     r"were given$"),
    (lambda: isoberg.fit_energy_many([BIG], [BIG], volume_unit=None), TypeError,
     r"^volume_unit: expected text \(a str\), not None$"),
    (lambda: MODEL.pressure(BIG, exact="yes"), TypeError,
     r"^exact: expected True or False, not 'yes'$"),
    (lambda: MODEL.pressure(BIG, 300.0, True), TypeError,
     r"^Model\.pressure\(\) takes at most 2 positional arguments \(volume, temperature\) but 3 "
     r"were given$"),
    (lambda: MODEL.pressure(volumes=BIG), TypeError,
     r"^Model\.pressure\(\) got an unexpected keyword argument 'volumes' \(did you mean "
     r"'volume'\?\)$"),
    (lambda: MODEL.pressure(), TypeError, r"^Model\.pressure\(\) missing the required argument "
                                          r"'volume'$"),
    (lambda: MODEL.pressure(BIG, volume=BIG), TypeError,
     r"^Model\.pressure\(\) got multiple values for argument 'volume'$"),
    (lambda: MODEL.volume(BIG, solver=2), TypeError, r"^solver: expected text \(a str\), not 2$"),
    (lambda: MODEL.volume(BIG, esd=True, sigma_pressure=BIG), TypeError,
     r"^sigma_pressure: expected a number, not a numpy\.ndarray$"),
    (lambda: MODEL.volume(BIG, sigma_temperatur=1.0), TypeError,
     r"^Model\.volume\(\) got an unexpected keyword argument 'sigma_temperatur' \(did you mean "
     r"'sigma_temperature'\?\)$"),
    (lambda: MODEL.bulk_modulus(BIG, temperatures=BIG), TypeError,
     r"^Model\.bulk_modulus\(\) got an unexpected keyword argument 'temperatures'"),
    (lambda: MODEL.bulk_modulus_derivative(BIG, BIG, BIG), TypeError,
     r"^Model\.bulk_modulus_derivative\(\) takes at most 2 positional arguments"),
    (lambda: MODEL.thermal_expansion(volume=BIG, T=BIG), TypeError,
     r"^Model\.thermal_expansion\(\) got an unexpected keyword argument 'T'$"),
    (lambda: MODEL.strain(BIG, BIG), TypeError,
     r"^Model\.strain\(\) takes at most 1 positional argument \(volume\) but 2 were given$"),
    (lambda: MODEL.normalised_pressure(f=BIG), TypeError,
     r"^Model\.normalised_pressure\(\) got an unexpected keyword argument 'f'$"),
    (lambda: MODEL.state(BIG), TypeError,
     r"^Model\.state\(\) takes no positional arguments but 1 was given$"),
    (lambda: MODEL.state(volume=BIG, solver=None), TypeError,
     r"^solver: expected text \(a str\), not None$"),
    (lambda: GOLD.pressure(BIG, temperture=BIG), TypeError,
     r"^Scale\.pressure\(\) got an unexpected keyword argument 'temperture' \(did you mean "
     r"'temperature'\?\)$"),
    (lambda: GOLD.pressure_with_esd(BIG, scale_uncertainty=BIG), TypeError,
     r"^scale_uncertainty: expected True or False, not a numpy\.ndarray$"),
    (lambda: isoberg.ruby_pressure(BIG, scale=BIG), TypeError,
     r"^scale: expected text \(a str\), not a numpy\.ndarray$"),
    (lambda: isoberg.ruby_pressure(BIG, wavelength0="694.2"), TypeError,
     r"^wavelength0: expected a number, not '694\.2'$"),
    (lambda: isoberg.sm_borate_pressure(wavelengths=BIG), TypeError,
     r"^sm_borate_pressure\(\) got an unexpected keyword argument 'wavelengths' \(did you mean "
     r"'wavelength'\?\)$"),
    (lambda: isoberg.diamond_raman_pressure(BIG, wavenumber0=BIG), TypeError,
     r"^wavenumber0: expected a number, not a numpy\.ndarray$"),
    (lambda: isoberg.diamond_raman_pressure(), TypeError,
     r"^diamond_raman_pressure\(\) missing the required argument 'wavenumber'$"),
    (lambda: isoberg.read_data("x.csv", columns=[("aStd", "a_Pt")]), TypeError,
     r"^columns: expected a dict of column names and header names such as \{'aStd': 'a_Pt'\}, "
     r"not a list$"),
    (lambda: isoberg.read_data("x.csv", column={"aStd": "a_Pt"}), TypeError,
     r"^read_data\(\) got an unexpected keyword argument 'column' \(did you mean 'columns'\?\)$"),
    (lambda: isoberg.read_data(BIG), TypeError, r"^path: expected a path"),
    (lambda: isoberg.scale(3), TypeError, r"^name: expected text \(a str\), not 3$"),
    (lambda: isoberg.cell_volume(BIG, bb=BIG), TypeError,
     r"^cell_volume\(\) got an unexpected keyword argument 'bb' \(did you mean 'b'\?\)$"),
    (lambda: isoberg.cell_volume(BIG, BIG, BIG, 90, 90), TypeError,
     r"^cell_volume\(\) missing the required argument 'gamma'$"),
    (lambda: isoberg.strain(BIG, BIG, "lagrangian", BIG), TypeError,
     r"^strain\(\) takes at most 3 positional arguments \(reference, cells, measure\) but 4 "
     r"were given$"),
    (lambda: isoberg.strain(BIG, BIG, measure=BIG), TypeError,
     r"^measure: expected text \(a str\), not a numpy\.ndarray$"),
]


@pytest.mark.parametrize("call,error,message", BAD_CALLS)
def test_a_bad_call_is_one_line_naming_the_argument(call, error, message):
    with pytest.raises(error, match=message) as refused:
        call()
    text = str(refused.value)
    assert "\n" not in text and "incompatible" not in text and len(text) < 200


def test_every_public_function_taking_arrays_has_a_bad_call():
    called = set(re.findall(r"(?:isoberg|MODEL|GOLD)\.(\w+)\(",
                            open(__file__, encoding="utf-8").read().split("BAD_CALLS = [")[1]))
    functions = {name for name in isoberg.__all__
                 if callable(getattr(isoberg, name)) and not isinstance(getattr(isoberg, name),
                                                                        type)}
    methods = {name for cls in (isoberg.Model, isoberg.Scale) for name in vars(cls)
               if not name.startswith("_") and callable(getattr(cls, name))
               and name not in ("from_json", "from_file", "to_json")}
    assert functions - {"forms", "scales"} <= called
    assert methods <= called

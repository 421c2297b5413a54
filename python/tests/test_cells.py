"""Tests of unit cells in Python: cell_volume against closed forms and a Monte Carlo for every
crystal system, strain against NumPy's own eigen-decompositions, and isoberg-strain's numbers."""

import json
import math
import os
import subprocess

import numpy as np
import pytest

import isoberg

STRAIN = os.environ.get("ISOBERG_STRAIN")
STISHOVITE = os.environ.get("ISOBERG_STISHOVITE_DATA")

R3 = math.sqrt(3) / 2


def rad(x):
    return np.radians(x)


# Each system: a cell, the esd's of its free parameters, and the closed forms of V and sigma_V.
SYSTEMS = {
    "cubic": ((11.4545, 11.4545, 11.4545, 90, 90, 90), (0.0008, 0, 0, 0, 0, 0),
              lambda a, b, c, al, be, ga: a ** 3,
              lambda p, s: 3 * p[0] ** 2 * s[0]),
    "tetragonal": ((4.17755, 4.17755, 2.66518, 90, 90, 90), (0.00016, 0, 0.00034, 0, 0, 0),
                   lambda a, b, c, al, be, ga: a * a * c,
                   lambda p, s: math.hypot(2 * p[0] * p[2] * s[0], p[0] ** 2 * s[2])),
    "hexagonal": ((3.2094, 3.2094, 5.2108, 90, 90, 120), (0.0003, 0, 0.0005, 0, 0, 0),
                  lambda a, b, c, al, be, ga: R3 * a * a * c,
                  lambda p, s: R3 * math.hypot(2 * p[0] * p[2] * s[0], p[0] ** 2 * s[2])),
    "trigonal": ((4.9134, 4.9134, 5.4052, 90, 90, 120), (0.0002, 0, 0.0004, 0, 0, 0),
                 lambda a, b, c, al, be, ga: R3 * a * a * c,
                 lambda p, s: R3 * math.hypot(2 * p[0] * p[2] * s[0], p[0] ** 2 * s[2])),
    "orthorhombic": ((4.7535, 10.1943, 5.9807, 90, 90, 90), (0.0004, 0.0009, 0.0005, 0, 0, 0),
                     lambda a, b, c, al, be, ga: a * b * c,
                     lambda p, s: p[0] * p[1] * p[2] * math.sqrt(
                         sum((s[i] / p[i]) ** 2 for i in range(3)))),
    "monoclinic": ((9.746, 8.899, 5.251, 90, 105.63, 90), (0.002, 0.001, 0.001, 0, 0.02, 0),
                   lambda a, b, c, al, be, ga: a * b * c * np.sin(rad(be)),
                   lambda p, s: p[0] * p[1] * p[2] * math.sin(rad(p[4])) * math.sqrt(
                       sum((s[i] / p[i]) ** 2 for i in range(3)) +
                       (rad(s[4]) / math.tan(rad(p[4]))) ** 2)),
    "triclinic": ((8.142, 12.785, 7.159, 94.19, 116.61, 87.68),
                  (0.002, 0.003, 0.002, 0.02, 0.02, 0.02), None, None),
}


def metric(p):
    """The metric of cells, rows of (a, b, c, alpha, beta, gamma), from the dot products."""
    p = np.atleast_2d(np.asarray(p, dtype=float))
    a, b, c = p[:, 0], p[:, 1], p[:, 2]
    ca, cb, cg = np.cos(rad(p[:, 3])), np.cos(rad(p[:, 4])), np.cos(rad(p[:, 5]))
    G = np.empty((len(p), 3, 3))
    G[:, 0, 0], G[:, 1, 1], G[:, 2, 2] = a * a, b * b, c * c
    G[:, 0, 1] = G[:, 1, 0] = a * b * cg
    G[:, 0, 2] = G[:, 2, 0] = a * c * cb
    G[:, 1, 2] = G[:, 2, 1] = b * c * ca
    return G


def numpy_volume(p):
    return np.sqrt(np.linalg.det(metric(p)))


def tied(system, drawn):
    """Cells drawn on their free parameters, with the system's ties."""
    d = np.array(drawn, dtype=float)
    if system in ("cubic",):
        d[:, 1] = d[:, 2] = d[:, 0]
    if system in ("tetragonal", "hexagonal", "trigonal"):
        d[:, 1] = d[:, 0]
    return d


@pytest.mark.parametrize("system", SYSTEMS)
def test_volume_is_the_closed_form(system):
    cell, esd, volume, sigma = SYSTEMS[system]
    V = isoberg.cell_volume(*cell)
    assert isinstance(V, float)
    assert V == pytest.approx(float(numpy_volume(cell)[0]), rel=1e-12)
    if volume:
        assert V == pytest.approx(volume(*cell), rel=1e-13)
        V, sigma_v = isoberg.cell_volume(*cell, sigma=esd, system=system)
        assert sigma_v == pytest.approx(sigma(cell, esd), rel=1e-7)


@pytest.mark.parametrize("system", SYSTEMS)
def test_volume_esd_is_the_monte_carlo_spread(system):
    cell, esd, _, _ = SYSTEMS[system]
    rng = np.random.default_rng(2026)
    drawn = tied(system, np.asarray(cell) + rng.standard_normal((40000, 6)) * np.asarray(esd))
    spread = np.std(numpy_volume(drawn), ddof=1)
    _, sigma_v = isoberg.cell_volume(*cell, sigma=esd, system=system)
    assert sigma_v / spread == pytest.approx(1.0, abs=0.02)


def test_volumes_broadcast_and_independent_esds_propagate():
    a = np.array([[4.0], [4.1]])
    V, sigma_v = isoberg.cell_volume(a, [5.0, 5.1, 5.2], 6.0, 90, [95, 100, 105], 90,
                                     sigma=(0.01, 0.02, 0.0, 0.0, [0.1, 0.2, 0.3], 0.0))
    assert V.shape == sigma_v.shape == (2, 3)
    cells = np.stack(np.broadcast_arrays(a, [5.0, 5.1, 5.2], 6.0, 90, [95, 100, 105], 90), -1)
    assert np.allclose(V, numpy_volume(cells.reshape(-1, 6)).reshape(2, 3), rtol=1e-13)
    # Independent esd's: sigma^2 = sum (dV/dp sigma_p)^2 with NumPy's central differences.
    esd = np.stack(np.broadcast_arrays(0.01, 0.02, 0.0, 0.0, [0.1, 0.2, 0.3], 0.0), -1)
    esd = np.broadcast_to(esd, cells.shape).reshape(-1, 6)
    flat = cells.reshape(-1, 6)
    variance = np.zeros(len(flat))
    for k in range(6):
        h = 1e-6 * flat[:, k]
        up, down = flat.copy(), flat.copy()
        up[:, k] += h
        down[:, k] -= h
        variance += ((numpy_volume(up) - numpy_volume(down)) / (2 * h) * esd[:, k]) ** 2
    assert np.allclose(sigma_v.reshape(-1), np.sqrt(variance), rtol=1e-6)


def strain_from_metrics(reference, cells, measure):
    """Principal strains with no frame: F^T F v = mu v is G w = mu G0 w; with G0 = L L^T its mu
    are the eigenvalues of L^-1 G L^-T (NumPy's Cholesky and eigh)."""
    L = np.linalg.cholesky(metric(reference)[0])
    Li = np.linalg.inv(L)
    mu = np.linalg.eigvalsh(Li @ metric(cells) @ Li.T)
    return (mu - 1) / 2 if measure == "lagrangian" else (1 - 1 / mu) / 2


def vectors_in_frame(p):
    """The cell vectors as columns in the frame Z along c, X along a*, solved in NumPy."""
    a, b, c, al, be, ga = p
    cv = np.array([0, 0, c])
    bv = np.array([0, b * np.sin(rad(al)), b * np.cos(rad(al))])
    az = a * np.cos(rad(be))
    ay = (a * b * np.cos(rad(ga)) - az * bv[2]) / bv[1]
    av = np.array([np.sqrt(a * a - ay * ay - az * az), ay, az])
    return np.column_stack([av, bv, cv])


PAIRS = [
    ((4.17755, 4.17755, 2.66518, 90, 90, 90), [(3.9859, 3.9859, 2.5806, 90, 90, 90),
                                              (4.0576, 4.0576, 2.6217, 90, 90, 90)]),
    ((9.746, 8.899, 5.251, 90, 105.63, 90), [(9.512, 8.771, 5.170, 90, 104.1, 90),
                                            (9.60, 8.85, 5.20, 90, 104.5, 90)]),
    ((8.142, 12.785, 7.159, 94.19, 116.61, 87.68), [(7.981, 12.602, 7.093, 93.42, 116.05, 88.91),
                                                  (8.0, 12.7, 7.1, 94.0, 116.3, 88.0)]),
    ((5.0, 5.0, 5.0, 90, 90, 90), [(5.1, 4.9, 5.05, 91.5, 88.0, 93.0)]),
]


@pytest.mark.parametrize("reference,cells", PAIRS)
def test_principal_strains_are_numpys(reference, cells):
    for measure in ("lagrangian", "eulerian"):
        r = isoberg.strain(reference, cells, measure)
        assert r["principal"].shape == (len(cells), 3)
        assert np.allclose(r["principal"], strain_from_metrics(reference, cells, measure),
                           rtol=0, atol=1e-9)
    r = isoberg.strain(reference, cells, "infinitesimal")
    A0 = vectors_in_frame(reference)
    for k, cell in enumerate(cells):
        F = vectors_in_frame(cell) @ np.linalg.inv(A0)
        expected = np.linalg.eigvalsh((F + F.T) / 2 - np.eye(3))
        assert np.allclose(r["principal"][k], expected, rtol=0, atol=1e-9)
        assert np.allclose(r["tensor"][k], (F + F.T) / 2 - np.eye(3), rtol=0, atol=1e-12)


@pytest.mark.parametrize("reference,cells", PAIRS)
def test_directions_are_unit_eigenvectors_with_their_angles_to_the_axes(reference, cells):
    for measure in ("lagrangian", "eulerian", "infinitesimal"):
        r = isoberg.strain(reference, cells, measure)
        for k, cell in enumerate(cells):
            D, T = r["directions"][k], r["tensor"][k]
            assert np.allclose(D.T @ D, np.eye(3), atol=1e-12)
            assert np.allclose(T @ D, D * r["principal"][k], atol=1e-14)
            assert np.all(D[np.abs(D).argmax(axis=0), range(3)] > 0)
            A = vectors_in_frame(reference if measure != "eulerian" else cell)
            cosines = D.T @ (A / np.linalg.norm(A, axis=0))
            assert np.allclose(r["angles_to_axes"][k], np.degrees(np.arccos(cosines)), atol=1e-9)
        volume_strain = numpy_volume(cells) / numpy_volume(reference) - 1
        assert np.allclose(r["volume_strain"], volume_strain, rtol=1e-12, atol=1e-15)


def test_strain_esds_are_the_monte_carlo_spread():
    reference, cells = PAIRS[2]
    cell = np.array(cells[0])
    ref_esd = np.array([0.002, 0.003, 0.002, 0.02, 0.03, 0.02])
    esd = np.array([0.003, 0.002, 0.002, 0.03, 0.02, 0.02])
    for measure in ("lagrangian", "eulerian", "infinitesimal"):
        r = isoberg.strain(reference, cell, measure, sigma=esd, reference_sigma=ref_esd)
        rng = np.random.default_rng(11)
        n = 20000
        drawn_refs = np.asarray(reference) + rng.standard_normal((n, 6)) * ref_esd
        drawn = cell + rng.standard_normal((n, 6)) * esd
        values = np.array([isoberg.strain(drawn_refs[k], drawn[k], measure)["principal"]
                           for k in range(n)])
        spread = values.std(axis=0, ddof=1)
        assert np.allclose(r["sigma_principal"] / spread, 1.0, atol=0.03), measure


def test_strain_esds_of_many_cells_from_one_reference():
    reference = np.array([9.746, 8.899, 5.251, 90, 105.63, 90])
    cell = np.array([9.512, 8.771, 5.170, 90, 104.1, 90])
    esd = np.array([0.002, 0.001, 0.001, 0, 0.02, 0])
    r = isoberg.strain(reference, cell, sigma=esd, system="monoclinic")
    rng = np.random.default_rng(5)
    drawn = cell + rng.standard_normal((40000, 6)) * esd
    many = isoberg.strain(reference, drawn)
    spread = many["principal"].std(axis=0, ddof=1)
    assert np.allclose(r["sigma_principal"] / spread, 1.0, atol=0.02)
    assert r["sigma_volume_strain"] / many["volume_strain"].std(ddof=1) == \
        pytest.approx(1.0, abs=0.02)


@pytest.mark.skipif(STRAIN is None or STISHOVITE is None,
                    reason="needs ISOBERG_STRAIN and ISOBERG_STISHOVITE_DATA")
def test_strain_gives_isoberg_strains_numbers():
    run = subprocess.run([STRAIN, STISHOVITE, "--format", "json"], capture_output=True,
                         text=True, check=True)
    report = json.loads(run.stdout)
    with open(STISHOVITE, encoding="utf-8") as f:
        d = np.genfromtxt([row for row in f if not row.startswith("#")], delimiter=",",
                          names=True)
    cells = np.column_stack([d["a"], d["a"], d["c"], np.full(len(d), 90.0),
                             np.full(len(d), 90.0), np.full(len(d), 90.0)])
    esd = np.column_stack([d["siga"], d["siga"], d["sigc"], np.zeros(len(d)), np.zeros(len(d)),
                           np.zeros(len(d))])
    r = isoberg.strain(cells[0], cells[1:], sigma=esd[1:], reference_sigma=esd[0],
                       system="tetragonal")
    for k, row in enumerate(report["rows"][1:]):
        assert row["principal"] == list(r["principal"][k])
        assert row["sigma_principal"] == list(r["sigma_principal"][k])
        assert row["tensor"] == r["tensor"][k].tolist()


@pytest.mark.parametrize("call,error,message", [
    (lambda: isoberg.cell_volume("4", 4, 4, 90, 90, 90), TypeError,
     r"^a: expected a number or an array-like of numbers$"),
    (lambda: isoberg.cell_volume(4, 4, 4, 90, None, 90), TypeError, r"^beta: expected"),
    (lambda: isoberg.cell_volume(4, 4, 4, 90, 90, 90, volume=1), TypeError,
     r"^cell_volume\(\) got an unexpected keyword argument 'volume'$"),
    (lambda: isoberg.cell_volume(4, 4, 4, 90, 90, 90, sigma="0.1"), TypeError, r"^sigma: "),
    (lambda: isoberg.cell_volume(4, 4, 4, 90, 90, 90, sigma=(0.1, 0.1)), ValueError,
     r"^sigma: six esd's \(of a, b, c, alpha, beta, gamma\), not 2$"),
    (lambda: isoberg.cell_volume(4, 4, 4, 90, 90, 90, sigma=(0.1, 0, 0, -1, 0, 0)), ValueError,
     r"^sigma: the esd of alpha must be a finite number not below 0, not -1$"),
    (lambda: isoberg.cell_volume(4, 4, 4, 90, [90, 180], 90), ValueError,
     r"^beta: values must be between 0 and 180 degrees, not 180$"),
    (lambda: isoberg.cell_volume(4, 4, 4, 0, 90, 90), ValueError,
     r"^alpha: values must be between 0 and 180 degrees, not 0$"),
    (lambda: isoberg.cell_volume(4, -1, 4, 90, 90, 90), ValueError,
     r"^b: values must be above 0, not -1$"),
    (lambda: isoberg.cell_volume(4, 4, 4, 120, 120, 120), ValueError,
     r"^alpha: the angles alpha 120, beta 120, gamma 120 close no cell"),
    (lambda: isoberg.cell_volume(4, 4.1, 4, 90, 90, 90, system="cubic"), ValueError,
     r"^b: 4.1 breaks cubic symmetry \(b would be 4 within 3 esd's\)$"),
    (lambda: isoberg.cell_volume(4, 4, 4, 90, 90, 90, system="cubo"), ValueError,
     r"^system: unknown crystal system 'cubo'"),
    (lambda: isoberg.cell_volume(4, 4, 4, 90, 90, 90, system=1), TypeError,
     r"^system: expected a str, not 1$"),
    (lambda: isoberg.cell_volume([4, 4], [4, 4, 4], 4, 90, 90, 90), ValueError,
     r"^cell_volume: the shapes of the arguments do not broadcast together$"),
    (lambda: isoberg.strain([4, 4, 4, 90, 90, 90], [4, 4, 4, 90, 90, 90], "green"), ValueError,
     r"^measure: unknown measure 'green' \(use 'lagrangian', 'eulerian' or 'infinitesimal'\)$"),
    (lambda: isoberg.strain([4, 4, 4, 90, 90, 90], [4, 4, 4, 90, 90, 90], 1), TypeError,
     r"^measure: expected text \(a str\), not 1$"),
    (lambda: isoberg.strain([4, 4, 4, 90, 90], [4, 4, 4, 90, 90, 90]), ValueError,
     r"^reference: rows of six cell parameters"),
    (lambda: isoberg.strain([4, 4, 4, 90, 90, 90], [[4, 4, 4]]), ValueError,
     r"^cells: rows of six cell parameters \(a, b, c, alpha, beta, gamma\), not an array of "
     r"shape \(1, 3\)$"),
    (lambda: isoberg.strain([4, 4, 4, 90, 90, 90], "cells"), TypeError, r"^cells: expected"),
    (lambda: isoberg.strain([4, 4, 4, 90, 90, 90], [[4, 4, 4, 90, 90, 90], [4, 4, 4, 90, 180, 90]]),
     ValueError, r"^cells: row 1: the angle beta 180 is not between 0 and 180 degrees$"),
    (lambda: isoberg.strain([4, 4, 4, 90, 90, 200], [4, 4, 4, 90, 90, 90]), ValueError,
     r"^reference: the angle gamma 200 is not between 0 and 180 degrees$"),
    (lambda: isoberg.strain([4, 4, 4, 90, 90, 90], [4, 4, 4, 90, 90, 90], sigma=[[1, 2]]),
     ValueError, r"^sigma: rows of six esd's, one for each cell \(or one row for all\)$"),
    (lambda: isoberg.strain([4, 4, 4, 90, 90, 90], [4, 4, 4, 90, 90, 90], frame="x"), TypeError,
     r"^strain\(\) got an unexpected keyword argument 'frame'$"),
])
def test_wrong_arguments_are_refused_in_one_line(call, error, message):
    with pytest.raises(error, match=message) as raised:
        call()
    assert "\n" not in str(raised.value)


def test_docstrings_stub_and_exports():
    stub = open(os.path.join(os.path.dirname(isoberg.__file__), "__init__.pyi"),
                encoding="utf-8").read()
    for fn in (isoberg.cell_volume, isoberg.strain):
        assert fn.__doc__ and f"def {fn.__name__}(" in stub
        assert fn.__name__ in isoberg.__all__

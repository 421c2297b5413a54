"""The isoberg module's array paths beside the plain NumPy Birch-Murnaghan formula, in one run.

Prints nanoseconds per element (the best of several runs of each) and the NumPy/isoberg ratio
of the pressure over a million volumes (goal: at least 2.5x).
Run with Debian's python3 and the built package on PYTHONPATH:
    PYTHONPATH=build/release/python /usr/bin/python3 bench/python/array_bench.py
"""

import timeit

import numpy as np

import isoberg

V0, K0, KP = 10.0, 100.0, 4.0
N = 1_000_000
REPEATS = 15


def numpy_bm3(V):
    x = (V0 / V) ** (2 / 3)
    return 1.5 * K0 * (x**3.5 - x**2.5) * (1 + 0.75 * (KP - 4) * (x - 1))


def per_element(fn, n):
    return min(timeit.repeat(fn, number=1, repeat=REPEATS)) / n * 1e9


def main():
    m = isoberg.Model("bm", order=3, v0=V0, k0=K0, kp0=KP)
    V = np.linspace(6.0, 14.0, N)
    P = np.linspace(-15.0, 1000.0, N // 10)
    # Interleaved so that the machine's load falls alike on both.
    numpy_ns, isoberg_ns = [], []
    for _ in range(3):
        numpy_ns.append(per_element(lambda: numpy_bm3(V), N))
        isoberg_ns.append(per_element(lambda: m.pressure(V), N))
    numpy_best, isoberg_best = min(numpy_ns), min(isoberg_ns)
    exact = per_element(lambda: m.pressure(V, exact=True), N)
    precise = per_element(lambda: m.volume(P), len(P))
    search = per_element(lambda: m.volume(P, solver="calculator"), len(P))
    state = per_element(lambda: m.state(pressure=P), len(P))
    print(f"numpy BM3 formula            {numpy_best:8.2f} ns/element")
    print(f"isoberg pressure (vector)    {isoberg_best:8.2f} ns/element")
    print(f"isoberg pressure (exact)     {exact:8.2f} ns/element")
    print(f"isoberg volume (precise)     {precise:8.2f} ns/element")
    print(f"isoberg volume (calculator)  {search:8.2f} ns/element")
    print(f"isoberg state from pressure  {state:8.2f} ns/element")
    ratio = numpy_best / isoberg_best
    verdict = "met" if ratio >= 2.5 else "missed"
    print(f"ratio numpy/isoberg pressure {ratio:8.2f}x (goal at least 2.5x: {verdict})")


if __name__ == "__main__":
    main()

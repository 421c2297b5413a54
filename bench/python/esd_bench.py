"""Volumes with their esd's over temperature, beside the volumes alone, in one run.

Times m.volume(P, T, esd=True) of the MgO model fitted to the P-V-T data (five refined
parameters) over 10^6 pairs of pressure (0-100 GPa) and temperature (300-3000 K) on the cores the
process may use (goal: under 2 s on two), beside m.volume(P, T) of the same pairs, the floor.
Run with Debian's python3 and the built package on PYTHONPATH, on two cores for the goal:
    PYTHONPATH=build/release/python taskset -c 0,1 /usr/bin/python3 bench/python/esd_bench.py
"""

import os
import time

import numpy as np

import isoberg

HERE = os.path.dirname(os.path.abspath(__file__))
MODEL = os.path.join(HERE, "..", "..", "tests", "table", "data", "mgo_pvt_mgd.json")
PAIRS = 1_000_000
GOAL = 2.0


def best_time(fn, repeat=3):
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - start)
    return best


def main():
    model = isoberg.Model.from_file(MODEL)
    rng = np.random.default_rng(20270103)
    pressures = rng.uniform(0.0, 100.0, PAIRS)
    temperatures = rng.uniform(300.0, 3000.0, PAIRS)
    cores = len(os.sched_getaffinity(0))
    with_esd = best_time(lambda: model.volume(pressures, temperatures, esd=True))
    floor = best_time(lambda: model.volume(pressures, temperatures))
    if cores <= 2:
        verdict = "met" if with_esd < GOAL else "missed"
    else:
        verdict = "run on two cores to judge"
    print(f"BM_VolumeWithEsd_1e6_pairs  {with_esd:.3f} s on {cores} cores "
          f"(goal {GOAL} s on two: {verdict})")
    print(f"Floor_Volume_1e6_pairs      {floor:.3f} s")
    print(f"ratio VolumeWithEsd / Volume  {with_esd / floor:.2f}x")


if __name__ == "__main__":
    main()

"""The module's fits beside the fit library's own times, in one run.

Prints the time of isoberg.fit on the MgO data beside the library's fit of the same data
(fit_bench's BM_FitMgOBm3, run here as a process; goal: within 2x), of isoberg.fit over
temperature on the MgO P-V-T data beside the library's (pvt_fit_bench's BM_FitMgOMgdBm3; goal:
within 1.5x), of one isoberg.fit_energy
of an 11-point scan beside the library's fit of a scan made the same way (energy_fit_bench's
BM_FitEnergyBm3Eleven), and the rate of isoberg.fit_energy_many over 100000 such scans (goal:
all of them in under a minute on two cores). Run with Debian's python3, the built package on PYTHONPATH and the build tree:
    PYTHONPATH=build/release/python /usr/bin/python3 bench/python/fit_bench.py build/release
"""

import json
import os
import subprocess
import sys
import time
import timeit

import numpy as np

import isoberg

HERE = os.path.dirname(os.path.abspath(__file__))
MGO = os.path.join(HERE, "..", "..", "tests", "fit", "data", "MgO_Dewaele2000.csv")
MGO_PVT = os.path.join(HERE, "..", "..", "tests", "fit", "data", "MgO_Dewaele2000_PVT.csv")
GPA_PER_EV_A3 = 1.602176634e-19 / 1e-30 / 1e9
CURVES = 100_000


def library_time(program, name, repeat=7):
    """The library's time of one benchmark in seconds: the best of `repeat` runs, as
    best_time takes the module's."""
    done = subprocess.run([program, f"--benchmark_filter=^{name}$", "--benchmark_format=json",
                           f"--benchmark_repetitions={repeat}", "--benchmark_min_time=0.05"],
                          capture_output=True, text=True, check=True)
    runs = [run for run in json.loads(done.stdout)["benchmarks"]
            if run.get("run_type") == "iteration"]
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[runs[0]["time_unit"]]
    return min(run["real_time"] for run in runs) * scale


def best_time(fn, repeat=7):
    number = 50
    return min(timeit.repeat(fn, number=number, repeat=repeat)) / number


def tungsten_scans(count, seed=11):
    """Eleven tungsten-like cells from 0.88 V0 to 1.12 V0 with 1 meV of noise, at -4e5 eV, as
    energy_fit_bench fits them (Birch-Murnaghan 3rd order, V0 16.5, K0 310, K'0 4.3)."""
    V0, K0, Kp0 = 16.5, 310.0, 4.3
    V = V0 * (0.88 + 0.024 * np.arange(11))
    f = ((V0 / V) ** (2 / 3) - 1) / 2
    E = -4e5 + 9 * K0 / GPA_PER_EV_A3 * V0 * (f**2 / 2 + 1.5 * (Kp0 - 4) * f**3 / 3)
    noise = np.random.default_rng(seed).normal(0.0, 1e-3, (count, V.size))
    return np.tile(V, (count, 1)), E + noise


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join("build", "release")
    d = isoberg.read_data(MGO)
    t = isoberg.read_data(MGO_PVT)

    def mgo():
        isoberg.fit(pressure=d["P"], volume=d["V"], sigma_pressure=d["sigP"],
                    sigma_volume=d["sigV"], temperature=300)

    def mgo_pvt():
        isoberg.fit(pressure=t["P"], volume=t["V"], sigma_pressure=t["sigP"],
                    sigma_volume=t["sigV"], temperature=t["T"], sigma_temperature=t["sigT"],
                    thermal="mgd", natoms=2, z=4, volume_unit="A3", fix={"theta0": 773})

    V, E = tungsten_scans(CURVES)

    def one_scan():
        isoberg.fit_energy(volume=V[0], energy=E[0])

    # Python and library interleaved, so that the machine's load falls alike on both.
    python_mgo, python_scan, library_mgo, library_scan = [], [], [], []
    python_pvt, library_pvt = [], []
    for _ in range(3):
        python_mgo.append(best_time(mgo))
        library_mgo.append(library_time(os.path.join(build, "bench", "fit", "fit_bench"),
                                        "BM_FitMgOBm3"))
        python_pvt.append(best_time(mgo_pvt, repeat=5))
        library_pvt.append(library_time(os.path.join(build, "bench", "fit", "pvt_fit_bench"),
                                        "BM_FitMgOMgdBm3", repeat=5))
        python_scan.append(best_time(one_scan))
        library_scan.append(library_time(os.path.join(build, "bench", "fit", "energy_fit_bench"),
                                         "BM_FitEnergyBm3Eleven"))
    library_mgo, library_scan, library_pvt = min(library_mgo), min(library_scan), min(library_pvt)
    start = time.perf_counter()
    batch = isoberg.fit_energy_many(V, E)
    batch_seconds = time.perf_counter() - start
    converged = int(np.sum(batch["status"] == "converged"))

    ratio = min(python_mgo) / library_mgo
    print(f"isoberg.fit, MgO BM3             {min(python_mgo) * 1e6:10.1f} us")
    print(f"library fit, MgO BM3             {library_mgo * 1e6:10.1f} us")
    print(f"ratio isoberg.fit/library        {ratio:10.2f}x (goal within 2x: "
          f"{'met' if ratio <= 2 else 'missed'})")
    pvt_ratio = min(python_pvt) / library_pvt
    print(f"isoberg.fit, MgO P-V-T MGD       {min(python_pvt) * 1e6:10.1f} us")
    print(f"library fit, MgO P-V-T MGD       {library_pvt * 1e6:10.1f} us")
    print(f"ratio isoberg.fit/library        {pvt_ratio:10.2f}x (goal within 1.5x: "
          f"{'met' if pvt_ratio <= 1.5 else 'missed'})")
    # The two scans share their recipe but not their noise draw (NumPy's here, the C++
    # library's there), so their iterations may differ: no ratio is drawn from them.
    print(f"isoberg.fit_energy, 11 points    {min(python_scan) * 1e6:10.1f} us")
    print(f"library energy fit, 11 points    {library_scan * 1e6:10.1f} us (its own draw)")
    print(f"fit_energy_many, {CURVES} curves of 11 points on {os.cpu_count()} cores: "
          f"{batch_seconds:.2f} s, {CURVES / batch_seconds:.0f} curves/s, {converged} converged "
          f"(goal under 60 s: {'met' if batch_seconds < 60 else 'missed'})")


if __name__ == "__main__":
    main()

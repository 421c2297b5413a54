#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Records what isoberg-fit --format json gives for every data set of tests/fit/data and
../shared/data with its natural choices (and a few others), or compares a build's results with a
record: the parameters to 1e-9 relative, the esd's, covariances and chi^2 to 1e-6, everything
else listed where it differs. For a change of the minimiser or its tolerances:

    fit_results.py record ISOBERG_FIT record.json   (before)
    fit_results.py compare ISOBERG_FIT record.json  (after; exit 1 past the tolerances)
"""
import json
import math
import pathlib
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
DATA = HERE / "data"
SHARED = HERE.parents[2] / "shared" / "data"

MGO = DATA / "MgO_Dewaele2000.csv"
MGO_PVT = DATA / "MgO_Dewaele2000_PVT.csv"
ARGON = DATA / "Ar_LJ_fcc_energy.txt"
MGD = ["--thermal", "mgd", "--natoms", "2", "--z", "4", "--volume-unit", "A3",
       "--fix", "theta0=773"]


def cases():
    """(name, file, arguments) of every recorded run."""
    isothermal = [MGO, SHARED / "pyrope_Zhang1998_cell.csv",
                  SHARED / "stishovite_Andrault2003_cell.csv"]
    for path in isothermal:
        if not path.exists():
            continue
        for eos in ["birch-murnaghan", "vinet", "natural-strain", "murnaghan"]:
            yield f"{path.stem} {eos}", path, ["--eos", eos, "--compare-orders"]
        yield f"{path.stem} unweighted", path, ["--weights", "none"]
        yield f"{path.stem} unscaled", path, ["--esd", "unscaled", "--order", "4"]
        yield f"{path.stem} held", path, ["--fix", "kp0=4.5", "--exclude", "1,3"]
    yield "PVT mgd", MGO_PVT, MGD
    yield "PVT mgd vinet", MGO_PVT, MGD + ["--eos", "vinet"]
    for kind in ["calculator", "fei", "hp98", "linear"]:
        yield f"PVT {kind}", MGO_PVT, ["--thermal", kind]
    yield "PVT hp", MGO_PVT, ["--thermal", "hp", "--natoms", "2", "--z", "4",
                              "--volume-unit", "A3"]
    yield "PVT tange", MGO_PVT, ["--thermal", "tange", "--natoms", "2", "--z", "4",
                                 "--volume-unit", "A3", "--fix", "theta0=773"]
    for scale in ["pt-fei2007", "pt-holmes1989", "pt-matsui2009"]:
        yield f"PVT gauge {scale}", MGO_PVT, MGD + ["--scale", scale, "--columns", "aStd=a_Pt"]
    yield "PV gauge at 300 K", MGO_PVT, ["--scale", "pt-fei2007", "--columns", "aStd=a_Pt",
                                         "--temperature", "300"]
    scales = SHARED / "scales"
    for table, column in [("matsui2009_table3_part", "P_GPa"),
                          ("tange2009_table5_part", "P_vinet_GPa")]:
        path = scales / f"{table}.csv"
        if path.exists():
            for kind in ["hp98", "calculator"]:
                yield f"{table} {kind}", path, [
                    "--columns", f"V=V_over_V0,T=T_K,P={column}", "--thermal", kind]
    yield "E-V", ARGON, ["--energy", "--compare-orders"]
    yield "E-V vinet", ARGON, ["--energy", "--eos", "vinet", "--compare-orders"]
    yield "E-V held", ARGON, ["--energy", "--fix", "kp0=8", "--exclude", "2"]


def run(program, path, arguments):
    done = subprocess.run([program, str(path), "--format", "json", *arguments],
                          capture_output=True, text=True, check=False)
    if done.returncode != 0:
        return {"failed": done.returncode, "stderr": done.stderr.strip()}
    return json.loads(done.stdout)


PARAMETER_TOLERANCE = 1e-9
ESD_TOLERANCE = 1e-6


def tolerance_of(path):
    """The tolerance of a number at this place of the JSON, or None for an exact one."""
    last = path[-1] if path else ""
    inside = set(path)
    if inside & {"covariance", "unscaledCovariance", "esds", "correlation"}:
        return ESD_TOLERANCE
    if last in {"chi2", "chi2PerDof", "largestResidual", "fTestProbability"}:
        return ESD_TOLERANCE
    if "points" in inside or "residuals" in inside:
        return ESD_TOLERANCE
    return PARAMETER_TOLERANCE


def differences(before, after, path=()):
    """(path, before, after, beyond tolerance) of every differing leaf."""
    if isinstance(before, dict) and isinstance(after, dict):
        for key in sorted(set(before) | set(after)):
            yield from differences(before.get(key), after.get(key), path + (key,))
    elif isinstance(before, list) and isinstance(after, list) and len(before) == len(after):
        for i, (b, a) in enumerate(zip(before, after)):
            yield from differences(b, a, path + (str(i),))
    elif (isinstance(before, float) and isinstance(after, (int, float))
          and not isinstance(after, bool)):
        if before != after:
            scale = max(abs(before), abs(after))
            relative = abs(before - after) / scale if scale > 0 else 0.0
            limit = tolerance_of(path)
            # Numbers near zero beside their row (a correlation near 0, a residual) in absolute
            # terms.
            beyond = relative > limit and abs(before - after) > limit
            if math.isnan(before) and math.isnan(after):
                return
            yield path, before, after, beyond, relative
    elif before != after:
        yield path, before, after, path[-1] != "iterations", None


def main():
    mode, program, record = sys.argv[1:4]
    if mode == "record":
        results = {name: run(program, path, arguments) for name, path, arguments in cases()}
        pathlib.Path(record).write_text(json.dumps(results, indent=1) + "\n")
        return 0
    recorded = json.loads(pathlib.Path(record).read_text())
    failures = 0
    for name, path, arguments in cases():
        after = run(program, path, arguments)
        worst = 0.0
        for where, b, a, beyond, relative in differences(recorded[name], after):
            if relative is not None:
                worst = max(worst, relative)
            if beyond:
                failures += 1
                print(f"{name}: {'/'.join(where)}: {b} -> {a}"
                      + (f" (relative {relative:.2g})" if relative is not None else ""))
        print(f"{name}: largest relative change {worst:.2g}")
    print(f"{failures} beyond the tolerances")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

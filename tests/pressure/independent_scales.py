#!/usr/bin/python3
"""Every shipped volume scale against its published formula, evaluated here apart from the engine.

Each scale of model/scales/ is an isotherm at Tref as its paper writes it, with x = V/V0:

    Vinet: P = 3 K0 (1 - y) / y^2 exp(3/2 (K'0 - 1)(1 - y)),  y = x^(1/3),
    BM3:   P = 3 K0 f (1 + 2f)^(5/2) [1 + 3/2 (K'0 - 4) f],  f = (x^(-2/3) - 1) / 2,
    BM4:   BM3 with 3/2 [K0 K''0 + (K'0 - 4)(K'0 - 3) + 35/9] f^2 inside the bracket,

carried to T in one of these ways. The Mie-Grueneisen-Debye thermal pressure adds

    gamma / V [E(theta, T) - E(theta, Tref)],
    E(theta, T) = 9 n Z k_B T (T/theta)^3 int_0^(theta/T) t^3 / (e^t - 1) dt,

with gamma(V) and theta(V) by the law the scale names: gamma = gamma0 x^q with
theta = theta0 exp((gamma0 - gamma) / q) (mgd) or theta = theta0 x^-gamma as Fei et al. (2007)
print it (mgd-power); Tange's gamma = gamma0 (1 + a (x^b - 1)) and Speziale's
gamma = gamma0 exp(q0/q1 (x^q1 - 1)), whose theta comes here from gamma = -dln(theta)/dln(V) by
quadrature, not from a closed form. Platinum's electronic pressure of Tsuchiya and Kawamura
(2002), Table I, adds Pel(T) - Pel(Tref), linear between its printed values. The linear thermal
pressure adds [alpha K_T + (dK_T/dT)_V ln(V0/V)] (T - Tref). The high-temperature form (the
calculator's rule) takes the isotherm at T with V0(T) = V0 exp(int_Tref^T (a0 + a1 T) dT) and
K0(T) = K0 + dK/dT (T - Tref). An isotherm without a thermal model is evaluated as it is.

The Debye integral is a Gauss-Legendre quadrature (NumPy), not the GSL function the engine uses.
isoberg-pressure is run at V/V0 = 0.95, 0.85 and 0.75 and those of T = 300, 1500 and 2500 K
that lie in the scale's temperature range; its pressure must agree to 1e-6 relative. Exit
status 0 when every scale agrees, 1 otherwise.
"""

import argparse
import json
import pathlib
import subprocess
import sys

import numpy as np

BOLTZMANN = 1.380649e-23  # J/K, exact (SI 2019)
GPA_PER_JOULE_PER_CUBIC_ANGSTROM = 1e21
RATIOS = (0.95, 0.85, 0.75)
TEMPERATURES = (300.0, 1500.0, 2500.0)
TOLERANCE = 1e-6

NODES, WEIGHTS = np.polynomial.legendre.leggauss(96)


def debye_integral(upper):
    """int_0^upper t^3 / (e^t - 1) dt by Gauss-Legendre on [0, upper]."""
    t = 0.5 * upper * (NODES + 1.0)
    return 0.5 * upper * float(np.sum(WEIGHTS * t**3 / np.expm1(t)))


def thermal_energy(atoms, theta, temperature):
    """The Debye thermal energy of the cell, in J."""
    return (9.0 * atoms * BOLTZMANN * temperature * (temperature / theta) ** 3
            * debye_integral(theta / temperature))


# Pel of platinum in GPa at 0, 100, ..., 5000 K: Tsuchiya and Kawamura (2002), Phys. Rev. B 66,
# 094115, Table I, as printed.
PLATINUM_ELECTRONIC = np.array([
    0.00, 0.01, 0.02, 0.04, 0.06, 0.08, 0.11, 0.14, 0.17, 0.21, 0.25,
    0.29, 0.34, 0.39, 0.45, 0.51, 0.57, 0.63, 0.70, 0.77, 0.85,
    0.95, 1.01, 1.09, 1.16, 1.23, 1.31, 1.39, 1.47, 1.56, 1.64,
    1.73, 1.82, 1.91, 2.01, 2.11, 2.20, 2.31, 2.41, 2.52, 2.63,
    2.73, 2.85, 2.96, 3.08, 3.20, 3.32, 3.44, 3.57, 3.70, 3.82])
ELECTRONIC = {"pt-tsuchiya2002": PLATINUM_ELECTRONIC}


def isotherm(model, v0, k0, volume):
    x = volume / v0
    kp0 = model["Kp0"]
    eos = model["eos"].lower()
    if eos == "vinet":
        y = x ** (1.0 / 3.0)
        return 3.0 * k0 * (1.0 - y) / y**2 * np.exp(1.5 * (kp0 - 1.0) * (1.0 - y))
    assert eos == "birch-murnaghan" and model["order"] in (3, 4)
    f = (x ** (-2.0 / 3.0) - 1.0) / 2.0
    bracket = 1.0 + 1.5 * (kp0 - 4.0) * f
    if model["order"] == 4:
        bracket += 1.5 * (k0 * model["Kpp0"] + (kp0 - 4.0) * (kp0 - 3.0) + 35.0 / 9.0) * f**2
    return 3.0 * k0 * f * (1.0 + 2.0 * f) ** 2.5 * bracket


def theta_by_quadrature(theta0, gamma_at, v0, volume):
    """theta0 exp(-int_ln V0^ln V gamma dln V), by Gauss-Legendre."""
    half = 0.5 * np.log(volume / v0)
    t = half * (NODES + 1.0)
    return theta0 * np.exp(-half * float(np.sum(WEIGHTS * gamma_at(v0 * np.exp(t)))))


def debye_gamma_theta(thermal, v0, volume):
    kind = thermal["kind"]
    gamma0, theta0 = thermal["gamma0"], thermal["theta0"]
    x = volume / v0
    if kind == "tange":
        a, b = thermal["aTange"], thermal["bTange"]
        def gamma_at(v):
            return gamma0 * (1.0 + a * ((v / v0) ** b - 1.0))
        return gamma_at(volume), theta_by_quadrature(theta0, gamma_at, v0, volume)
    if kind == "speziale":
        q0, q1 = thermal["q0"], thermal["q1"]
        def gamma_at(v):
            return gamma0 * np.exp(q0 / q1 * ((v / v0) ** q1 - 1.0))
        return gamma_at(volume), theta_by_quadrature(theta0, gamma_at, v0, volume)
    q = thermal["q0"]
    gamma = gamma0 * x**q
    if kind == "mgd-power":
        return gamma, theta0 * x ** (-gamma)
    assert kind == "mgd"
    return gamma, theta0 * np.exp((gamma0 - gamma) / q)


def electronic_pressure(name, temperature):
    table = ELECTRONIC[name]
    return float(np.interp(temperature, np.arange(len(table)) * 100.0, table))


def pressure(model, volume, temperature):
    v0, k0, tref = model["V0"], model["K0"], model["Tref"]
    assert model["volume_unit"] == "A3" and model["pressure_unit"] == "GPa"
    thermal = model.get("thermal")
    if thermal is None:
        return isotherm(model, v0, k0, volume)
    kind = thermal["kind"]
    if kind == "calculator":
        # alpha0 in 1e-5/K and alpha1 in 1e-8/K^2, as the model file stores them.
        a0, a1 = model.get("alpha0", 0.0) * 1e-5, model.get("alpha1", 0.0) * 1e-8
        expansion = a0 * (temperature - tref) + 0.5 * a1 * (temperature**2 - tref**2)
        return isotherm(model, v0 * np.exp(expansion),
                        k0 + model.get("dKdT", 0.0) * (temperature - tref), volume)
    cold = isotherm(model, v0, k0, volume)
    if kind == "linear":
        slope = thermal["alphaKT"] + thermal.get("dKdTV", 0.0) * np.log(v0 / volume)
        return cold + slope * (temperature - tref)
    gamma, theta = debye_gamma_theta(thermal, v0, volume)
    atoms = model["natoms"] * model["z"]
    energy = thermal_energy(atoms, theta, temperature) - thermal_energy(atoms, theta, tref)
    hot = cold + gamma / volume * energy * GPA_PER_JOULE_PER_CUBIC_ANGSTROM
    if "electronic" in thermal:
        hot += (electronic_pressure(thermal["electronic"], temperature)
                - electronic_pressure(thermal["electronic"], tref))
    return hot


def program_pressures(program, name, volumes, temperature):
    run = subprocess.run(
        [program, "--scale", name, "--volume", ",".join(repr(v) for v in volumes),
         "--temperature", repr(temperature), "--json"],
        capture_output=True, text=True, check=False)
    if run.returncode != 0:
        raise RuntimeError(f"{name}: isoberg-pressure failed: {run.stderr.strip()}")
    return [row["P"] for row in json.loads(run.stdout)["rows"]]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--scales", required=True, type=pathlib.Path)
    args = parser.parse_args()
    files = sorted(args.scales.glob("*.json"))
    if not files:
        print(f"no scale files in {args.scales}")
        return 1
    failures = 0
    for path in files:
        scale = json.loads(path.read_text())
        model = scale["model"]
        volumes = [ratio * model["V0"] for ratio in RATIOS]
        lowest, highest = scale["temperature_range"]
        for temperature in (t for t in TEMPERATURES if lowest <= t <= highest):
            got = program_pressures(args.program, scale["scale"], volumes, temperature)
            for volume, value in zip(volumes, got):
                expected = pressure(model, volume, temperature)
                relative = abs(value - expected) / abs(expected)
                status = "ok" if relative <= TOLERANCE else "DIFFERS"
                failures += status != "ok"
                print(f"{scale['scale']:18s} V {volume:10.5f}  T {temperature:6.0f}  "
                      f"P {value:.10g}  independent {expected:.10g}  rel {relative:.1e}  {status}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

"""The isothermal equation of state of solids, from Python.

Isoberg relates the pressure and the volume of a solid on its isotherm by the Murnaghan,
Birch-Murnaghan, Vinet and natural-strain equations of state, with the same engine as the
isoberg calculator and isoberg-table, and fits them as isoberg-fit does: `fit` to measured
pressure-volume points, `fit_energy` and `fit_energy_many` to computed energy-volume points;
`cell_volume` and `strain` give the volumes of unit cells and the strain between them.

>>> import isoberg
>>> m = isoberg.Model("bm", order=3, v0=10, k0=100, kp0=4)
>>> float(m.pressure(8.0))  # doctest: +ELLIPSIS
34.89...
>>> r = isoberg.fit(pressure=m.pressure([9.0, 8.5, 8.0, 7.5, 7.0], exact=True),
...                 volume=[9.0, 8.5, 8.0, 7.5, 7.0], start={"v0": 9.5})
>>> round(r.values["k0"], 6), r.parameters
(100.0, ['v0', 'k0', 'kp0'])
"""

from ._isoberg import DataFile, FitError, FitResult, Model, Scale, __version__, cell_volume, \
    diamond_raman_pressure, fit, fit_energy, fit_energy_many, forms, read_data, ruby_pressure, \
    scale, scales, sm_borate_pressure, strain

__all__ = ["Model", "fit", "fit_energy", "fit_energy_many", "FitResult", "FitError", "forms",
           "read_data", "DataFile",
           "scales", "scale", "Scale", "ruby_pressure", "sm_borate_pressure",
           "diamond_raman_pressure", "cell_volume", "strain", "__version__"]

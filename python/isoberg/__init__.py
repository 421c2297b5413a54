"""The isothermal equation of state of solids, from Python.

Isoberg relates the pressure and the volume of a solid on its isotherm by the Murnaghan,
Birch-Murnaghan, Vinet and natural-strain equations of state, with the same engine as the
isoberg calculator and isoberg-table.

>>> import isoberg
>>> m = isoberg.Model("bm", order=3, v0=10, k0=100, kp0=4)
>>> float(m.pressure(8.0))  # doctest: +ELLIPSIS
34.89...
"""

from ._isoberg import Model, __version__, forms

__all__ = ["Model", "forms", "__version__"]

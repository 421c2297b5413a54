import os
from typing import Any, ItemsView, Iterator, KeysView, Literal, Mapping, Optional, Sequence, Union, \
    ValuesView, overload

import numpy as np
import numpy.typing as npt

__version__: str
forms: tuple[str, ...]

_Scalar = Union[float, int, np.floating, np.integer]
_Array = npt.NDArray[np.float64]
_ArrayLike = npt.ArrayLike
_Solver = Literal["calculator", "precise"]
_Weights = Literal["sigma", "none"]
_Esd = Literal["scaled", "unscaled"]
_EnergyUnit = Literal["eV", "Ry", "Ha", "kJ/mol"]
_VolumeUnit = Literal["A3", "bohr3", "cm3/mol"]
_Curves = Union[Sequence[_ArrayLike], _ArrayLike]
_GaugeKind = Literal["Vstd", "aStd", "lambda", "nu"]
_Thermal = Literal["calculator", "fei", "hp98", "mgd", "hp", "linear", "tange", "mgd-power",
                   "speziale"]

class Model:
    """The equation of state of a solid: isothermal, or over temperature with a thermal model."""

    def __init__(
        self,
        eos: str = "birch-murnaghan",
        order: Optional[int] = None,
        *,
        v0: Optional[float] = None,
        k0: Optional[float] = None,
        kp0: Optional[float] = None,
        kpp0: Optional[float] = None,
        tref: Optional[float] = None,
        alpha0: Optional[float] = None,
        alpha1: Optional[float] = None,
        dkdt: Optional[float] = None,
        temperature: Optional[float] = None,
        thermal: Optional[_Thermal] = None,
        volume_unit: Optional[_VolumeUnit] = None,
        z: Optional[float] = None,
        natoms: Optional[float] = None,
        a0: Optional[float] = None,
        a1: Optional[float] = None,
        a2: Optional[float] = None,
        theta0: Optional[float] = None,
        gamma0: Optional[float] = None,
        q0: Optional[float] = None,
        alpha0hp: Optional[float] = None,
        thetae: Optional[float] = None,
        alphakt: Optional[float] = None,
        dkdtv: Optional[float] = None,
        atange: Optional[float] = None,
        btange: Optional[float] = None,
        q1: Optional[float] = None,
    ) -> None: ...
    @staticmethod
    def from_json(text: str, *, temperature: Optional[float] = None) -> "Model": ...
    @staticmethod
    def from_file(path: Union[str, "os.PathLike[str]"], *,
                  temperature: Optional[float] = None) -> "Model": ...
    def to_json(self) -> str: ...
    @property
    def covariance(self) -> Optional[tuple[tuple[str, ...], _Array]]: ...
    @property
    def eos(self) -> str: ...
    @property
    def order(self) -> int: ...
    @property
    def v0(self) -> float: ...
    @property
    def k0(self) -> float: ...
    @property
    def kp0(self) -> float: ...
    @property
    def kpp0(self) -> float: ...
    @property
    def tref(self) -> float: ...
    @property
    def alpha0(self) -> float: ...
    @property
    def alpha1(self) -> float: ...
    @property
    def dkdt(self) -> float: ...
    @property
    def temperature(self) -> float: ...
    @property
    def implied(self) -> tuple[str, ...]: ...
    @property
    def thermal(self) -> Optional[str]: ...
    @property
    def thermal_parameters(self) -> dict[str, float]: ...
    @property
    def volume_unit(self) -> Optional[str]: ...
    @property
    def z(self) -> Optional[float]: ...
    @property
    def natoms(self) -> Optional[float]: ...
    @overload
    def pressure(self, volume: _Scalar, temperature: Optional[_Scalar] = None, *,
                 exact: bool = False) -> float: ...
    @overload
    def pressure(self, volume: _ArrayLike, temperature: Optional[_ArrayLike] = None, *,
                 exact: bool = False) -> _Array: ...
    @overload
    def volume(self, pressure: _Scalar, temperature: Optional[_Scalar] = None, *,
               solver: _Solver = "precise", esd: Literal[False] = False,
               sigma_pressure: float = 0.0, sigma_temperature: float = 0.0) -> float: ...
    @overload
    def volume(self, pressure: _ArrayLike, temperature: Optional[_ArrayLike] = None, *,
               solver: _Solver = "precise", esd: Literal[False] = False,
               sigma_pressure: float = 0.0, sigma_temperature: float = 0.0) -> _Array: ...
    @overload
    def volume(self, pressure: _Scalar, temperature: Optional[_Scalar] = None, *,
               solver: _Solver = "precise", esd: Literal[True] = True,
               sigma_pressure: float = 0.0,
               sigma_temperature: float = 0.0) -> tuple[float, float]: ...
    @overload
    def volume(self, pressure: _ArrayLike, temperature: Optional[_ArrayLike] = None, *,
               solver: _Solver = "precise", esd: Literal[True] = True,
               sigma_pressure: float = 0.0,
               sigma_temperature: float = 0.0) -> tuple[_Array, _Array]: ...
    @overload
    def bulk_modulus(self, volume: _Scalar, temperature: Optional[_Scalar] = None) -> float: ...
    @overload
    def bulk_modulus(self, volume: _ArrayLike,
                     temperature: Optional[_ArrayLike] = None) -> _Array: ...
    @overload
    def bulk_modulus_derivative(self, volume: _Scalar,
                                temperature: Optional[_Scalar] = None) -> float: ...
    @overload
    def bulk_modulus_derivative(self, volume: _ArrayLike,
                                temperature: Optional[_ArrayLike] = None) -> _Array: ...
    @overload
    def thermal_expansion(self, volume: _Scalar,
                          temperature: Optional[_Scalar] = None) -> float: ...
    @overload
    def thermal_expansion(self, volume: _ArrayLike,
                          temperature: Optional[_ArrayLike] = None) -> _Array: ...
    @overload
    def strain(self, volume: _Scalar) -> float: ...
    @overload
    def strain(self, volume: _ArrayLike) -> _Array: ...
    @overload
    def normalised_pressure(self, strain: _Scalar) -> float: ...
    @overload
    def normalised_pressure(self, strain: _ArrayLike) -> _Array: ...
    def state(
        self,
        *,
        pressure: Optional[_ArrayLike] = None,
        volume: Optional[_ArrayLike] = None,
        ratio: Optional[_ArrayLike] = None,
        strain: Optional[_ArrayLike] = None,
        normalised_pressure: Optional[_ArrayLike] = None,
        temperature: Optional[_ArrayLike] = None,
        solver: _Solver = "precise",
    ) -> dict[str, Union[float, _Array]]: ...

class FitError(RuntimeError):
    """A fit that found no result; `status` says why, `parameter` names an unresolved one."""

    status: str
    parameter: Optional[str]

class FitResult:
    """The result of a converged fit."""

    @property
    def model(self) -> Model: ...
    @property
    def axis(self) -> Optional[dict[str, Any]]: ...
    @property
    def values(self) -> dict[str, float]: ...
    @property
    def esd(self) -> dict[str, float]: ...
    @property
    def per_atom(self) -> Optional[dict[str, float]]: ...
    @property
    def parameters(self) -> list[str]: ...
    @property
    def covariance(self) -> _Array: ...
    @property
    def correlation(self) -> _Array: ...
    @property
    def chi2(self) -> float: ...
    @property
    def dof(self) -> int: ...
    @property
    def n(self) -> int: ...
    @property
    def residuals(self) -> _Array: ...
    @property
    def weighted_residuals(self) -> _Array: ...
    @property
    def esd_scaled_by_residual(self) -> bool: ...
    @property
    def weighting(self) -> Literal["sigma", "none"]: ...
    @property
    def warnings(self) -> list[str]: ...
    def to_json(self) -> str: ...

def fit(
    *,
    pressure: Optional[_ArrayLike] = None,
    volume: Optional[_ArrayLike] = None,
    sigma_pressure: Optional[_ArrayLike] = None,
    sigma_volume: Optional[_ArrayLike] = None,
    temperature: Optional[_ArrayLike] = None,
    eos: str = "birch-murnaghan",
    order: Optional[int] = 3,
    fix: Optional[Mapping[str, float]] = None,
    start: Optional[Mapping[str, float]] = None,
    weights: _Weights = "sigma",
    esd: _Esd = "scaled",
    sigma_temperature: Optional[_ArrayLike] = None,
    use: Optional[_ArrayLike] = None,
    thermal: Optional[_Thermal] = None,
    natoms: Optional[float] = None,
    z: Optional[float] = None,
    volume_unit: Optional[_VolumeUnit] = None,
    tref: Optional[float] = None,
    gauge: Optional[_ArrayLike] = None,
    sigma_gauge: Optional[_ArrayLike] = None,
    gauge_kind: Optional[_GaugeKind] = None,
    scale: Optional[str] = None,
    length: Optional[_ArrayLike] = None,
    sigma_length: Optional[_ArrayLike] = None,
    axis: str = "l",
) -> FitResult: ...
def fit_energy(
    *,
    volume: _ArrayLike,
    energy: _ArrayLike,
    sigma_energy: Optional[_ArrayLike] = None,
    eos: str = "birch-murnaghan",
    order: Optional[int] = 3,
    fix: Optional[Mapping[str, float]] = None,
    start: Optional[Mapping[str, float]] = None,
    energy_unit: _EnergyUnit = "eV",
    volume_unit: _VolumeUnit = "A3",
    atoms: Optional[int] = None,
) -> FitResult: ...
def fit_energy_many(
    volumes: _Curves,
    energies: _Curves,
    *,
    sigma_energies: Optional[_Curves] = None,
    eos: str = "birch-murnaghan",
    order: Optional[int] = 3,
    fix: Optional[Mapping[str, float]] = None,
    start: Optional[Mapping[str, float]] = None,
    energy_unit: _EnergyUnit = "eV",
    volume_unit: _VolumeUnit = "A3",
    atoms: Union[None, int, Sequence[int]] = None,
) -> dict[str, _Array]: ...

class DataFile(Mapping[str, _Array]):
    """A data file read by read_data: its columns by the header's names, with its header."""

    def __getitem__(self, key: str) -> _Array: ...
    def __len__(self) -> int: ...
    def __iter__(self) -> Iterator[str]: ...
    def __contains__(self, key: object) -> bool: ...
    def keys(self) -> KeysView[str]: ...
    def values(self) -> ValuesView[_Array]: ...
    def items(self) -> ItemsView[str, _Array]: ...
    def get(self, key: str, default: Optional[_Array] = None) -> Optional[_Array]: ...
    @property
    def path(self) -> str: ...
    @property
    def units(self) -> dict[str, str]: ...
    @property
    def volume_unit(self) -> Optional[_VolumeUnit]: ...
    @property
    def z(self) -> Optional[float]: ...
    @property
    def natoms(self) -> Optional[float]: ...
    @property
    def comments(self) -> list[str]: ...
    @property
    def lines(self) -> list[int]: ...

def read_data(path: Union[str, "os.PathLike[str]"],
              columns: Optional[Mapping[str, str]] = None) -> DataFile: ...

_RubyScale = Literal["mao1986", "dewaele2004", "dewaele2008", "shen2020"]
_DiamondScale = Literal["akahama2006"]

class Scale:
    @property
    def name(self) -> str: ...
    @property
    def material(self) -> str: ...
    @property
    def citation(self) -> str: ...
    @property
    def doi(self) -> str: ...
    @property
    def volume_unit(self) -> str: ...
    @property
    def temperature_range(self) -> tuple[float, float]: ...
    @property
    def checked(self) -> str: ...
    @property
    def law(self) -> str: ...
    @property
    def model(self) -> Model: ...
    @overload
    def pressure(self, volume: _Scalar, temperature: _Scalar = 300.0) -> float: ...
    @overload
    def pressure(self, volume: _ArrayLike, temperature: _ArrayLike = 300.0) -> _Array: ...
    @overload
    def pressure_with_esd(self, volume: _Scalar, sigma_volume: _Scalar = 0.0,
                          temperature: _Scalar = 300.0, sigma_temperature: _Scalar = 0.0,
                          scale_uncertainty: bool = False) -> dict[str, float]: ...
    @overload
    def pressure_with_esd(self, volume: _ArrayLike, sigma_volume: _ArrayLike = 0.0,
                          temperature: _ArrayLike = 300.0, sigma_temperature: _ArrayLike = 0.0,
                          scale_uncertainty: bool = False) -> dict[str, _Array]: ...

def scales() -> list[str]: ...
def scale(name: str) -> Scale: ...
@overload
def ruby_pressure(wavelength: _Scalar, scale: _RubyScale = "shen2020",
                  wavelength0: Optional[float] = None,
                  temperature: Optional[_Scalar] = None) -> float: ...
@overload
def ruby_pressure(wavelength: _ArrayLike, scale: _RubyScale = "shen2020",
                  wavelength0: Optional[float] = None,
                  temperature: Optional[_ArrayLike] = None) -> _Array: ...
@overload
def sm_borate_pressure(wavelength: _Scalar, wavelength0: Optional[float] = None) -> float: ...
@overload
def sm_borate_pressure(wavelength: _ArrayLike, wavelength0: Optional[float] = None) -> _Array: ...
@overload
def diamond_raman_pressure(wavenumber: _Scalar, scale: _DiamondScale = "akahama2006",
                           wavenumber0: Optional[float] = None) -> float: ...
@overload
def diamond_raman_pressure(wavenumber: _ArrayLike, scale: _DiamondScale = "akahama2006",
                           wavenumber0: Optional[float] = None) -> _Array: ...

_CellSystem = Literal["cubic", "tetragonal", "hexagonal", "trigonal", "orthorhombic",
                      "monoclinic", "triclinic"]
_StrainMeasure = Literal["lagrangian", "eulerian", "infinitesimal"]

@overload
def cell_volume(a: _Scalar, b: _Scalar, c: _Scalar, alpha: _Scalar, beta: _Scalar,
                gamma: _Scalar, sigma: None = None, *,
                system: Optional[_CellSystem] = None) -> float: ...
@overload
def cell_volume(a: _ArrayLike, b: _ArrayLike, c: _ArrayLike, alpha: _ArrayLike,
                beta: _ArrayLike, gamma: _ArrayLike, sigma: None = None, *,
                system: Optional[_CellSystem] = None) -> _Array: ...
@overload
def cell_volume(a: _ArrayLike, b: _ArrayLike, c: _ArrayLike, alpha: _ArrayLike,
                beta: _ArrayLike, gamma: _ArrayLike, sigma: Sequence[_ArrayLike], *,
                system: Optional[_CellSystem] = None
                ) -> tuple[Union[float, _Array], Union[float, _Array]]: ...
def strain(reference: _ArrayLike, cells: _ArrayLike, measure: _StrainMeasure = "lagrangian", *,
           sigma: Optional[_ArrayLike] = None, reference_sigma: Optional[_ArrayLike] = None,
           system: Optional[_CellSystem] = None) -> dict[str, Union[_Array, float]]: ...

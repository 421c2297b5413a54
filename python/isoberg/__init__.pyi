from typing import Literal, Optional, Union, overload

import numpy as np
import numpy.typing as npt

__version__: str
forms: tuple[str, ...]

_Scalar = Union[float, int, np.floating, np.integer]
_Array = npt.NDArray[np.float64]
_ArrayLike = npt.ArrayLike
_Solver = Literal["calculator", "precise"]

class Model:
    """An isothermal equation of state of a solid."""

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
    ) -> None: ...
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
    @overload
    def pressure(self, volume: _Scalar, *, exact: bool = False) -> float: ...
    @overload
    def pressure(self, volume: _ArrayLike, *, exact: bool = False) -> _Array: ...
    @overload
    def volume(self, pressure: _Scalar, *, solver: _Solver = "precise") -> float: ...
    @overload
    def volume(self, pressure: _ArrayLike, *, solver: _Solver = "precise") -> _Array: ...
    @overload
    def bulk_modulus(self, volume: _Scalar) -> float: ...
    @overload
    def bulk_modulus(self, volume: _ArrayLike) -> _Array: ...
    @overload
    def bulk_modulus_derivative(self, volume: _Scalar) -> float: ...
    @overload
    def bulk_modulus_derivative(self, volume: _ArrayLike) -> _Array: ...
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
        solver: _Solver = "precise",
    ) -> dict[str, Union[float, _Array]]: ...

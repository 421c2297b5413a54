"""Builds the isoberg Python package with scikit-build: CMake configures the project without
its windows, tests and benchmarks, builds the module and installs its component."""

import re
from pathlib import Path

from skbuild import setup

project = (Path(__file__).parent / "CMakeLists.txt").read_text(encoding="utf-8")
version = re.search(r"project\(Isoberg VERSION ([0-9.]+)", project).group(1)

setup(
    name="isoberg",
    version=version,
    description="The isothermal equation of state of solids: the Isoberg engine from Python",
    license="GPL-3.0-or-later",
    python_requires=">=3.9",
    install_requires=["numpy"],
    packages=["isoberg"],
    package_dir={"": "python"},
    package_data={"isoberg": ["__init__.pyi", "py.typed"]},
    cmake_args=[
        "-DCMAKE_BUILD_TYPE=Release",
        "-DISOBERG_BUILD_GUI=OFF",
        "-DISOBERG_BUILD_TESTS=OFF",
        "-DISOBERG_BUILD_BENCHMARKS=OFF",
    ],
    cmake_install_dir="python",
    cmake_install_target="install-python",
)

#pragma once

#include <pybind11/pybind11.h>

namespace isoberg::python {

/// Adds unit cells to the module: cell_volume (the volume of cells with its esd, over arrays)
/// and strain (the strain tensors from a reference cell to rows of cells, with their principal
/// values, directions and esd's).
void registerCells(pybind11::module_& module);

} // namespace isoberg::python

#pragma once

#include <pybind11/pybind11.h>

namespace isoberg::python {

/// Adds the reading of data files to the module: read_data and its DataFile.
void registerDataFiles(pybind11::module_& module);

} // namespace isoberg::python

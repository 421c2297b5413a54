// Unit cells in Python: the engine's cell volume and strain tensors over NumPy arrays, with the
// crystal systems and the refusals of the data reader.

#include "cells.h"

#include "arrays.h"
#include "parallel.h"
#include "signature.h"

#include "engine/cell_strain.h"
#include "engine/unit_cell.h"
#include "fit/cell_data.h"
#include "model/number_text.h"

#include <pybind11/numpy.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace py = pybind11;

namespace isoberg::python {

namespace {

// Cells per part below which a loop stays on one thread: a strain with its esd's costs about a
// microsecond, a volume a few tens of nanoseconds.
constexpr std::size_t strainGrain = 2048;
constexpr std::size_t volumeGrain = 32768;

constexpr std::array<std::string_view, cellParameterCount> parameterNames{"a",     "b",    "c",
                                                                          "alpha", "beta", "gamma"};

[[noreturn]] void refuse(std::string_view argument, const std::string& problem) {
    throw py::value_error(std::string(argument) + ": " + problem);
}

// The numbers of one argument as a float64 array; TypeError naming it for anything else.
DoubleArray numbersOf(std::string_view argument, const py::handle& x) {
    try {
        return readInput(x).values;
    } catch (const py::type_error& error) {
        throw py::type_error(std::string(argument) + ": " + error.what());
    }
}

// The setting of system=, or nothing for cells whose parameters are all free.
const CellSetting* settingOf(const py::object& system) {
    if (system.is_none()) {
        return nullptr;
    }
    if (!py::isinstance<py::str>(system)) {
        throw py::type_error("system: expected a str, not " + py::repr(system).cast<std::string>());
    }
    const auto name = system.cast<std::string>();
    const auto found = crystalSystemFromName(name);
    if (!found) {
        refuse("system", "unknown crystal system '" + name +
                             "' (use cubic, tetragonal, hexagonal, trigonal, orthorhombic, "
                             "monoclinic or triclinic)");
    }
    return &usualSetting(*found);
}

// The cell of six numbers checked as the data reader checks a row's, with the ties of a
// setting; `where` starts each problem of the cell ("cells: row 3: "), `whereSigma` each of its
// esd's.
CellParameters checkedCell(const CellParameters& given, const CellParameters& esd,
                           const CellSetting* setting, const std::string& where,
                           const std::string& whereSigma) {
    for (const CellParameter parameter : allCellParameters) {
        const double sigma = cellParameterOf(esd, parameter);
        if (!(sigma >= 0.0) || !std::isfinite(sigma)) {
            throw py::value_error(
                whereSigma + "the esd of " + std::string(cellParameterName(parameter)) +
                " must be a finite number not below 0, not " + shortestText(sigma));
        }
    }
    if (const auto fault = cellFault(given)) {
        throw py::value_error(where + cellFaultText(given, *fault));
    }
    if (setting == nullptr) {
        return given;
    }
    if (const auto broken = brokenTie(given, esd, *setting)) {
        throw py::value_error(where + std::string(cellParameterName(*broken)) + ": " +
                              shortestText(cellParameterOf(given, *broken)) + " breaks " +
                              std::string(crystalSystemName(setting->system)) + " symmetry (" +
                              std::string(cellParameterName(*broken)) + " would be " +
                              shortestText(tiedValue(given, *setting, *broken)) +
                              " within 3 esd's)");
    }
    return withTies(given, *setting);
}

CellCovariance covarianceOf(const CellParameters& esd, const CellSetting* setting) {
    return cellCovariance(esd, setting != nullptr ? *setting : cellSettingTable.back());
}

// A fault of cells given as arrays of each parameter, in the words of the module's other
// functions' values.
std::string faultOfValues(const CellParameters& cell, const CellFault& fault) {
    const std::string value = shortestText(cellParameterOf(cell, fault.parameter));
    switch (fault.kind) {
    case CellFaultKind::NotFinite:
        return "values must be finite numbers, not " + value;
    case CellFaultKind::EdgeNotAbove0:
        return "values must be above 0, not " + value;
    case CellFaultKind::AngleOutside:
        return "values must be between 0 and 180 degrees, not " + value;
    case CellFaultKind::NoVolume:
        break;
    }
    return cellFaultText(cell, fault);
}

py::object cellVolume(const py::object& a, const py::object& b, const py::object& c,
                      const py::object& alpha, const py::object& beta, const py::object& gamma,
                      const py::object& sigma, const py::object& system) {
    const CellSetting* setting = settingOf(system);
    const std::array<py::handle, cellParameterCount> values{a, b, c, alpha, beta, gamma};
    py::list arrays;
    bool scalar = true;
    for (std::size_t i = 0; i < cellParameterCount; ++i) {
        const DoubleArray array = numbersOf(parameterNames[i], values[i]);
        scalar = scalar && array.ndim() == 0;
        arrays.append(array);
    }
    const bool withSigma = !sigma.is_none();
    if (withSigma) {
        if (py::isinstance<py::str>(sigma) ||
            (!py::isinstance<py::sequence>(sigma) && !py::isinstance<py::array>(sigma))) {
            throw py::type_error("sigma: expected six esd's (of a, b, c, alpha, beta, gamma), "
                                 "not " +
                                 py::repr(sigma).cast<std::string>());
        }
        const auto items = py::reinterpret_borrow<py::sequence>(sigma);
        if (py::len(items) != cellParameterCount) {
            refuse("sigma", "six esd's (of a, b, c, alpha, beta, gamma), not " +
                                std::to_string(py::len(items)));
        }
        for (std::size_t i = 0; i < cellParameterCount; ++i) {
            const DoubleArray array = numbersOf("sigma", items[i]);
            scalar = scalar && array.ndim() == 0;
            arrays.append(array);
        }
    }
    py::tuple broadcast;
    try {
        broadcast = py::module_::import("numpy").attr("broadcast_arrays")(*arrays);
    } catch (const py::error_already_set& error) {
        if (!error.matches(PyExc_ValueError)) {
            throw;
        }
        refuse("cell_volume", "the shapes of the arguments do not broadcast together");
    }
    std::vector<DoubleArray> inputs;
    for (const py::handle& array : broadcast) {
        inputs.emplace_back(py::reinterpret_borrow<py::object>(array));
    }
    const auto n = static_cast<std::size_t>(inputs[0].size());
    std::vector<CellParameters> cells(n);
    std::vector<CellParameters> esds(n, CellParameters{0, 0, 0, 0, 0, 0});
    for (std::size_t k = 0; k < n; ++k) {
        CellParameters given;
        for (std::size_t i = 0; i < cellParameterCount; ++i) {
            cellParameterOf(given, allCellParameters[i]) = inputs[i].data()[k];
            if (withSigma) {
                cellParameterOf(esds[k], allCellParameters[i]) =
                    inputs[cellParameterCount + i].data()[k];
            }
        }
        if (const auto fault = cellFault(given)) {
            refuse(parameterNames[static_cast<std::size_t>(fault->parameter)],
                   faultOfValues(given, *fault));
        }
        cells[k] = checkedCell(given, esds[k], setting, "", "sigma: ");
    }
    DoubleArray volume = outputLike(inputs[0]);
    DoubleArray sigmaVolume = outputLike(inputs[0]);
    double* V = volume.mutable_data();
    double* sigmaV = sigmaVolume.mutable_data();
    {
        const py::gil_scoped_release release;
        parallelFor(n, volumeGrain, [&](std::size_t begin, std::size_t end) {
            for (std::size_t k = begin; k < end; ++k) {
                V[k] = isoberg::cellVolume(cells[k]);
                sigmaV[k] = withSigma ? propagatedSigma(cellVolumeGradient(cells[k]),
                                                        covarianceOf(esds[k], setting))
                                      : 0.0;
            }
        });
    }
    if (!withSigma) {
        return result(std::move(volume), scalar);
    }
    return py::make_tuple(result(std::move(volume), scalar),
                          result(std::move(sigmaVolume), scalar));
}

// Rows of six numbers: a (6,) array is one row, an (n, 6) array n rows.
struct CellRows {
    DoubleArray values;
    std::size_t n;
    bool single;
};

CellRows cellRowsOf(std::string_view argument, const py::handle& x) {
    DoubleArray values = numbersOf(argument, x);
    const bool single = values.ndim() == 1 && values.shape(0) == 6;
    if (!single && !(values.ndim() == 2 && values.shape(1) == 6)) {
        std::string shape = "(";
        for (py::ssize_t i = 0; i < values.ndim(); ++i) {
            shape += (i == 0 ? "" : ", ") + std::to_string(values.shape(i));
        }
        shape += values.ndim() == 1 ? ",)" : ")";
        refuse(argument,
               "rows of six cell parameters (a, b, c, alpha, beta, gamma), not an array of shape " +
                   shape);
    }
    const auto n = single ? std::size_t{1} : static_cast<std::size_t>(values.shape(0));
    return {std::move(values), n, single};
}

CellParameters cellOfRow(const double* row) {
    return {row[0], row[1], row[2], row[3], row[4], row[5]};
}

py::dict strain(const py::object& reference, const py::object& cells, const py::object& measure,
                const py::object& sigma, const py::object& referenceSigma,
                const py::object& system) {
    const std::string measureName = textArgument("measure", measure);
    const auto found = strainMeasureFromName(measureName);
    if (!found) {
        refuse("measure", "unknown measure '" + measureName +
                              "' (use 'lagrangian', 'eulerian' or 'infinitesimal')");
    }
    const StrainMeasure kind = *found;
    const CellSetting* setting = settingOf(system);
    const CellRows referenceRow = cellRowsOf("reference", reference);
    if (!referenceRow.single) {
        refuse("reference", "one cell of six parameters (a, b, c, alpha, beta, gamma)");
    }
    CellParameters referenceEsd{0, 0, 0, 0, 0, 0};
    if (!referenceSigma.is_none()) {
        const CellRows esd = cellRowsOf("reference_sigma", referenceSigma);
        if (!esd.single) {
            refuse("reference_sigma", "six esd's (of a, b, c, alpha, beta, gamma)");
        }
        referenceEsd = cellOfRow(esd.values.data());
    }
    const CellParameters referenceCell =
        checkedCell(cellOfRow(referenceRow.values.data()), referenceEsd, setting,
                    "reference: ", "reference_sigma: ");
    const CellRows rows = cellRowsOf("cells", cells);
    const bool withSigma = !sigma.is_none() || !referenceSigma.is_none();
    DoubleArray esdValues;
    if (!sigma.is_none()) {
        const DoubleArray given = numbersOf("sigma", sigma);
        try {
            esdValues = DoubleArray(py::module_::import("numpy").attr("broadcast_to")(
                given, rows.values.attr("shape")));
        } catch (const py::error_already_set& error) {
            if (!error.matches(PyExc_ValueError)) {
                throw;
            }
            refuse("sigma", "rows of six esd's, one for each cell (or one row for all)");
        }
    }
    std::vector<CellParameters> cellList(rows.n);
    std::vector<CellCovariance> covariances(rows.n, CellCovariance::Zero());
    for (std::size_t k = 0; k < rows.n; ++k) {
        const CellParameters esd = sigma.is_none() ? CellParameters{0, 0, 0, 0, 0, 0}
                                                   : cellOfRow(esdValues.data() + 6 * k);
        const std::string row = rows.single ? std::string() : "row " + std::to_string(k) + ": ";
        cellList[k] = checkedCell(cellOfRow(rows.values.data() + 6 * k), esd, setting,
                                  "cells: " + row, "sigma: " + row);
        covariances[k] = covarianceOf(esd, setting);
    }
    const StrainReference from =
        strainReference(referenceCell, covarianceOf(referenceEsd, setting));

    const auto n = static_cast<py::ssize_t>(rows.n);
    const auto shaped = [&](std::vector<py::ssize_t> tail) {
        std::vector<py::ssize_t> shape;
        if (!rows.single) {
            shape.push_back(n);
        }
        shape.insert(shape.end(), tail.begin(), tail.end());
        return DoubleArray(shape);
    };
    DoubleArray principal = shaped({3});
    DoubleArray directions = shaped({3, 3});
    DoubleArray tensor = shaped({3, 3});
    DoubleArray angles = shaped({3, 3});
    DoubleArray volumeStrain = shaped({});
    DoubleArray sigmaPrincipal = shaped({3});
    DoubleArray sigmaVolumeStrain = shaped({});
    double* principalOut = principal.mutable_data();
    double* directionsOut = directions.mutable_data();
    double* tensorOut = tensor.mutable_data();
    double* anglesOut = angles.mutable_data();
    double* volumeOut = volumeStrain.mutable_data();
    double* sigmaOut = sigmaPrincipal.mutable_data();
    double* sigmaVolumeOut = sigmaVolumeStrain.mutable_data();
    {
        const py::gil_scoped_release release;
        parallelFor(rows.n, strainGrain, [&](std::size_t begin, std::size_t end) {
            for (std::size_t k = begin; k < end; ++k) {
                const CellStrain s = cellStrain(from, cellList[k], covariances[k], kind);
                for (Eigen::Index i = 0; i < 3; ++i) {
                    const auto at = static_cast<std::size_t>(i);
                    principalOut[3 * k + at] = s.principal.values[i];
                    sigmaOut[3 * k + at] = s.sigmaPrincipal[i];
                    for (Eigen::Index j = 0; j < 3; ++j) {
                        const std::size_t cell = 9 * k + 3 * at + static_cast<std::size_t>(j);
                        directionsOut[cell] = s.principal.directions(i, j);
                        tensorOut[cell] = s.tensor(i, j);
                        anglesOut[cell] = s.anglesToAxes(i, j);
                    }
                }
                volumeOut[k] = s.volumeStrain;
                sigmaVolumeOut[k] = s.sigmaVolumeStrain;
            }
        });
    }
    py::dict out;
    out["principal"] = principal;
    out["directions"] = directions;
    out["tensor"] = tensor;
    out["angles_to_axes"] = angles;
    out["volume_strain"] = rows.single ? py::object(py::float_(*volumeOut)) : volumeStrain;
    if (withSigma) {
        out["sigma_principal"] = sigmaPrincipal;
        out["sigma_volume_strain"] =
            rows.single ? py::object(py::float_(*sigmaVolumeOut)) : sigmaVolumeStrain;
    }
    return out;
}

} // namespace

void registerCells(py::module_& module) {
    const py::object none = py::none();
    defineFunction(module,
                   Signature("cell_volume", false,
                             {{"a", std::nullopt},
                              {"b", std::nullopt},
                              {"c", std::nullopt},
                              {"alpha", std::nullopt},
                              {"beta", std::nullopt},
                              {"gamma", std::nullopt},
                              {"sigma", none}},
                             {{"system", none}}),
                   "float | numpy.ndarray | tuple", R"doc(
The volume of unit cells, V = abc sqrt(1 - cos^2 alpha - cos^2 beta - cos^2 gamma
+ 2 cos alpha cos beta cos gamma): edges in A (or any length unit), angles in degrees.

The six parameters are numbers or array-likes, broadcast against each other as NumPy does;
a number gives a float, arrays an array of their common shape. With sigma, six esd's (of a,
b, c, alpha, beta, gamma; numbers or arrays, broadcast alike), it returns (V, sigma_V), the
esd propagated to first order from independent esd's. system ('cubic', 'tetragonal',
'hexagonal', 'trigonal' on hexagonal axes, 'orthorhombic', 'monoclinic' with unique axis b,
'triclinic') ties the parameters its symmetry fixes, as isoberg-fit's --system does: a tied
edge moves with a (give its esd there), a fixed angle has none, and a value that breaks the
symmetry is refused. An angle at or beyond 0 or 180 degrees, angles that close no cell, an
edge not above 0 or a negative esd raise ValueError naming the parameter.
)doc",
                   [](const Arguments& x) {
                       return cellVolume(x["a"], x["b"], x["c"], x["alpha"], x["beta"], x["gamma"],
                                         x["sigma"], x["system"]);
                   });
    defineFunction(module,
                   Signature("strain", false,
                             {{"reference", std::nullopt},
                              {"cells", std::nullopt},
                              {"measure", py::str("lagrangian")}},
                             {{"sigma", none}, {"reference_sigma", none}, {"system", none}}),
                   "dict", R"doc(
The strain from a reference cell to each of `cells`, as isoberg-strain gives it.

reference is one cell (a, b, c, alpha, beta, gamma; A and degrees), cells one such row or an
(n, 6) array of rows. With A0 and A the cells' vectors as the columns of their Cartesian
matrices (Z along c, X along a*, Y = Z x X), F = A A0^-1 and measure is 'lagrangian'
(E = (F^T F - I)/2, in the reference's frame), 'eulerian' (e = (I - F^-T F^-1)/2, in each
cell's frame) or 'infinitesimal' (eps = (F + F^T)/2 - I, in the reference's frame).

Returns a dict of NumPy arrays, with a leading axis of n for rows of cells: 'principal' (3
principal values, ascending), 'directions' (3 x 3, a unit direction in each column, its largest
component positive), 'tensor' (3 x 3), 'angles_to_axes' (3 x 3, row i the angles in degrees of
direction i to a, b and c of the cell whose frame the tensor is in) and 'volume_strain' (V/V0 -
1). With sigma (rows of six esd's of the cells, or one row for all) or reference_sigma (six
esd's of the reference) it also has 'sigma_principal' and 'sigma_volume_strain', first-order
esd's with the reference and each cell independent. system ties the parameters of every cell
and of the reference as in cell_volume.
)doc",
                   [](const Arguments& x) {
                       return strain(x["reference"], x["cells"], x["measure"], x["sigma"],
                                     x["reference_sigma"], x["system"]);
                   });
}

} // namespace isoberg::python

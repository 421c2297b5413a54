// isoberg.read_data: a data file read by the programs' own reader into NumPy arrays by the
// header's column names, with what the file says of its solid and units beside them.

#include "data_file.h"

#include "signature.h"

#include "engine/units.h"
#include "fit/data_header.h"
#include "fit/pv_data.h"
#include "model/number_text.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace isoberg::python {

namespace {

// A data file as read: its columns by name, in the header's order, and its header's facts.
struct DataFile {
    std::string path;
    py::dict columns;
    std::string pressureUnit;
    std::string volumeUnitLabel;
    std::optional<VolumeUnit> volumeUnit;
    std::optional<double> z;
    std::optional<double> natoms;
    std::vector<std::string> comments;
    std::vector<std::size_t> lines;
};

// columns={'aStd': 'a_Pt'} as isoberg-fit's --columns aStd=a_Pt.
PvReadOptions readOptionsOf(const py::object& columns) {
    PvReadOptions options;
    if (columns.is_none()) {
        return options;
    }
    if (!py::hasattr(columns, "items")) {
        throw py::type_error("columns: expected a dict of column names and header names such "
                             "as {'aStd': 'a_Pt'}, not a " +
                             py::type::handle_of(columns).attr("__name__").cast<std::string>());
    }
    for (const py::handle item : columns.attr("items")()) {
        const auto pair = py::reinterpret_borrow<py::tuple>(item);
        const std::string name = textArgument("columns", pair[0]);
        const std::optional<PvColumn> column = pvColumnFromName(name);
        if (!column) {
            throw py::value_error("columns: unknown column " + quotedText(name) + " (use " +
                                  pvColumnNameList() + ")");
        }
        options.columnNames.emplace_back(*column, textArgument("columns", pair[1]));
    }
    return options;
}

DataFile readData(const Arguments& a) {
    const PvReadOptions options = readOptionsOf(a["columns"]);
    DataFile file;
    file.path = pathArgument("path", a["path"]);
    // The bytes as isoberg-fit reads them; an OSError names the file.
    const auto text = py::module_::import("pathlib")
                          .attr("Path")(file.path)
                          .attr("read_bytes")()
                          .cast<std::string>();
    PvReadError error;
    std::optional<PvTable> table = readPvTable(text, options, error);
    if (!table) {
        throw py::value_error(placeOfProblem(file.path, error) + ": " + error.message);
    }
    for (std::size_t c = 0; c < table->columns.size(); ++c) {
        const std::vector<double>& values = table->values[c];
        const std::string name(pvColumnName(table->columns[c]));
        if (table->columns[c] == PvColumn::Use) {
            py::array_t<bool> use(static_cast<py::ssize_t>(values.size()));
            for (std::size_t i = 0; i < values.size(); ++i) {
                use.mutable_at(static_cast<py::ssize_t>(i)) = values[i] == 1.0;
            }
            file.columns[py::str(name)] = use;
        } else {
            file.columns[py::str(name)] =
                py::array_t<double>(static_cast<py::ssize_t>(values.size()), values.data());
        }
    }
    file.pressureUnit = table->pressureUnit;
    file.volumeUnitLabel = table->volumeUnit;
    file.lines = table->lines;
    const DataFileHeader header = dataFileHeaderOf(splitTable(text));
    file.volumeUnit = header.volumeUnit;
    file.z = header.formulaUnits;
    file.natoms = header.atomsPerFormulaUnit;
    file.comments = header.comments;
    return file;
}

py::object optionalFloat(const std::optional<double>& x) {
    return x ? py::object(py::float_(*x)) : py::object(py::none());
}

} // namespace

void registerDataFiles(py::module_& module) {
    py::class_<DataFile> cls(module, "DataFile", R"doc(
A data file read by isoberg.read_data: a mapping from the header's column names ('P', 'sigP',
'V', 'sigV', 'T', 'sigT', 'use', and a gauge's 'Vstd', 'aStd', 'lambda' or 'nu' with its sigma)
to NumPy arrays, one value a data row, with what the header says beside it.
)doc");
    cls.def("__getitem__",
            [](const DataFile& f, const py::object& key) -> py::object {
                if (!f.columns.contains(key)) {
                    throw py::key_error(py::repr(key).cast<std::string>() + " is not a column of " +
                                        f.path + " (its columns: " +
                                        py::str(", ").attr("join")(f.columns).cast<std::string>() +
                                        ")");
                }
                return f.columns[key];
            })
        .def("__len__", [](const DataFile& f) { return f.columns.size(); })
        .def("__iter__", [](const DataFile& f) { return py::iter(f.columns); })
        .def("__contains__",
             [](const DataFile& f, const py::object& key) { return f.columns.contains(key); })
        .def(
            "keys", [](const DataFile& f) { return f.columns.attr("keys")(); },
            "The column names, in the header's order.")
        .def(
            "values", [](const DataFile& f) { return f.columns.attr("values")(); },
            "The columns' arrays.")
        .def(
            "items", [](const DataFile& f) { return f.columns.attr("items")(); },
            "(name, array) pairs.")
        .def(
            "get",
            [](const DataFile& f, const py::object& key, const py::object& otherwise) {
                return f.columns.attr("get")(key, otherwise);
            },
            py::arg("key"), py::arg("default") = py::none(), "The column of a name, or default.")
        .def_property_readonly(
            "path", [](const DataFile& f) { return f.path; }, "The file's path.")
        .def_property_readonly(
            "units",
            [](const DataFile& f) {
                py::dict units;
                units["P"] = f.pressureUnit;
                units["V"] = f.volumeUnitLabel;
                return units;
            },
            R"doc(
The units the file writes for P and V, from its header ("P (GPa)") or a "# units:" comment,
as {'P': 'GPa', 'V': 'A^3 per unit cell'}; '' where it gives none.
)doc")
        .def_property_readonly(
            "volume_unit",
            [](const DataFile& f) -> py::object {
                if (!f.volumeUnit) {
                    return py::none();
                }
                return py::str(std::string(volumeUnitName(*f.volumeUnit)));
            },
            "'A3', 'bohr3' or 'cm3/mol' where the file's volume unit is one of them, else None: "
            "isoberg.fit's volume_unit.")
        .def_property_readonly(
            "z", [](const DataFile& f) { return optionalFloat(f.z); },
            "Z, the formula units per cell, from a comment '# Z: 4', or None.")
        .def_property_readonly(
            "natoms", [](const DataFile& f) { return optionalFloat(f.natoms); },
            "The atoms per formula unit, from a comment '# n_atoms_per_formula_unit: 2', or None.")
        .def_property_readonly(
            "comments", [](const DataFile& f) { return f.comments; },
            "Every comment line's text after its '#', in the file's order.")
        .def_property_readonly(
            "lines", [](const DataFile& f) { return f.lines; },
            "The line of each data row in the file, 1 for the first line.")
        .def("__repr__", [](const DataFile& f) {
            const auto rows = f.lines.size();
            return "isoberg.DataFile(" + py::repr(py::str(f.path)).cast<std::string>() + ": " +
                   std::to_string(rows) + (rows == 1 ? " row" : " rows") + " of " +
                   py::str(", ").attr("join")(f.columns).cast<std::string>() + ")";
        });
    py::module_::import("collections.abc").attr("Mapping").attr("register")(cls);

    const py::object none = py::none();
    defineFunction(module,
                   Signature("read_data", false, {{"path", std::nullopt}, {"columns", none}}),
                   "DataFile", R"doc(
Reads a data file as isoberg-fit and the fit window read it: comma- or blank-separated
columns, '#' comment lines, and a header row naming P, sigP, V, sigV, T, sigT, use, or a
gauge's Vstd, aStd, lambda or nu with its sigma, without regard to case (a unit in brackets
after a name, "P (GPa)", is the unit). columns={'aStd': 'a_Pt'} reads the header's a_Pt as
aStd, as isoberg-fit's --columns aStd=a_Pt; a header's other columns are not read.

Returns a DataFile: a mapping from the column names to float64 arrays, one value a data row
(nan where a cell is empty, 0 for an empty sigma, which means exact; 'use' as booleans), with
the file's units, Z, atoms per formula unit and comment lines. Raises ValueError with the
file, line and column for a file that does not read.
)doc",
                   [](const Arguments& a) { return readData(a); });
}

} // namespace isoberg::python

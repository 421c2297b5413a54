// Pressure from gauges in Python: the numbers of isoberg-pressure, bit for bit, since both read
// the same scales through the same library functions.

#include "scales.h"

#include "arrays.h"
#include "parallel.h"
#include "signature.h"

#include "engine/optical_gauges.h"
#include "model/number_text.h"
#include "model/pressure_scale.h"
#include "model_object.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace py = pybind11;

namespace isoberg::python {

namespace {

// The temperature of a volume scale's reading when none is given: the scales' reference.
constexpr double roomTemperature = 300.0;

// Readings per part below which a loop stays on one thread: a scale's pressure costs a
// microsecond or more.
constexpr std::size_t scaleGrain = 256;

[[noreturn]] void refuse(const std::string& argument, const std::string& problem) {
    throw py::value_error(argument + ": " + problem);
}

// A scale as Python holds it: the library's own, which lives as long as the program.
struct Scale {
    const PressureScale* scale;
};

Scale scaleNamed(const std::string& name) {
    const Result<const PressureScale*> found = findPressureScale(name);
    if (!found) {
        refuse("name", found.problem().text);
    }
    return {*found};
}

// The volume, the temperature and their esds, broadcast against each other and checked.
struct ScaleInputs {
    BroadcastInputs in;
    std::size_t n;
};

ScaleInputs readScaleInputs(const py::handle& volume, const py::handle& sigmaVolume,
                            const py::handle& temperature, const py::handle& sigmaTemperature) {
    BroadcastInputs in = readBroadcast({volume, sigmaVolume, temperature, sigmaTemperature});
    const auto n = static_cast<std::size_t>(in.values[0].size());
    checkValues("volume", in.values[0].data(), n, Domain::Positive);
    checkValues("temperature", in.values[2].data(), n, Domain::Positive);
    for (const auto& [argument, index] :
         {std::pair{"sigma_volume", 1}, std::pair{"sigma_temperature", 3}}) {
        const double* sigma = in.values[static_cast<std::size_t>(index)].data();
        checkValues(argument, sigma, n, Domain::Finite);
        for (std::size_t i = 0; i < n; ++i) {
            if (sigma[i] < 0.0) {
                refuse(argument, "values must not be below 0, not " + shortestText(sigma[i]));
            }
        }
    }
    return {std::move(in), n};
}

// The scale's pressures with their esds at every volume and temperature, in parallel with the
// GIL released: each one a Debye integral or more, and more again with a covariance. An
// isothermal scale refuses a temperature outside its own.
std::vector<ScalePressure> scalePressures(const Scale& s, const ScaleInputs& inputs) {
    const std::vector<DoubleArray>& v = inputs.in.values;
    for (std::size_t i = 0; i < inputs.n; ++i) {
        if (const auto problem = scaleTemperatureProblem(*s.scale, v[2].data()[i])) {
            refuse("temperature", *problem);
        }
    }
    const double* V = v[0].data();
    const double* sigmaV = v[1].data();
    const double* T = v[2].data();
    const double* sigmaT = v[3].data();
    std::vector<ScalePressure> pressures(inputs.n);
    const py::gil_scoped_release release;
    parallelFor(inputs.n, scaleGrain, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            pressures[i] = scalePressure(*s.scale, V[i], sigmaV[i], T[i], sigmaT[i]);
        }
    });
    return pressures;
}

// The optical readings of every line (and temperature, where given), checked as
// isoberg-pressure checks them, and their pressures. The arguments are named as the sensor's
// reading is: "wavelength", "wavenumber0".
py::object opticalPressures(const OpticalScale& scale, const py::handle& line,
                            std::optional<double> line0, const py::object& temperature) {
    const OpticalSensorInfo& sensor = opticalSensor(scale.sensor);
    const std::string quantity(sensor.quantity);
    const std::string unit(sensor.unit);
    const double ambient0 = line0.value_or(scale.line0);
    if (!(ambient0 > 0.0) || !std::isfinite(ambient0)) {
        refuse(quantity + "0", "must be a finite number above 0");
    }
    const bool withTemperature = !temperature.is_none();
    const BroadcastInputs in =
        withTemperature ? readBroadcast({line, temperature}) : readBroadcast({line});
    const auto n = static_cast<std::size_t>(in.values[0].size());
    const double* lines = in.values[0].data();
    checkValues(quantity, lines, n, Domain::Positive);
    const double* T = withTemperature ? in.values[1].data() : nullptr;
    if (withTemperature) {
        checkValues("temperature", T, n, Domain::Positive);
    }
    std::vector<OpticalReading> readings(n);
    for (std::size_t i = 0; i < n; ++i) {
        readings[i].line = lines[i];
        readings[i].line0 = ambient0;
        if (withTemperature) {
            readings[i].T = T[i];
        }
        if (readingBelowAmbient(scale, readings[i])) {
            refuse(quantity, shortestText(lines[i]) + " " + unit + " lies below the ambient line " +
                                 shortestText(ambientLine(scale, readings[i])) + " " + unit +
                                 " by more than the " + shortestText(scale.lowestShift) + " " +
                                 unit + " a reading may scatter");
        }
    }
    DoubleArray out = outputLike(in.values[0]);
    double* P = out.mutable_data();
    for (std::size_t i = 0; i < n; ++i) {
        P[i] = opticalPressure(scale, readings[i]).P;
    }
    return result(std::move(out), in.scalar);
}

// The scale of a sensor by its name, or ValueError naming it and the sensor's scales.
const OpticalScale& sensorScaleNamed(OpticalSensor sensor, const std::string& name) {
    const OpticalScale* found = opticalScaleNamed(name);
    if (found == nullptr || found->sensor != sensor) {
        std::vector<std::string> names;
        for (const OpticalScale& scale : opticalScaleTable) {
            if (scale.sensor == sensor) {
                names.emplace_back(scale.name);
            }
        }
        refuse("scale", "unknown " + std::string(opticalSensor(sensor).material) + " scale " +
                            quotedText(name) + " (use " + alternativesText(names) + ")");
    }
    return *found;
}

std::string defaultScaleName(OpticalSensor sensor) {
    return std::string(opticalScale(opticalSensor(sensor).defaultScale).name);
}

} // namespace

void registerScales(py::module_& module) {
    module.def(
        "scales",
        [] {
            std::vector<std::string> names;
            for (const PressureScale& scale : pressureScales()) {
                names.push_back(scale.name);
            }
            return names;
        },
        R"doc(
The names of the published volume scales, as isoberg-pressure --list shows them:
<material>-<first author><year>, such as 'au-fei2007'.
)doc");

    py::class_<Scale> cls(module, "Scale", R"doc(
A published volume scale of pressure: the equation of state over temperature of a gauge
material, from which its measured volume gives the pressure. isoberg.scale(name) gives one.
)doc");
    cls.def_property_readonly("name", [](const Scale& s) { return s.scale->name; })
        .def_property_readonly("material", [](const Scale& s) { return s.scale->material; })
        .def_property_readonly("citation", [](const Scale& s) { return s.scale->citation; })
        .def_property_readonly("doi", [](const Scale& s) { return s.scale->doi; })
        .def_property_readonly(
            "volume_unit",
            [](const Scale& s) { return std::string(volumeUnitName(*s.scale->file.units.volume)); })
        .def_property_readonly(
            "temperature_range",
            [](const Scale& s) {
                return std::pair{s.scale->lowestTemperature, s.scale->highestTemperature};
            })
        .def_property_readonly(
            "model", [](const Scale& s) { return modelObjectOf(s.scale->file); }, R"doc(
The scale's equation of state as an isoberg.Model (with the scale's esd's as its covariance),
so that its volume at a pressure, K_T or alpha come from the same numbers.
)doc")
        .def_property_readonly("checked", [](const Scale& s) { return s.scale->checked; })
        .def_property_readonly("law", [](const Scale& s) { return scaleLawText(*s.scale); })
        .def("__repr__", [](const Scale& s) { return "isoberg.scale('" + s.scale->name + "')"; });
    const py::object none = py::none();
    const py::object zero = py::float_(0.0);
    const py::object room = py::float_(roomTemperature);
    defineMethod(
        cls, Signature("Scale.pressure", true, {{"volume", std::nullopt}, {"temperature", room}}),
        "float | numpy.ndarray", R"doc(
The pressure in GPa at the gauge's volume (in the scale's volume_unit) and temperature (K):
isoberg-pressure's number, bit for bit. Volume and temperature are numbers or arrays,
broadcast against each other as NumPy does; a float comes back for numbers, an array of the
common shape otherwise. Outside temperature_range it is an extrapolation.
)doc",
        [](const Scale& s, const Arguments& a) {
            const ScaleInputs inputs =
                readScaleInputs(a["volume"], py::float_(0.0), a["temperature"], py::float_(0.0));
            const std::vector<ScalePressure> pressures = scalePressures(s, inputs);
            DoubleArray out = outputLike(inputs.in.values[0]);
            std::ranges::transform(pressures, out.mutable_data(),
                                   [](const ScalePressure& p) { return p.P; });
            return result(std::move(out), inputs.in.scalar);
        });
    defineMethod(
        cls,
        Signature("Scale.pressure_with_esd", true,
                  {{"volume", std::nullopt},
                   {"sigma_volume", zero},
                   {"temperature", room},
                   {"sigma_temperature", zero},
                   {"scale_uncertainty", py::bool_(false)}}),
        "dict", R"doc(
The pressure with its esd as a dict: 'P', 'esd' and the parts of the esd from the volume
('esd_volume', K_T/V sigma_volume) and the temperature ('esd_temperature', alpha K_T
sigma_temperature). By default 'esd' is the measurement's alone, the part that weighs one
point against another. With scale_uncertainty=True, 'esd_scale' is the part from the scale's
own published esd's (taken as independent, since the papers give no covariance) and 'esd' holds
it too: the keys and numbers of a row of isoberg-pressure --json. The four arrays broadcast
against each other; each value is a float for numbers, an array of the common shape otherwise.
An isothermal scale refuses a temperature outside its range (ValueError).
)doc",
        [](const Scale& s, const Arguments& a) {
            const bool scaleUncertainty = flagArgument("scale_uncertainty", a["scale_uncertainty"]);
            const ScaleInputs inputs = readScaleInputs(a["volume"], a["sigma_volume"],
                                                       a["temperature"], a["sigma_temperature"]);
            const std::vector<ScalePressure> pressures = scalePressures(s, inputs);
            // The measurement's esd, or the whole with the scale's own part.
            const auto esd = [scaleUncertainty](const ScalePressure& p) {
                return scaleUncertainty ? p.sigma : std::hypot(p.sigmaVolume, p.sigmaTemperature);
            };
            const auto column = [&](const auto& value) {
                DoubleArray out = outputLike(inputs.in.values[0]);
                std::ranges::transform(pressures, out.mutable_data(), value);
                return result(std::move(out), inputs.in.scalar);
            };
            py::dict d;
            d["P"] = column([](const ScalePressure& p) { return p.P; });
            d["esd"] = column(esd);
            d["esd_volume"] = column([](const ScalePressure& p) { return p.sigmaVolume; });
            d["esd_temperature"] =
                column([](const ScalePressure& p) { return p.sigmaTemperature; });
            if (scaleUncertainty) {
                d["esd_scale"] = column([](const ScalePressure& p) { return p.sigmaScale; });
            }
            return d;
        });

    defineFunction(module, Signature("scale", false, {{"name", std::nullopt}}), "Scale", R"doc(
The published volume scale of a name (see scales()), without regard to case. An unknown
name raises ValueError with the nearest names.
)doc",
                   [](const Arguments& a) { return scaleNamed(textArgument("name", a["name"])); });

    defineFunction(module,
                   Signature("ruby_pressure", false,
                             {{"wavelength", std::nullopt},
                              {"scale", py::str(defaultScaleName(OpticalSensor::Ruby))},
                              {"wavelength0", none},
                              {"temperature", none}}),
                   "float | numpy.ndarray", R"doc(
The pressure in GPa of a ruby R1 line at `wavelength` nm on a ruby scale: 'mao1986',
'dewaele2004', 'dewaele2008' or 'shen2020' (Ruby2020). wavelength0 replaces the scale's ambient
line; with a temperature (K) the ambient line moves as Datchi et al. (2007) measured (296 to
900 K). Wavelength and temperature are numbers or arrays, broadcast against each other.
isoberg-pressure --ruby's number, bit for bit.
)doc",
                   [](const Arguments& a) {
                       return opticalPressures(
                           sensorScaleNamed(OpticalSensor::Ruby, textArgument("scale", a["scale"])),
                           a["wavelength"], optionalNumberArgument("wavelength0", a["wavelength0"]),
                           a["temperature"]);
                   });

    defineFunction(module,
                   Signature("sm_borate_pressure", false,
                             {{"wavelength", std::nullopt}, {"wavelength0", none}}),
                   "float | numpy.ndarray", R"doc(
The pressure in GPa of the 0-0 line of Sm2+:SrB4O7 at `wavelength` nm (Datchi et al. 1997,
ambient line 685.41 nm unless wavelength0 is given): isoberg-pressure --sm-borate's number.
Wavelength is a number or an array.
)doc",
                   [](const Arguments& a) {
                       return opticalPressures(
                           opticalScale(OpticalScaleId::SmBorateDatchi1997), a["wavelength"],
                           optionalNumberArgument("wavelength0", a["wavelength0"]), py::none());
                   });

    defineFunction(
        module,
        Signature("diamond_raman_pressure", false,
                  {{"wavenumber", std::nullopt},
                   {"scale", py::str(defaultScaleName(OpticalSensor::Diamond))},
                   {"wavenumber0", none}}),
        "float | numpy.ndarray", R"doc(
The pressure in GPa of the diamond anvils' Raman edge, the high-frequency edge of their
first-order Raman band, at `wavenumber` cm-1 on the scale 'akahama2006' (Akahama and Kawamura
2006, to 310 GPa; ambient edge 1334 cm-1 unless wavenumber0, the user's own, is given):
isoberg-pressure --raman's number, bit for bit. Wavenumber is a number or an array.
)doc",
        [](const Arguments& a) {
            return opticalPressures(
                sensorScaleNamed(OpticalSensor::Diamond, textArgument("scale", a["scale"])),
                a["wavenumber"], optionalNumberArgument("wavenumber0", a["wavenumber0"]),
                py::none());
        });
}

} // namespace isoberg::python

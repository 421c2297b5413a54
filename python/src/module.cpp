// The Python module `isoberg`: the engine's models, states and volume solves over NumPy arrays.

#include "arrays.h"
#include "cells.h"
#include "data_file.h"
#include "fitting.h"
#include "model_object.h"
#include "parallel.h"
#include "pressure_kernel.h"
#include "scales.h"
#include "signature.h"

#include "engine/bulk_modulus.h"
#include "engine/eos_catalogue.h"
#include "engine/eos_state.h"
#include "engine/precise_volume.h"
#include "engine/pressure_volume.h"
#include "engine/strain.h"
#include "engine/thermal_model.h"
#include "engine/thermal_state.h"
#include "model/model_file.h"
#include "model/model_spec.h"
#include "model/number_text.h"
#include "model/parameters.h"
#include "model/thermal_esd.h"

#include <pybind11/eigen.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace py = pybind11;

namespace isoberg::python {

namespace {

// Work per part below which a loop stays on one thread: the vector pressure costs a few ns a
// volume, a state or a volume solve a few hundred.
constexpr std::size_t pressureGrain = 32768;
constexpr std::size_t solveGrain = 256;

[[noreturn]] void refuse(std::string_view argument, const std::string& problem) {
    throw py::value_error(std::string(argument) + ": " + problem);
}

[[noreturn]] void refuse(const Problem& problem) {
    throw py::value_error(problem.message());
}

// The model as given (at Tref) and the isothermal model at the temperature every number is
// computed for, checked by the model library as every program checks it; a model read from a
// file keeps the file's covariance. A model over temperature has its thermal model; for a
// thermal pressure atT is the isotherm at Tref.
struct Model {
    EosModel given;
    EosModel atT;
    double temperature = 0.0;
    bool temperatureGiven = false;
    bool Kpp0Given = false;
    std::optional<ParameterCovariance> covariance;
    std::optional<ThermalModel> thermal;
    ModelUnits units;
};

// The model over temperature: its thermal model, or the calculator's rule of alpha0, alpha1
// and dK/dT for an isothermal one.
ThermalEosModel overTemperature(const Model& m) {
    return {m.given, m.thermal.value_or(ThermalModel{}), m.units};
}

Model modelAt(const EosModel& given, std::optional<double> temperature,
              const std::optional<ThermalModel>& thermal = std::nullopt,
              const ModelUnits& units = {}) {
    Model m;
    m.given = given;
    m.thermal = thermal;
    m.units = units;
    m.temperatureGiven = temperature.has_value();
    m.temperature = temperature.value_or(given.parameters.Tref);
    if (thermal) {
        const ThermalEosModel model = overTemperature(m);
        if (const auto problem = thermalTemperatureProblem(model, m.temperature)) {
            refuse(*problem);
        }
        m.atT = isothermAtTemperature(model, m.temperature);
        return m;
    }
    Result<EosModel> atT = modelAtTemperature(given, m.temperature);
    if (!atT) {
        refuse(atT.problem());
    }
    m.atT = *atT;
    return m;
}

Model makeModel(const std::string& eos, const py::object& order, std::optional<double> v0,
                std::optional<double> k0, std::optional<double> kp0, std::optional<double> kpp0,
                std::optional<double> tref, std::optional<double> alpha0,
                std::optional<double> alpha1, std::optional<double> dkdt,
                std::optional<double> temperature, const std::optional<std::string>& thermal,
                const std::optional<std::string>& volumeUnit, std::optional<double> z,
                std::optional<double> natoms, const py::kwargs& thermalValues) {
    ModelSpec spec;
    const Result<EosType> type = eosTypeFromText(eos);
    if (!type) {
        refuse(type.problem());
    }
    spec.eosType = *type;
    if (!order.is_none()) {
        // Python's own rule: an order is an integer (True is no order), 2, 3 or 4.
        const std::optional<long> n = wholeNumberOf(order);
        if (!n || *n < lowestOrder || *n > highestOrder) {
            refuse("order", py::repr(order).cast<std::string>() + " is not 2, 3 or 4");
        }
        spec.eosOrder = static_cast<EosOrder>(*n);
    }
    const std::array<std::optional<double>, parameterCount> values{v0,   k0,     kp0,    kpp0,
                                                                   tref, alpha0, alpha1, dkdt};
    spec.values = values;
    spec.temperature = temperature;
    // The thermal parameters by the keywords of the table's thermal rows.
    for (const auto& [key, value] : thermalValues) {
        const std::string name = py::str(key);
        const auto parameter = parameterFromName(name);
        if (!parameter || isIsothermParameter(*parameter) ||
            parameterInfo(*parameter).keyword != name) {
            throw py::type_error("Model() got an unexpected keyword argument '" + name + "'");
        }
        if (value.is_none()) {
            continue;
        }
        // A number as the named parameters take one.
        try {
            spec[*parameter] = value.cast<double>();
        } catch (const py::cast_error&) {
            throw py::type_error(name + ": expected a number, not " +
                                 py::repr(value).cast<std::string>());
        }
    }
    if (volumeUnit) {
        spec.units.volume = volumeUnitFromName(*volumeUnit);
        if (!spec.units.volume) {
            refuse("volume_unit", "'" + *volumeUnit + "' is not one of A3, bohr3 or cm3/mol");
        }
        spec.units.pressure = PressureUnit::GPa;
    }
    for (const auto& [name, value, field] :
         {std::tuple{"z", z, &spec.units.Z},
          std::tuple{"natoms", natoms, &spec.units.atomsPerFormulaUnit}}) {
        if (value && !(*value > 0.0 && std::isfinite(*value))) {
            refuse(name, "must be above 0, not " + shortestText(*value));
        }
        *field = value.value_or(0.0);
    }
    if (thermal) {
        spec.thermalKind = thermalKindFromName(*thermal);
        if (!spec.thermalKind) {
            refuse("thermal",
                   "unknown thermal model '" + *thermal + "' (use " + thermalKindNameList() + ")");
        }
        Result<ThermalEosModel> model = thermalModelOf(spec);
        if (!model) {
            refuse(model.problem());
        }
        Model m = modelAt(model->isotherm, temperature, model->thermal, model->units);
        m.Kpp0Given = kpp0.has_value();
        return m;
    }
    for (const Parameter parameter : thermalParameters) {
        if (spec[parameter]) {
            refuse(parameterInfo(parameter).keyword,
                   "needs a model over temperature: give thermal=...");
        }
    }
    Result<EosModel> given = modelOf(spec);
    if (!given) {
        refuse(given.problem());
    }
    Model m = modelAt(*given, temperature, std::nullopt, spec.units);
    m.Kpp0Given = kpp0.has_value();
    return m;
}

Model modelOfFile(ModelFile file, std::optional<double> temperature) {
    const bool fileTemperature =
        file.temperature && *file.temperature != file.model.parameters.Tref;
    Model m = modelAt(
        file.model, temperature ? temperature : (fileTemperature ? file.temperature : std::nullopt),
        file.thermal, file.units);
    m.Kpp0Given = !isImplied(Parameter::Kpp0, m.given.eosType, m.given.eosOrder);
    m.covariance = std::move(file.covariance);
    return m;
}

Model modelFromJson(const std::string& text, std::optional<double> temperature) {
    Result<ModelFile> file = readModelText(text);
    if (!file) {
        refuse(file.problem());
    }
    return modelOfFile(std::move(*file), temperature);
}

Model modelFromFile(const py::object& path, std::optional<double> temperature) {
    const std::string name = py::str(py::module_::import("os").attr("fspath")(path));
    const py::object text =
        py::module_::import("pathlib").attr("Path")(name).attr("read_text")("utf-8");
    try {
        return modelFromJson(text.cast<std::string>(), temperature);
    } catch (const py::value_error& error) {
        throw py::value_error(name + ": " + error.what());
    }
}

std::string jsonOf(const Model& m) {
    return modelJsonText({.model = m.given,
                          .temperature = m.temperature,
                          .solver = std::nullopt,
                          .covariance = m.covariance,
                          .units = m.units,
                          .thermal = m.thermal},
                         2);
}

// fn(value) over every value of x, in parallel with the GIL released.
template <typename Fn>
py::object mapValues(std::string_view argument, const py::handle& x, Domain domain,
                     std::size_t grain, const Fn& fn) {
    const Input in = readInput(x);
    const auto n = static_cast<std::size_t>(in.values.size());
    const double* values = in.values.data();
    checkValues(argument, values, n, domain);
    DoubleArray out = outputLike(in.values);
    double* results = out.mutable_data();
    {
        const py::gil_scoped_release release;
        parallelFor(n, grain, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                results[i] = fn(values[i]);
            }
        });
    }
    return result(std::move(out), in.scalar);
}

// The temperatures of a call: the argument, or the model's temperature.
py::object temperatureOf(const Model& m, const py::object& temperature) {
    return temperature.is_none() ? py::object(py::float_(m.temperature)) : temperature;
}

// Every temperature checked for the model: above 0 K, and V0 and K0 still above 0 there.
void checkTemperatures(const ThermalEosModel& model, const double* T, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && T[i] == T[i - 1]) {
            continue;
        }
        if (const auto problem = thermalTemperatureProblem(model, T[i])) {
            refuse(*problem);
        }
    }
}

// fn(value, T) over every pair of x and the temperatures, in parallel with the GIL released.
template <typename Fn>
py::object mapPairs(std::string_view argument, const ThermalEosModel& model, const py::handle& x,
                    const py::handle& temperature, Domain domain, const Fn& fn) {
    const BroadcastInputs in = readBroadcast({x, temperature});
    const auto n = static_cast<std::size_t>(in.values[0].size());
    const double* values = in.values[0].data();
    const double* T = in.values[1].data();
    checkValues(argument, values, n, domain);
    checkValues("temperature", T, n, Domain::Finite);
    checkTemperatures(model, T, n);
    DoubleArray out = outputLike(in.values[0]);
    double* results = out.mutable_data();
    {
        const py::gil_scoped_release release;
        parallelFor(n, solveGrain, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                results[i] = fn(values[i], T[i]);
            }
        });
    }
    return result(std::move(out), in.scalar);
}

// Whether a call works over temperature: a model over temperature always does, an isothermal
// one when it is given temperatures (by the calculator's rule).
bool overTemperatureCall(const Model& m, const py::object& temperature) {
    return m.thermal.has_value() || !temperature.is_none();
}

// A quantity of the state at (V, T), over volumes and temperatures.
template <typename Column>
py::object stateColumnAtVolume(const Model& m, const py::object& V, const py::object& temperature,
                               const Column& column) {
    const ThermalEosModel model = overTemperature(m);
    return mapPairs("volume", model, V, temperatureOf(m, temperature), Domain::Positive,
                    [&](double v, double T) { return column(thermalStateAtVolume(model, v, T)); });
}

// Grain of the loops of esd's, each a solve and a dozen states.
constexpr std::size_t esdGrain = 64;

// (V, sigma_V) at every pair of pressure and temperature: the precise solve and the first-order
// propagation of the model's covariance and the input's sigmas, in parallel with the GIL
// released.
py::object volumeWithEsd(const Model& m, const py::handle& P, const py::object& temperature,
                         double sigmaP, double sigmaT) {
    if (!m.covariance) {
        refuse("esd", "needs a model with a covariance, as a fit or a model file gives it");
    }
    for (const auto& [argument, sigma] :
         {std::pair{"sigma_pressure", sigmaP}, std::pair{"sigma_temperature", sigmaT}}) {
        if (!(sigma >= 0.0) || !std::isfinite(sigma)) {
            refuse(argument, "must be a number not below 0, not " + shortestText(sigma));
        }
    }
    const ThermalEosModel model = overTemperature(m);
    const BroadcastInputs in = readBroadcast({P, temperatureOf(m, temperature)});
    const auto n = static_cast<std::size_t>(in.values[0].size());
    const double* pressures = in.values[0].data();
    const double* T = in.values[1].data();
    checkValues("pressure", pressures, n, Domain::Finite);
    checkValues("temperature", T, n, Domain::Finite);
    checkTemperatures(model, T, n);
    DoubleArray volumes = outputLike(in.values[0]);
    DoubleArray sigmas = outputLike(in.values[0]);
    double* V = volumes.mutable_data();
    double* sigmaV = sigmas.mutable_data();
    constexpr std::size_t volumeColumn = 2;
    static_assert(thermalStateColumnNames[volumeColumn] == "V");
    {
        const py::gil_scoped_release release;
        parallelFor(n, esdGrain, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                const ThermalState state = thermalStateAtPressure(model, pressures[i], T[i]);
                V[i] = state.V;
                sigmaV[i] = thermalStateSigmas(model, *m.covariance, state, InputKind::Pressure,
                                               pressures[i], {sigmaP, sigmaT})[volumeColumn];
            }
        });
    }
    return py::make_tuple(result(std::move(volumes), in.scalar),
                          result(std::move(sigmas), in.scalar));
}

VolumeSolver readSolver(const std::string& solver) {
    if (solver == "calculator") {
        return VolumeSolver::Calculator;
    }
    if (solver == "precise") {
        return VolumeSolver::Precise;
    }
    refuse("solver", "unknown solver '" + solver + "' (use calculator or precise)");
}

void refuseWithoutStrainForm(const Model& m, std::string_view argument) {
    if (m.thermal && isThermalPressure(m.thermal->kind)) {
        refuse(argument, "a thermal-pressure model has no isotherm of its own at T to take a "
                         "strain from");
    }
    if (!eosFormOf(m.atT.eosType).hasStrainForm) {
        refuse(argument, std::string(eosFormOf(m.atT.eosType).name) + " has no strain form");
    }
}

py::object pressure(const Model& m, const py::handle& volume, const py::object& temperature,
                    bool exact) {
    if (overTemperatureCall(m, temperature)) {
        const ThermalEosModel model = overTemperature(m);
        return mapPairs(
            "volume", model, volume, temperatureOf(m, temperature), Domain::Positive,
            [&](double V, double T) { return pressureAtVolumeAndTemperature(model, V, T); });
    }
    const Input in = readInput(volume);
    const auto n = static_cast<std::size_t>(in.values.size());
    const double* V = in.values.data();
    DoubleArray out = outputLike(in.values);
    double* P = out.mutable_data();
    std::atomic<bool> ok = true;
    {
        const py::gil_scoped_release release;
        parallelFor(n, pressureGrain, [&](std::size_t begin, std::size_t end) {
            const std::size_t count = end - begin;
            const bool good = exact ? exactPressuresAtVolumes(m.atT, V + begin, P + begin, count)
                                    : pressuresAtVolumes(m.atT, V + begin, P + begin, count);
            if (!good) {
                ok = false;
            }
        });
    }
    // The values are checked in the loop; a bad one is then named.
    if (!ok) {
        checkValues("volume", V, n, Domain::Positive);
    }
    return result(std::move(out), in.scalar);
}

py::object volume(const Model& m, const py::handle& P, const py::object& temperature,
                  const std::string& solver) {
    const VolumeSolver s = readSolver(solver);
    if (overTemperatureCall(m, temperature)) {
        if (s != VolumeSolver::Precise) {
            refuse("solver", "volumes over temperature come from the precise solve");
        }
        const ThermalEosModel model = overTemperature(m);
        return mapPairs("pressure", model, P, temperatureOf(m, temperature), Domain::Finite,
                        [&](double p, double T) { return solveThermalVolume(model, p, T).volume; });
    }
    const EosModel& model = m.atT;
    const double T = model.parameters.Tref;
    if (s == VolumeSolver::Precise) {
        return mapValues("pressure", P, Domain::Finite, solveGrain,
                         [&](double p) { return preciseVolumeAtPressure(model, p, T); });
    }
    return mapValues("pressure", P, Domain::Finite, solveGrain,
                     [&](double p) { return volumeAtPressure(model, p, T); });
}

struct StateInput {
    const char* name;
    InputKind kind;
    Domain domain;
};

constexpr std::array<StateInput, 5> stateInputs{{
    {"pressure", InputKind::Pressure, Domain::Finite},
    {"volume", InputKind::Volume, Domain::Positive},
    {"ratio", InputKind::Ratio, Domain::Positive},
    {"strain", InputKind::Strain, Domain::Finite},
    {"normalised_pressure", InputKind::NormalisedPressure, Domain::Finite},
}};

// The state over temperature at each pair of input and temperature: the columns of
// isoberg-table's table over temperature, from the same engine calls.
py::dict thermalState(const Model& m, const StateInput& input, const py::object& given,
                      const py::object& temperature, VolumeSolver solver) {
    if (solver != VolumeSolver::Precise) {
        refuse("solver", "volumes over temperature come from the precise solve");
    }
    if (input.kind != InputKind::Pressure && input.kind != InputKind::Volume &&
        input.kind != InputKind::Ratio) {
        refuse(input.name, "the state over temperature takes pressure, volume or ratio");
    }
    const ThermalEosModel model = overTemperature(m);
    const BroadcastInputs in = readBroadcast({given, temperatureOf(m, temperature)});
    const auto n = static_cast<std::size_t>(in.values[0].size());
    const double* values = in.values[0].data();
    const double* T = in.values[1].data();
    checkValues(input.name, values, n, input.domain);
    checkValues("temperature", T, n, Domain::Finite);
    checkTemperatures(model, T, n);
    const bool gamma = hasGrueneisenParameter(model.thermal.kind);
    const bool pth = isThermalPressure(model.thermal.kind);
    std::vector<const char*> keys{"T", "P", "V", "ratio", "K", "Kp", "alpha"};
    if (gamma) {
        keys.push_back("gamma");
    }
    if (pth) {
        keys.push_back("Pth");
    }
    std::vector<DoubleArray> columns;
    std::vector<double*> out;
    for (std::size_t c = 0; c < keys.size(); ++c) {
        columns.push_back(outputLike(in.values[0]));
        out.push_back(columns.back().mutable_data());
    }
    const double V0 = model.isotherm.parameters.V0;
    {
        const py::gil_scoped_release release;
        parallelFor(n, solveGrain, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                const ThermalState st =
                    input.kind == InputKind::Pressure
                        ? thermalStateAtPressure(model, values[i], T[i])
                        : thermalStateAtVolume(
                              model, input.kind == InputKind::Ratio ? values[i] * V0 : values[i],
                              T[i]);
                const std::array<double, 9> row{st.T,   st.P,     st.V,     st.V / V0, st.KT,
                                                st.KpT, st.alpha, st.gamma, st.Pth};
                for (std::size_t c = 0; c < 7; ++c) {
                    out[c][i] = row[c];
                }
                std::size_t c = 7;
                if (gamma) {
                    out[c++][i] = st.gamma;
                }
                if (pth) {
                    out[c][i] = st.Pth;
                }
            }
        });
    }
    py::dict d;
    for (std::size_t c = 0; c < keys.size(); ++c) {
        d[keys[c]] = result(std::move(columns[c]), in.scalar);
    }
    return d;
}

py::dict state(const Model& m, const py::object& pressureIn, const py::object& volumeIn,
               const py::object& ratioIn, const py::object& strainIn,
               const py::object& normalisedIn, const py::object& temperature,
               const std::string& solver) {
    const VolumeSolver s = readSolver(solver);
    const std::array<const py::object*, 5> given{&pressureIn, &volumeIn, &ratioIn, &strainIn,
                                                 &normalisedIn};
    std::optional<std::size_t> chosen;
    for (std::size_t i = 0; i < given.size(); ++i) {
        if (given[i]->is_none()) {
            continue;
        }
        if (chosen) {
            refuse(stateInputs[i].name, std::string("only one input may be given, and ") +
                                            stateInputs[*chosen].name + " is given too");
        }
        chosen = i;
    }
    if (!chosen) {
        throw py::value_error("no input: give one of pressure, volume, ratio, strain or "
                              "normalised_pressure");
    }
    const StateInput& input = stateInputs[*chosen];
    if (overTemperatureCall(m, temperature)) {
        return thermalState(m, input, *given[*chosen], temperature, s);
    }
    if (input.kind == InputKind::Strain || input.kind == InputKind::NormalisedPressure) {
        refuseWithoutStrainForm(m, input.name);
    }
    const Input in = readInput(*given[*chosen]);
    const auto n = static_cast<std::size_t>(in.values.size());
    const double* values = in.values.data();
    checkValues(input.name, values, n, input.domain);
    std::array<DoubleArray, 7> columns{
        outputLike(in.values), outputLike(in.values), outputLike(in.values), outputLike(in.values),
        outputLike(in.values), outputLike(in.values), outputLike(in.values)};
    std::array<double*, 7> out{};
    for (std::size_t c = 0; c < columns.size(); ++c) {
        out[c] = columns[c].mutable_data();
    }
    {
        const py::gil_scoped_release release;
        parallelFor(n, solveGrain, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                const EosState st = tabulatedStateOfSolid(m.atT, input.kind, values[i], s);
                const std::array<double, 7> row{st.P, st.V, st.ratio, st.f, st.F, st.K, st.Kp};
                for (std::size_t c = 0; c < row.size(); ++c) {
                    out[c][i] = row[c];
                }
            }
        });
    }
    py::dict d;
    constexpr std::array<const char*, 7> keys{"P", "V", "ratio", "f", "F", "K", "Kp"};
    for (std::size_t c = 0; c < keys.size(); ++c) {
        d[keys[c]] = result(std::move(columns[c]), in.scalar);
    }
    return d;
}

std::string reprOf(const Model& m) {
    const EosParameters& p = m.given.parameters;
    const EosParameters& d = defaultEosParameters;
    std::string text = "isoberg.Model('" + std::string(eosFormOf(m.given.eosType).name) +
                       "', order=" + std::to_string(m.given.eosOrder);
    const auto add = [&text](std::string_view name, double x) {
        text += ", " + std::string(name) + "=" + py::repr(py::float_(x)).cast<std::string>();
    };
    add("v0", p.V0);
    add("k0", p.K0);
    if (!impliesKp0(m.given.eosType, m.given.eosOrder)) {
        add("kp0", p.Kp0);
    }
    if (m.Kpp0Given) {
        add("kpp0", p.Kpp0);
    }
    if (p.Tref != d.Tref || p.alpha0 != d.alpha0 || p.alpha1 != d.alpha1 || p.dKdT != d.dKdT ||
        m.temperatureGiven) {
        add("tref", p.Tref);
    }
    if (p.alpha0 != d.alpha0) {
        add("alpha0", p.alpha0);
    }
    if (p.alpha1 != d.alpha1) {
        add("alpha1", p.alpha1);
    }
    if (p.dKdT != d.dKdT) {
        add("dkdt", p.dKdT);
    }
    if (m.thermal) {
        text += ", thermal='" + std::string(thermalKindInfo(m.thermal->kind).name) + "'";
        const ThermalEosModel model = overTemperature(m);
        for (const Parameter parameter : thermalParameters) {
            if (thermalKindReads(m.thermal->kind, parameter)) {
                add(parameterInfo(parameter).keyword, parameterValue(model, parameter));
            }
        }
    }
    if (m.units.volume) {
        text += ", volume_unit='" + std::string(volumeUnitName(*m.units.volume)) + "'";
    }
    if (m.units.Z > 0.0) {
        add("z", m.units.Z);
    }
    if (m.units.atomsPerFormulaUnit > 0.0) {
        add("natoms", m.units.atomsPerFormulaUnit);
    }
    if (m.temperatureGiven) {
        add("temperature", m.temperature);
    }
    return text + ")";
}

py::tuple impliedOf(const Model& m) {
    py::list names;
    if (impliesKp0(m.given.eosType, m.given.eosOrder)) {
        names.append("kp0");
    }
    if (impliesKpp0(m.given.eosType, m.given.eosOrder)) {
        names.append("kpp0");
    }
    return py::tuple(names);
}

py::tuple formNames() {
    py::list names;
    for (const EosForm& form : eosCatalogue) {
        names.append(std::string(form.name));
    }
    return py::tuple(names);
}

} // namespace

py::object modelObjectOf(ModelFile file) {
    return py::cast(modelOfFile(std::move(file), std::nullopt));
}

} // namespace isoberg::python

using isoberg::python::Model;

PYBIND11_MODULE(_isoberg, module) {
    namespace ip = isoberg::python;
    module.doc() = "The equation of state of solids: the Isoberg engine from Python, and its "
                   "fits to measured and computed data.";
    module.attr("__version__") = ISOBERG_VERSION;
    module.attr("forms") = ip::formNames();

    py::class_<Model> cls(module, "Model", R"doc(
The equation of state of a solid: isothermal, or over temperature with a thermal model.

Model(eos='birch-murnaghan', order=None, *, v0=None, k0=None, kp0=None, kpp0=None,
      tref=None, alpha0=None, alpha1=None, dkdt=None, temperature=None, thermal=None,
      volume_unit=None, z=None, natoms=None, **thermal_parameters)

eos is a form's name or short name, in any case: 'murnaghan' ('m'), 'birch-murnaghan'
('bm'), 'vinet' ('v') or 'natural-strain' ('ns'). order is 2, 3 or 4 where the form offers
it (the form's default when None). V0 and K0 are given at Tref; alpha0 (1e-5/K), alpha1
(1e-8/K^2) and dK/dT carry them to `temperature` (Tref when None), where every number is
computed. Parameters left out take isoberg-table's defaults (V0 10, K0 100, K'0 4, Tref
298, no thermal terms). Parameters the order implies (`implied`) are computed and may not be
given; K''0 is required at 4th order. Raises ValueError for everything isoberg-table refuses.

thermal names a thermal model: 'calculator' (the rule of alpha0, alpha1 and dkdt), 'fei'
(a0, a1, a2, dkdt), 'hp98' (a0, dkdt), 'mgd' (theta0, gamma0, q0), 'hp' (alpha0hp, thetae),
'linear' (alphakt, dkdtv), 'tange' (theta0, gamma0, atange, btange: Mie-Grueneisen-Debye
with gamma = gamma0 (1 + a ((V/V0)^b - 1))), 'mgd-power' (theta0, gamma0, q0: theta =
theta0 (V/V0)^-gamma as Fei et al. 2007 print it) or 'speziale' (theta0, gamma0, q0, q1:
q = q0 (V/V0)^q1), its parameters given by these keywords. The
Mie-Grueneisen-Debye models need the units: volume_unit 'A3' or 'bohr3' (a cell of z formula
units) or 'cm3/mol' (no z), natoms atoms per formula unit, pressures in GPa. pressure,
volume, bulk_modulus, bulk_modulus_derivative, thermal_expansion and state then take
temperatures, broadcast against their first argument (the model's temperature when None).
)doc");
    cls.def(py::init(&ip::makeModel), py::arg("eos") = "birch-murnaghan",
            py::arg("order") = py::none(), py::kw_only(), py::arg("v0") = py::none(),
            py::arg("k0") = py::none(), py::arg("kp0") = py::none(), py::arg("kpp0") = py::none(),
            py::arg("tref") = py::none(), py::arg("alpha0") = py::none(),
            py::arg("alpha1") = py::none(), py::arg("dkdt") = py::none(),
            py::arg("temperature") = py::none(), py::arg("thermal") = py::none(),
            py::arg("volume_unit") = py::none(), py::arg("z") = py::none(),
            py::arg("natoms") = py::none())
        .def_static("from_json", &ip::modelFromJson, py::arg("text"), py::kw_only(),
                    py::arg("temperature") = py::none(), R"doc(
The model of a model file's text: what isoberg-table writes with --format json, isoberg-fit
with --format json, the fit window's Export Model and to_json(). The file's temperature is
used unless `temperature` is given; a covariance in the file is kept (`covariance`).
)doc")
        .def_static("from_file", &ip::modelFromFile, py::arg("path"), py::kw_only(),
                    py::arg("temperature") = py::none(), "from_json of a file's text (UTF-8).")
        .def("to_json", &ip::jsonOf, R"doc(
The model as the JSON text of a model file, which isoberg-table --model, the fit window and
from_json read back to the same numbers.
)doc")
        .def_property_readonly(
            "covariance",
            [](const Model& m) -> py::object {
                if (!m.covariance) {
                    return py::none();
                }
                py::list names;
                for (const isoberg::Parameter parameter : m.covariance->parameters) {
                    names.append(std::string(isoberg::parameterInfo(parameter).keyword));
                }
                return py::make_tuple(py::tuple(names), m.covariance->matrix);
            },
            "The covariance of the refined parameters from a model file, as (names, matrix), "
            "or None.")
        .def("__repr__", &ip::reprOf)
        .def_property_readonly(
            "eos",
            [](const Model& m) { return std::string(isoberg::eosFormOf(m.given.eosType).name); },
            "The form's catalogue name, e.g. 'birch-murnaghan'.")
        .def_property_readonly(
            "order", [](const Model& m) { return m.given.eosOrder; },
            "The truncation order: 2, 3 or 4.")
        .def_property_readonly(
            "v0", [](const Model& m) { return m.given.parameters.V0; },
            "V0, the zero-pressure volume at Tref.")
        .def_property_readonly(
            "k0", [](const Model& m) { return m.given.parameters.K0; },
            "K0, the zero-pressure bulk modulus at Tref.")
        .def_property_readonly(
            "kp0", [](const Model& m) { return m.given.parameters.Kp0; },
            "K'0, the pressure derivative of K0 (implied at 2nd order).")
        .def_property_readonly(
            "kpp0", [](const Model& m) { return m.given.parameters.Kpp0; },
            "K''0 at Tref, given at 4th order and implied below it.")
        .def_property_readonly(
            "tref", [](const Model& m) { return m.given.parameters.Tref; },
            "The reference temperature of V0 and K0.")
        .def_property_readonly(
            "alpha0", [](const Model& m) { return m.given.parameters.alpha0; }, "alpha0 in 1e-5/K.")
        .def_property_readonly(
            "alpha1", [](const Model& m) { return m.given.parameters.alpha1; },
            "alpha1 in 1e-8/K^2.")
        .def_property_readonly(
            "dkdt", [](const Model& m) { return m.given.parameters.dKdT; },
            "dK/dT, the temperature derivative of K0.")
        .def_property_readonly(
            "temperature", [](const Model& m) { return m.temperature; },
            "The temperature every number is computed for.")
        .def_property_readonly("implied", &ip::impliedOf,
                               "Names of the parameters the order implies, e.g. ('kpp0',).")
        .def_property_readonly(
            "thermal",
            [](const Model& m) -> py::object {
                if (!m.thermal) {
                    return py::none();
                }
                return py::str(std::string(isoberg::thermalKindInfo(m.thermal->kind).name));
            },
            "The thermal model's name, e.g. 'mgd', or None for an isothermal model.")
        .def_property_readonly(
            "thermal_parameters",
            [](const Model& m) {
                py::dict values;
                if (m.thermal) {
                    const isoberg::ThermalEosModel model = ip::overTemperature(m);
                    for (const isoberg::Parameter parameter : isoberg::thermalParameters) {
                        if (isoberg::thermalKindReads(m.thermal->kind, parameter)) {
                            values[py::str(
                                std::string(isoberg::parameterInfo(parameter).keyword))] =
                                isoberg::parameterValue(model, parameter);
                        }
                    }
                }
                return values;
            },
            "The thermal model's own parameters by keyword, e.g. {'theta0': 773.0, ...}.")
        .def_property_readonly(
            "volume_unit",
            [](const Model& m) -> py::object {
                if (!m.units.volume) {
                    return py::none();
                }
                return py::str(std::string(isoberg::volumeUnitName(*m.units.volume)));
            },
            "'A3', 'bohr3' or 'cm3/mol' where the model states its volume unit, else None.")
        .def_property_readonly(
            "z",
            [](const Model& m) -> py::object {
                return m.units.Z > 0.0 ? py::object(py::float_(m.units.Z)) : py::none();
            },
            "Formula units per cell, or None.")
        .def_property_readonly(
            "natoms",
            [](const Model& m) -> py::object {
                return m.units.atomsPerFormulaUnit > 0.0
                           ? py::object(py::float_(m.units.atomsPerFormulaUnit))
                           : py::none();
            },
            "Atoms per formula unit, or None.");
    const py::object none = py::none();
    const std::string arrayOut = "float | numpy.ndarray";
    // A quantity at each volume (and temperature).
    const auto atVolume = [&](const char* name, const char* doc, auto isothermal,
                              auto overTemperature) {
        ip::defineMethod(
            cls,
            ip::Signature(std::string("Model.") + name, true,
                          {{"volume", std::nullopt}, {"temperature", none}}),
            arrayOut, doc, [isothermal, overTemperature](const Model& m, const ip::Arguments& a) {
                if (ip::overTemperatureCall(m, a["temperature"])) {
                    return ip::stateColumnAtVolume(m, a["volume"], a["temperature"],
                                                   overTemperature);
                }
                return ip::mapValues("volume", a["volume"], ip::Domain::Positive, ip::solveGrain,
                                     [&](double v) { return isothermal(m.atT, v); });
            });
    };
    ip::defineMethod(cls,
                     ip::Signature("Model.pressure", true,
                                   {{"volume", std::nullopt}, {"temperature", none}},
                                   {{"exact", py::bool_(false)}}),
                     arrayOut, R"doc(
Pressure at each volume (volumes above 0).

With temperatures, or for a model over temperature, the engine's P(V, T) at each volume
and temperature, broadcast against each other (the model's temperature when None); an
isothermal model is then carried over temperature by its alpha0, alpha1 and dkdt.

A number gives a float, an array-like a float64 array of its shape. The loop runs on
every core with SLEEF's vector functions and agrees with the engine's scalar pressure
(isoberg-table's numbers) to a few units in the last place of the form's largest term;
exact=True takes the engine's scalar pressure itself, bit for bit.
)doc",
                     [](const Model& m, const ip::Arguments& a) {
                         return ip::pressure(m, a["volume"], a["temperature"],
                                             ip::flagArgument("exact", a["exact"]));
                     });
    ip::defineMethod(
        cls,
        ip::Signature("Model.volume", true, {{"pressure", std::nullopt}, {"temperature", none}},
                      {{"solver", py::str("precise")},
                       {"esd", py::bool_(false)},
                       {"sigma_pressure", py::float_(0.0)},
                       {"sigma_temperature", py::float_(0.0)}}),
        "float | numpy.ndarray | tuple", R"doc(
Volume at each pressure; nan where no volume has it.

With esd=True, the pair (V, sigma_V): sigma_V by first-order propagation of the model's
covariance (a fit's, or a model file's) and of the pressure's and temperature's own sigmas
sigma_pressure and sigma_temperature, as isoberg-table --esd gives it.

With temperatures, or for a model over temperature, V(P, T) by the precise solve at each
pressure and temperature, broadcast against each other.

solver='precise' solves to within a few units in the last place of the root of the
engine's P(V), as isoberg-table does by default; solver='calculator' takes the calculator
window's search (isoberg-table --solver calculator), which stops at a relative pressure
tolerance of 1e-5.
)doc",
        [](const Model& m, const ip::Arguments& a) {
            const std::string solver = ip::textArgument("solver", a["solver"]);
            const double sigmaP = ip::numberArgument("sigma_pressure", a["sigma_pressure"]);
            const double sigmaT = ip::numberArgument("sigma_temperature", a["sigma_temperature"]);
            if (!ip::flagArgument("esd", a["esd"])) {
                if (sigmaP != 0.0 || sigmaT != 0.0) {
                    ip::refuse("sigma_pressure", "goes with esd=True");
                }
                return ip::volume(m, a["pressure"], a["temperature"], solver);
            }
            if (ip::readSolver(solver) != isoberg::VolumeSolver::Precise) {
                ip::refuse("solver", "esd's come from the precise solve");
            }
            return ip::volumeWithEsd(m, a["pressure"], a["temperature"], sigmaP, sigmaT);
        });
    atVolume(
        "bulk_modulus",
        "The isothermal bulk modulus K = -V dP/dV at each volume (and temperature).",
        [](const isoberg::EosModel& model, double v) {
            return isoberg::bulkModulusAtVolume(model, v);
        },
        [](const isoberg::ThermalState& st) { return st.KT; });
    ip::defineMethod(cls,
                     ip::Signature("Model.thermal_expansion", true,
                                   {{"volume", std::nullopt}, {"temperature", none}}),
                     arrayOut, R"doc(
The volume thermal expansion alpha = (1/V)(dV/dT)_P, in 1/K, at each volume and temperature
(the model's temperature when None); an isothermal model's by alpha0, alpha1 and dkdt.
)doc",
                     [](const Model& m, const ip::Arguments& a) {
                         return ip::stateColumnAtVolume(
                             m, a["volume"], a["temperature"],
                             [](const isoberg::ThermalState& st) { return st.alpha; });
                     });
    atVolume(
        "bulk_modulus_derivative",
        "K' = dK/dP, the pressure derivative of the bulk modulus, at each volume (and "
        "temperature).",
        [](const isoberg::EosModel& model, double v) {
            return isoberg::bulkModulusDerivativeAtVolume(model, v);
        },
        [](const isoberg::ThermalState& st) { return st.KpT; });
    ip::defineMethod(
        cls, ip::Signature("Model.strain", true, {{"volume", std::nullopt}}), arrayOut, R"doc(
The finite strain f at each volume: Eulerian for Birch-Murnaghan, ln(V0/V)/3 for natural
strain, and the length ratio (V/V0)^(1/3) for Vinet. Murnaghan has no strain form.
)doc",
        [](const Model& m, const ip::Arguments& a) {
            ip::refuseWithoutStrainForm(m, "strain");
            return ip::mapValues("volume", a["volume"], ip::Domain::Positive, ip::solveGrain,
                                 [&](double v) { return isoberg::strainFromVolume(m.atT, v); });
        });
    ip::defineMethod(
        cls, ip::Signature("Model.normalised_pressure", true, {{"strain", std::nullopt}}), arrayOut,
        R"doc(
The normalised pressure F at each strain f (for Vinet, ln F at each length ratio).
Murnaghan has no strain form.
)doc",
        [](const Model& m, const ip::Arguments& a) {
            ip::refuseWithoutStrainForm(m, "strain");
            return ip::mapValues(
                "strain", a["strain"], ip::Domain::Finite, ip::solveGrain,
                [&](double x) { return isoberg::normalisedPressureFromStrain(m.atT, x); });
        });
    ip::defineMethod(cls,
                     ip::Signature("Model.state", true, {},
                                   {{"pressure", none},
                                    {"volume", none},
                                    {"ratio", none},
                                    {"strain", none},
                                    {"normalised_pressure", none},
                                    {"temperature", none},
                                    {"solver", py::str("precise")}}),
                     "dict", R"doc(
The whole state of the solid from exactly one given quantity.

Returns a dict with 'P', 'V', 'ratio' (V/V0), 'f', 'F', 'K' and 'Kp' (K'): floats for a
number, float64 arrays of the input's shape for an array-like. These are the engine's own
numbers, bit for bit those of isoberg-table for the same model, input and solver; a
pressure no volume has gives nan in V and every column after it.

With temperatures, or for a model over temperature, the state at each pair of input
(pressure, volume or ratio) and temperature, broadcast against each other: 'T', 'P', 'V',
'ratio' (V over V0 at Tref), 'K', 'Kp', 'alpha', with 'gamma' (mgd) and 'Pth' (a thermal
pressure), the columns of isoberg-table's table over temperature, bit for bit.
)doc",
                     [](const Model& m, const ip::Arguments& a) {
                         return ip::state(m, a["pressure"], a["volume"], a["ratio"], a["strain"],
                                          a["normalised_pressure"], a["temperature"],
                                          ip::textArgument("solver", a["solver"]));
                     });

    ip::registerFitting(module);
    ip::registerDataFiles(module);
    ip::registerScales(module);
    ip::registerCells(module);
}

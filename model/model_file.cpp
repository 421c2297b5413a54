#include "model/model_file.h"

#include "model/model_spec.h"
#include "model/number_text.h"

#include "engine/eos_catalogue.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace isoberg {

namespace {

std::string electronicPressureNameList() {
    std::vector<std::string> names;
    names.reserve(electronicPressureTables.size());
    for (const ElectronicPressureTable& table : electronicPressureTables) {
        names.emplace_back(table.name);
    }
    return alternativesText(names);
}

using Json = nlohmann::ordered_json;

// Two values of the matrix that differ by no more than this, relative to its largest
// element, are the same: a symmetric matrix written as text reads back symmetric to rounding.
constexpr double symmetryTolerance = 1e-9;

// A problem at a key of the file: "\"V0\" is missing", "\"eos\": unknown EoS ...".
Problem atKey(std::string_view key, std::string text) {
    std::string quoted = "\"" + std::string(key) + "\"";
    if (text.starts_with("is ")) {
        return {{}, quoted + " " + text};
    }
    return {std::move(quoted), std::move(text)};
}

// JSON has no NaN or infinity: such values are null.
Json jsonNumber(double x) {
    if (!std::isfinite(x)) {
        return nullptr;
    }
    return x;
}

// The finite number under key, nothing when the key is missing.
Result<std::optional<double>> numberAt(const Json& object, std::string_view key) {
    const auto found = object.find(key);
    if (found == object.end()) {
        return std::optional<double>();
    }
    if (!found->is_number() || !std::isfinite(found->get<double>())) {
        return atKey(key, "is not a finite number");
    }
    return std::optional(found->get<double>());
}

Result<EosModel> readParameters(const Json& object) {
    ModelSpec spec;
    const auto eos = object.find("eos");
    if (eos == object.end() || !eos->is_string()) {
        return atKey("eos", "is missing or not a text");
    }
    const Result<EosType> type = eosTypeFromText(eos->get<std::string>());
    if (!type) {
        return atKey("eos", type.problem().text);
    }
    spec.eosType = *type;
    if (const auto order = object.find("order"); order != object.end()) {
        if (!order->is_number_integer() || !eosHasOrder(*type, order->get<EosOrder>())) {
            return atKey("order", "is not an order of " + std::string(eosFormOf(*type).name));
        }
        spec.eosOrder = order->get<EosOrder>();
    }
    const EosOrder order = spec.eosOrder.value_or(eosFormOf(*type).defaultOrder);
    for (const Parameter parameter : allParameters) {
        if (isImplied(parameter, *type, order)) {
            continue;
        }
        const std::string_view key = parameterKey(parameter);
        const Result<std::optional<double>> value = numberAt(object, key);
        if (!value) {
            return value.problem();
        }
        if (!*value && isothermalFitRefines(parameter)) {
            return atKey(key, "is missing");
        }
        spec[parameter] = *value;
    }
    Result<EosModel> model = modelOf(spec);
    if (!model) {
        const auto parameter = parameterFromName(model.problem().what);
        return atKey(parameter ? parameterKey(*parameter) : model.problem().what,
                     model.problem().text);
    }
    return model;
}

// The units a file states; a file without them leaves the model unit-free.
Result<ModelUnits> readUnits(const Json& object) {
    ModelUnits units;
    if (const auto volume = object.find("volume_unit"); volume != object.end()) {
        const auto unit =
            volume->is_string() ? volumeUnitFromName(volume->get<std::string>()) : std::nullopt;
        if (!unit) {
            return atKey("volume_unit", "is not one of A3, bohr3 or cm3/mol");
        }
        units.volume = unit;
    }
    if (const auto pressure = object.find("pressure_unit"); pressure != object.end()) {
        if (!pressure->is_string() || *pressure != "GPa") {
            return atKey("pressure_unit", "is not GPa");
        }
        units.pressure = PressureUnit::GPa;
    }
    for (const auto& [key, value] :
         {std::pair{"z", &units.Z}, std::pair{"natoms", &units.atomsPerFormulaUnit}}) {
        const Result<std::optional<double>> number = numberAt(object, key);
        if (!number) {
            return number.problem();
        }
        if (*number && !(**number > 0.0)) {
            return atKey(key, "is not above 0");
        }
        *value = number->value_or(0.0);
    }
    return units;
}

// The thermal object: its kind and the values of the keys it holds, checked with the isotherm
// and the units by thermalModelOf.
Result<ThermalModel> readThermal(const Json& thermal, const EosModel& isotherm,
                                 const ModelUnits& units) {
    if (!thermal.is_object()) {
        return atKey("thermal", "is not an object");
    }
    const auto kindName = thermal.find("kind");
    const auto kind = kindName != thermal.end() && kindName->is_string()
                          ? thermalKindFromName(kindName->get<std::string>())
                          : std::nullopt;
    if (!kind) {
        return atKey("thermal", "\"kind\" is not one of " + thermalKindNameList());
    }
    ModelSpec spec;
    spec.eosType = isotherm.eosType;
    spec.eosOrder = isotherm.eosOrder;
    spec.thermalKind = kind;
    spec.units = units;
    for (const Parameter parameter : allParameters) {
        if (!isImplied(parameter, isotherm.eosType, isotherm.eosOrder)) {
            spec[parameter] = parameterValue(isotherm, parameter);
        }
    }
    std::optional<ElectronicPressure> electronic;
    for (const auto& [key, value] : thermal.items()) {
        if (key == "kind") {
            continue;
        }
        if (key == "electronic") {
            electronic = value.is_string() ? electronicPressureFromName(value.get<std::string>())
                                           : std::nullopt;
            if (!electronic) {
                return atKey("thermal", "\"electronic\" is not the name of a table of electronic "
                                        "pressure (" +
                                            electronicPressureNameList() + ")");
            }
            continue;
        }
        const auto parameter = parameterFromName(key);
        if (!parameter || !isThermalParameter(*parameter)) {
            return atKey("thermal", quotedText(key) + " is not a thermal parameter");
        }
        const Result<std::optional<double>> number = numberAt(thermal, key);
        if (!number) {
            return number.problem();
        }
        spec[*parameter] = *number;
    }
    Result<ThermalEosModel> model = thermalModelOf(spec);
    if (!model) {
        const auto parameter = parameterFromName(model.problem().what);
        return atKey(parameter ? parameterKey(*parameter) : model.problem().what,
                     model.problem().text);
    }
    if (electronic) {
        model->thermal.electronic = *electronic;
        if (const auto problem = thermalModelProblem(*model)) {
            return atKey("thermal", "\"electronic\": " + problem->message);
        }
    }
    return model->thermal;
}

// Whether a fit of a model with this thermal model (the calculator's rule without one) can
// refine the parameter.
bool fitCanRefine(Parameter parameter, const std::optional<ThermalModel>& thermal) {
    return isothermalFitRefines(parameter) || (thermal && parameterInfo(parameter).refinable &&
                                               thermalKindReads(thermal->kind, parameter));
}

Result<ParameterCovariance> readCovariance(const Json& object, const EosModel& model,
                                           const std::optional<ThermalModel>& thermal) {
    ParameterCovariance covariance;
    const auto names = object.find("parameters");
    if (names == object.end() || !names->is_array() || names->empty()) {
        return atKey("covariance", "names no \"parameters\"");
    }
    for (const Json& name : *names) {
        const auto parameter =
            name.is_string() ? parameterFromName(name.get<std::string>()) : std::nullopt;
        if (parameter == Parameter::E0) {
            return atKey("covariance", "E0 is not a parameter of P(V), whose covariance this is");
        }
        if (!parameter || !fitCanRefine(*parameter, thermal)) {
            return atKey("covariance", (name.is_string() ? quotedText(name.get<std::string>())
                                                         : std::string("a parameter")) +
                                           " is not a parameter that a fit refines");
        }
        if (isImplied(*parameter, model.eosType, model.eosOrder)) {
            return atKey("covariance", std::string(parameterKey(*parameter)) +
                                           " is implied by the order, so not refined");
        }
        // std::find, not std::ranges::find: the WebAssembly build's C++ library has no ranges.
        if (std::find(covariance.parameters.begin(), covariance.parameters.end(), *parameter) !=
            covariance.parameters.end()) {
            return atKey("covariance", std::string(parameterKey(*parameter)) + " is named twice");
        }
        covariance.parameters.push_back(*parameter);
    }
    const auto n = static_cast<Eigen::Index>(covariance.parameters.size());
    const auto matrix = object.find("matrix");
    const Problem shape =
        atKey("covariance", "\"matrix\" is not " + std::to_string(n) + " rows of " +
                                std::to_string(n) + " finite numbers");
    if (matrix == object.end() || !matrix->is_array() ||
        matrix->size() != covariance.parameters.size()) {
        return shape;
    }
    covariance.matrix.resize(n, n);
    for (Eigen::Index i = 0; i < n; ++i) {
        const Json& row = (*matrix)[static_cast<std::size_t>(i)];
        if (!row.is_array() || row.size() != covariance.parameters.size()) {
            return shape;
        }
        for (Eigen::Index j = 0; j < n; ++j) {
            const Json& element = row[static_cast<std::size_t>(j)];
            if (!element.is_number() || !std::isfinite(element.get<double>())) {
                return shape;
            }
            covariance.matrix(i, j) = element.get<double>();
        }
    }
    const double largest = covariance.matrix.cwiseAbs().maxCoeff();
    if ((covariance.matrix - covariance.matrix.transpose()).cwiseAbs().maxCoeff() >
            symmetryTolerance * largest ||
        (covariance.matrix.diagonal().array() < 0.0).any()) {
        return atKey("covariance",
                     "\"matrix\" is not a covariance (symmetric, variances not below 0)");
    }
    if (const auto esd = object.find("esd"); esd != object.end()) {
        if (!esd->is_string() || (*esd != "scaled" && *esd != "unscaled")) {
            return atKey("covariance", "\"esd\" is not \"scaled\" or \"unscaled\"");
        }
        covariance.esd = *esd == "scaled" ? EsdScaling::Scaled : EsdScaling::Unscaled;
    }
    return covariance;
}

} // namespace

ThermalEosModel thermalEosModel(const ModelFile& file) {
    return {file.model, file.thermal.value_or(ThermalModel{}), file.units};
}

std::string_view esdScalingName(EsdScaling scaling) {
    return scaling == EsdScaling::Scaled ? "scaled" : "unscaled";
}

Result<ModelFile> readModelText(std::string_view text) {
    Json document;
    try {
        document = Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& error) {
        const auto upTo = text.substr(0, std::min<std::size_t>(error.byte, text.size()));
        return Problem{{},
                       "not JSON (line " +
                           std::to_string(1 + std::count(upTo.begin(), upTo.end(), '\n')) + ")"};
    } catch (const Json::out_of_range&) {
        // The parser refuses a number beyond the doubles ("1e999") this way.
        return Problem{{}, "holds a number out of the range of 64-bit numbers"};
    }
    const Json* object = &document;
    if (document.is_object() && document.contains("model")) {
        object = &document["model"];
    }
    if (!object->is_object()) {
        return Problem{{}, "holds no model object"};
    }
    if (const auto version = object->find("version"); version != object->end()) {
        if (!version->is_number_unsigned() || version->get<int>() < 1) {
            return atKey("version", "is not a version number");
        }
        if (version->get<int>() > modelFileVersion) {
            return atKey("version", std::to_string(version->get<int>()) +
                                        " is newer than this program reads (" +
                                        std::to_string(modelFileVersion) + ")");
        }
    }
    ModelFile file;
    Result<EosModel> model = readParameters(*object);
    if (!model) {
        return model.problem();
    }
    file.model = *model;
    if (object->contains("temperature")) {
        const Result<std::optional<double>> temperature = numberAt(*object, "temperature");
        if (!temperature) {
            return temperature.problem();
        }
        file.temperature = *temperature;
    }
    const Result<std::optional<double>> E0 = numberAt(*object, parameterKey(Parameter::E0));
    if (!E0) {
        return E0.problem();
    }
    file.E0 = *E0;
    if (const auto unit = object->find("energy_unit"); unit != object->end()) {
        file.energyUnit =
            unit->is_string() ? energyUnitFromName(unit->get<std::string>()) : std::nullopt;
        if (!file.energyUnit) {
            return atKey("energy_unit", "is not one of eV, Ry, Ha or kJ/mol");
        }
    }
    Result<ModelUnits> units = readUnits(*object);
    if (!units) {
        return units.problem();
    }
    file.units = *units;
    if (const auto thermal = object->find("thermal");
        thermal != object->end() && !thermal->is_null()) {
        Result<ThermalModel> read = readThermal(*thermal, file.model, file.units);
        if (!read) {
            return read.problem();
        }
        file.thermal = *read;
    }
    if (const auto solver = object->find("solver"); solver != object->end()) {
        if (!solver->is_string()) {
            return atKey("solver", "is not a text");
        }
        file.solver = solver->get<std::string>();
    }
    if (const auto scale = object->find("pressure_scale"); scale != object->end()) {
        if (!scale->is_string()) {
            return atKey("pressure_scale", "is not a text");
        }
        file.pressureScale = scale->get<std::string>();
    }
    if (const auto covariance = object->find("covariance");
        covariance != object->end() && !covariance->is_null()) {
        if (!covariance->is_object()) {
            return atKey("covariance", "is not an object");
        }
        Result<ParameterCovariance> read = readCovariance(*covariance, file.model, file.thermal);
        if (!read) {
            return read.problem();
        }
        file.covariance = std::move(*read);
    }
    return file;
}

nlohmann::ordered_json modelJson(const ModelFile& file) {
    const EosModel& model = file.model;
    Json object = Json::object();
    object["version"] = modelFileVersion;
    object["eos"] = std::string(eosFormOf(model.eosType).name);
    object["order"] = model.eosOrder;
    Json implied = Json::array();
    for (const Parameter parameter : allParameters) {
        object[std::string(parameterKey(parameter))] =
            jsonNumber(parameterValue(model.parameters, parameter));
        if (parameter == Parameter::Kpp0) {
            for (const Parameter p : refinableParameters) {
                if (isImplied(p, model.eosType, model.eosOrder)) {
                    implied.push_back(std::string(parameterKey(p)));
                }
            }
            object["implied"] = implied;
        }
    }
    object["temperature"] = jsonNumber(file.temperature.value_or(model.parameters.Tref));
    if (file.E0) {
        object[std::string(parameterKey(Parameter::E0))] = jsonNumber(*file.E0);
    }
    if (file.energyUnit) {
        object["energy_unit"] = std::string(energyUnitName(*file.energyUnit));
    }
    if (file.units.volume) {
        object["volume_unit"] = std::string(volumeUnitName(*file.units.volume));
    }
    if (file.units.pressure == PressureUnit::GPa) {
        object["pressure_unit"] = "GPa";
    }
    if (file.units.Z > 0.0) {
        object["z"] = file.units.Z;
    }
    if (file.units.atomsPerFormulaUnit > 0.0) {
        object["natoms"] = file.units.atomsPerFormulaUnit;
    }
    if (file.thermal) {
        Json thermal = Json::object();
        thermal["kind"] = std::string(thermalKindInfo(file.thermal->kind).name);
        const ThermalEosModel whole = thermalEosModel(file);
        for (const Parameter parameter : thermalParameters) {
            if (thermalKindReads(file.thermal->kind, parameter)) {
                thermal[std::string(parameterKey(parameter))] =
                    jsonNumber(parameterValue(whole, parameter));
            }
        }
        if (file.thermal->electronic != ElectronicPressure::None) {
            thermal["electronic"] =
                std::string(electronicPressureTable(file.thermal->electronic).name);
        }
        object["thermal"] = thermal;
    }
    if (file.solver) {
        object["solver"] = *file.solver;
    }
    if (file.pressureScale) {
        object["pressure_scale"] = *file.pressureScale;
    }
    if (file.covariance) {
        Json names = Json::array();
        for (const Parameter parameter : file.covariance->parameters) {
            names.push_back(std::string(parameterKey(parameter)));
        }
        Json rows = Json::array();
        for (Eigen::Index i = 0; i < file.covariance->matrix.rows(); ++i) {
            Json row = Json::array();
            for (Eigen::Index j = 0; j < file.covariance->matrix.cols(); ++j) {
                row.push_back(jsonNumber(file.covariance->matrix(i, j)));
            }
            rows.push_back(row);
        }
        object["covariance"] = {{"parameters", names},
                                {"matrix", rows},
                                {"esd", std::string(esdScalingName(file.covariance->esd))}};
    }
    return object;
}

std::string modelJsonText(const ModelFile& file, int indent) {
    return modelJson(file).dump(indent);
}

} // namespace isoberg

#include "table_model.h"

#include "table_input.h"

#include "engine/eos_catalogue.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace isoberg {

namespace {

using Json = nlohmann::json;

constexpr std::array<ModelParameter, 8> allParameters{
    ModelParameter::V0,   ModelParameter::K0,     ModelParameter::Kp0,    ModelParameter::Kpp0,
    ModelParameter::Tref, ModelParameter::alpha0, ModelParameter::alpha1, ModelParameter::dKdT};

// Two values of the matrix that differ by no more than this, relative to its largest
// element, are the same: a symmetric matrix written as text reads back symmetric to rounding.
constexpr double symmetryTolerance = 1e-9;

std::optional<ModelParameter> parameterNamed(std::string_view name) {
    for (const ModelParameter parameter : allParameters) {
        if (parameterName(parameter) == name) {
            return parameter;
        }
    }
    return std::nullopt;
}

// The finite number under key, or fallback when the key is missing and a fallback is given.
std::optional<double> numberAt(const Json& object, const char* key, std::optional<double> fallback,
                               std::string& problem) {
    const auto found = object.find(key);
    if (found == object.end()) {
        if (!fallback) {
            problem = std::string("\"") + key + "\" is missing";
        }
        return fallback;
    }
    if (!found->is_number() || !std::isfinite(found->get<double>())) {
        problem = std::string("\"") + key + "\" is not a finite number";
        return std::nullopt;
    }
    return found->get<double>();
}

std::optional<EosModel> readParameters(const Json& object, std::string& problem) {
    EosModel model;
    const auto eos = object.find("eos");
    if (eos == object.end() || !eos->is_string()) {
        problem = "\"eos\" is missing or not a text";
        return std::nullopt;
    }
    const auto type = eosTypeFromName(eos->get<std::string>());
    if (!type) {
        problem = "\"eos\": unknown EoS " + quotedText(eos->get<std::string>()) + " (use " +
                  eosNameList() + " or " + eosShortNameList() + ")";
        return std::nullopt;
    }
    model.eosType = *type;
    const EosForm& form = eosFormOf(model.eosType);
    model.eosOrder = form.defaultOrder;
    if (const auto order = object.find("order"); order != object.end()) {
        if (!order->is_number_integer() || !eosHasOrder(model.eosType, order->get<EosOrder>())) {
            problem = "\"order\" is not an order of " + std::string(form.name);
            return std::nullopt;
        }
        model.eosOrder = order->get<EosOrder>();
    }
    const bool kp0Implied = impliesKp0(model.eosType, model.eosOrder);
    const bool kpp0Implied = impliesKpp0(model.eosType, model.eosOrder);
    EosParameters& p = model.parameters;
    const EosParameters& d = defaultEosParameters;
    const std::optional<double> values[] = {
        numberAt(object, "V0", std::nullopt, problem),
        numberAt(object, "K0", std::nullopt, problem),
        numberAt(object, "Kp0", kp0Implied ? std::optional(d.Kp0) : std::nullopt, problem),
        numberAt(object, "Kpp0", kpp0Implied ? std::optional(d.Kpp0) : std::nullopt, problem),
        numberAt(object, "Tref", d.Tref, problem),
        numberAt(object, "alpha0", d.alpha0, problem),
        numberAt(object, "alpha1", d.alpha1, problem),
        numberAt(object, "dKdT", d.dKdT, problem)};
    for (std::size_t i = 0; i < allParameters.size(); ++i) {
        if (!values[i]) {
            return std::nullopt;
        }
        parameterField(p, allParameters[i]) = *values[i];
    }
    if (!(p.V0 > 0.0) || !(p.K0 > 0.0)) {
        problem = "V0 and K0 must be above 0";
        return std::nullopt;
    }
    applyImpliedParameters(model);
    if (p.Kp0 == 0.0) {
        problem = "K'0 must not be 0";
        return std::nullopt;
    }
    return model;
}

std::optional<ParameterCovariance> readCovariance(const Json& object, const EosModel& model,
                                                  std::string& problem) {
    ParameterCovariance covariance;
    const auto names = object.find("parameters");
    if (names == object.end() || !names->is_array() || names->empty()) {
        problem = "\"covariance\" names no \"parameters\"";
        return std::nullopt;
    }
    for (const Json& name : *names) {
        const auto parameter =
            name.is_string() ? parameterNamed(name.get<std::string>()) : std::nullopt;
        if (!parameter || *parameter == ModelParameter::Tref) {
            problem = "\"covariance\": " +
                      (name.is_string() ? quotedText(name.get<std::string>())
                                        : std::string("a parameter")) +
                      " is not a parameter that a fit refines";
            return std::nullopt;
        }
        const bool implied =
            (*parameter == ModelParameter::Kp0 && impliesKp0(model.eosType, model.eosOrder)) ||
            (*parameter == ModelParameter::Kpp0 && impliesKpp0(model.eosType, model.eosOrder));
        if (implied) {
            problem = "\"covariance\": " + std::string(parameterName(*parameter)) +
                      " is implied by the order, so not refined";
            return std::nullopt;
        }
        if (std::ranges::find(covariance.parameters, *parameter) != covariance.parameters.end()) {
            problem =
                "\"covariance\": " + std::string(parameterName(*parameter)) + " is named twice";
            return std::nullopt;
        }
        covariance.parameters.push_back(*parameter);
    }
    const auto n = static_cast<Eigen::Index>(covariance.parameters.size());
    const auto matrix = object.find("matrix");
    const std::string shape = "\"covariance\": \"matrix\" is not " + std::to_string(n) +
                              " rows of " + std::to_string(n) + " finite numbers";
    if (matrix == object.end() || !matrix->is_array() ||
        matrix->size() != covariance.parameters.size()) {
        problem = shape;
        return std::nullopt;
    }
    covariance.matrix.resize(n, n);
    for (Eigen::Index i = 0; i < n; ++i) {
        const Json& row = (*matrix)[static_cast<std::size_t>(i)];
        if (!row.is_array() || row.size() != covariance.parameters.size()) {
            problem = shape;
            return std::nullopt;
        }
        for (Eigen::Index j = 0; j < n; ++j) {
            const Json& element = row[static_cast<std::size_t>(j)];
            if (!element.is_number() || !std::isfinite(element.get<double>())) {
                problem = shape;
                return std::nullopt;
            }
            covariance.matrix(i, j) = element.get<double>();
        }
    }
    const double largest = covariance.matrix.cwiseAbs().maxCoeff();
    if ((covariance.matrix - covariance.matrix.transpose()).cwiseAbs().maxCoeff() >
            symmetryTolerance * largest ||
        (covariance.matrix.diagonal().array() < 0.0).any()) {
        problem = "\"covariance\": \"matrix\" is not a covariance (symmetric, variances not "
                  "below 0)";
        return std::nullopt;
    }
    covariance.esd = "scaled";
    if (const auto esd = object.find("esd"); esd != object.end()) {
        if (!esd->is_string() || (*esd != "scaled" && *esd != "unscaled")) {
            problem = "\"covariance\": \"esd\" is not \"scaled\" or \"unscaled\"";
            return std::nullopt;
        }
        covariance.esd = esd->get<std::string>();
    }
    return covariance;
}

void appendNumber(std::string& text, double x) {
    std::array<char, 32> digits{};
    text.append(digits.data(), std::to_chars(digits.data(), digits.data() + digits.size(), x).ptr);
}

void appendField(std::string& text, std::string_view key) {
    if (text.size() > 1) {
        text += ", ";
    }
    text += '"';
    text += key;
    text += "\": ";
}

} // namespace

std::string_view parameterName(ModelParameter parameter) {
    switch (parameter) {
    case ModelParameter::V0:
        return "V0";
    case ModelParameter::K0:
        return "K0";
    case ModelParameter::Kp0:
        return "Kp0";
    case ModelParameter::Kpp0:
        return "Kpp0";
    case ModelParameter::Tref:
        return "Tref";
    case ModelParameter::alpha0:
        return "alpha0";
    case ModelParameter::alpha1:
        return "alpha1";
    case ModelParameter::dKdT:
        return "dKdT";
    }
    return "";
}

double& parameterField(EosParameters& p, ModelParameter parameter) {
    switch (parameter) {
    case ModelParameter::V0:
        return p.V0;
    case ModelParameter::K0:
        return p.K0;
    case ModelParameter::Kp0:
        return p.Kp0;
    case ModelParameter::Kpp0:
        return p.Kpp0;
    case ModelParameter::Tref:
        return p.Tref;
    case ModelParameter::alpha0:
        return p.alpha0;
    case ModelParameter::alpha1:
        return p.alpha1;
    case ModelParameter::dKdT:
        return p.dKdT;
    }
    return p.V0;
}

double parameterValue(const EosParameters& p, ModelParameter parameter) {
    EosParameters copy = p;
    return parameterField(copy, parameter);
}

std::optional<ModelFile> readModelText(std::string_view text, std::string& problem) {
    Json document;
    try {
        document = Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& error) {
        const auto upTo = text.substr(0, std::min<std::size_t>(error.byte, text.size()));
        problem = "not JSON (line " + std::to_string(1 + std::ranges::count(upTo, '\n')) + ")";
        return std::nullopt;
    }
    const Json* object = &document;
    if (document.is_object() && document.contains("model")) {
        object = &document["model"];
    }
    if (!object->is_object()) {
        problem = "holds no model object";
        return std::nullopt;
    }
    ModelFile file;
    const auto model = readParameters(*object, problem);
    if (!model) {
        return std::nullopt;
    }
    file.model = *model;
    if (object->contains("temperature")) {
        file.temperature = numberAt(*object, "temperature", std::nullopt, problem);
        if (!file.temperature) {
            return std::nullopt;
        }
    }
    if (const auto solver = object->find("solver"); solver != object->end()) {
        if (!solver->is_string()) {
            problem = "\"solver\" is not a text";
            return std::nullopt;
        }
        file.solver = solver->get<std::string>();
    }
    if (const auto covariance = object->find("covariance");
        covariance != object->end() && !covariance->is_null()) {
        if (!covariance->is_object()) {
            problem = "\"covariance\" is not an object";
            return std::nullopt;
        }
        file.covariance = readCovariance(*covariance, file.model, problem);
        if (!file.covariance) {
            return std::nullopt;
        }
    }
    return file;
}

std::string modelJsonText(const EosModel& model, double temperature, std::string_view solver,
                          const std::optional<ParameterCovariance>& covariance) {
    const EosParameters& p = model.parameters;
    std::string text = "{";
    appendField(text, "eos");
    text += '"';
    text += eosFormOf(model.eosType).name;
    text += '"';
    appendField(text, "order");
    text += std::to_string(model.eosOrder);
    for (const ModelParameter parameter :
         {ModelParameter::V0, ModelParameter::K0, ModelParameter::Kp0, ModelParameter::Kpp0}) {
        appendField(text, parameterName(parameter));
        appendNumber(text, parameterValue(p, parameter));
    }
    appendField(text, "implied");
    text += '[';
    if (impliesKp0(model.eosType, model.eosOrder)) {
        text += "\"Kp0\"";
    }
    if (impliesKpp0(model.eosType, model.eosOrder)) {
        text += text.back() == '[' ? "\"Kpp0\"" : ", \"Kpp0\"";
    }
    text += ']';
    for (const ModelParameter parameter : {ModelParameter::Tref, ModelParameter::alpha0,
                                           ModelParameter::alpha1, ModelParameter::dKdT}) {
        appendField(text, parameterName(parameter));
        appendNumber(text, parameterValue(p, parameter));
    }
    appendField(text, "temperature");
    appendNumber(text, temperature);
    appendField(text, "solver");
    text += '"';
    text += solver;
    text += '"';
    if (covariance) {
        appendField(text, "covariance");
        text += "{\"parameters\": [";
        for (std::size_t i = 0; i < covariance->parameters.size(); ++i) {
            text += i == 0 ? "\"" : ", \"";
            text += parameterName(covariance->parameters[i]);
            text += '"';
        }
        text += "], \"matrix\": [";
        for (Eigen::Index i = 0; i < covariance->matrix.rows(); ++i) {
            text += i == 0 ? "[" : ", [";
            for (Eigen::Index j = 0; j < covariance->matrix.cols(); ++j) {
                if (j > 0) {
                    text += ", ";
                }
                appendNumber(text, covariance->matrix(i, j));
            }
            text += ']';
        }
        text += "], \"esd\": \"";
        text += covariance->esd;
        text += "\"}";
    }
    return text + "}";
}

} // namespace isoberg

#pragma once

#include "engine/eos_model.h"

#include <Eigen/Core>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The model of the solid as a JSON object: what isoberg-table writes with its rows and reads with
// --model, and what the fitter writes with its covariance.
namespace isoberg {

// A parameter of the model as the model object names it.
enum class ModelParameter { V0, K0, Kp0, Kpp0, Tref, alpha0, alpha1, dKdT };

/// "V0", "K0", "Kp0", "Kpp0", "Tref", "alpha0", "alpha1", "dKdT".
std::string_view parameterName(ModelParameter parameter);

/// The field of p that holds the parameter.
double& parameterField(EosParameters& p, ModelParameter parameter);
double parameterValue(const EosParameters& p, ModelParameter parameter);

// The covariance of the refined parameters, in the order of `parameters`.
struct ParameterCovariance {
    std::vector<ModelParameter> parameters;
    Eigen::MatrixXd matrix;
    std::string esd; // "scaled" or "unscaled", as the fitter reported it
};

// A model as a file gives it: the parameters with the implied ones applied at Tref, and what the
// file says besides.
struct ModelFile {
    EosModel model;
    std::optional<double> temperature;
    std::optional<std::string> solver;
    std::optional<ParameterCovariance> covariance;
};

/// Reads a model object, bare or under the key "model", from the text of a file. Names of forms
/// are read without regard to case; implied parameters are computed, whatever the file holds
/// for them. On failure returns nothing and sets problem to one phrase.
std::optional<ModelFile> readModelText(std::string_view text, std::string& problem);

/// The model object as JSON text on one line: form, order, every parameter (implied ones listed
/// under "implied"), Tref and the thermal terms, the temperature, the solver and, when given,
/// the covariance. Numbers are the shortest texts that read back to the same doubles.
std::string modelJsonText(const EosModel& model, double temperature, std::string_view solver,
                          const std::optional<ParameterCovariance>& covariance);

} // namespace isoberg

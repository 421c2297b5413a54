#include "model/esd.h"

#include <Eigen/Core>

#include <algorithm>
#include <cmath>

namespace isoberg {

namespace {

// The relative step of the central differences: near the cube root of the double's epsilon,
// where the truncation error (step squared) and the rounding error (epsilon / step) balance.
constexpr double derivativeStep = 6e-6;

StateColumns columnsAt(const EosModel& given, double T, InputKind kind, double value) {
    return stateColumns(
        stateOfSolid(isothermalModelAt(given, T), kind, value, VolumeSolver::Precise));
}

} // namespace

StateColumns stateColumns(const EosState& state) {
    return {state.P, state.V, state.ratio, state.f, state.F, state.K, state.Kp};
}

StateColumns stateSigmas(const EosModel& given, double T, const ParameterCovariance& covariance,
                         InputKind kind, double value) {
    const auto n = static_cast<Eigen::Index>(covariance.parameters.size());
    Eigen::Matrix<double, static_cast<int>(stateColumnCount), Eigen::Dynamic> jacobian(
        static_cast<Eigen::Index>(stateColumnCount), n);
    for (Eigen::Index j = 0; j < n; ++j) {
        const Parameter parameter = covariance.parameters[static_cast<std::size_t>(j)];
        const double p = parameterValue(given.parameters, parameter);
        // The step follows the parameter's size, or its sigma where the value is 0.
        double scale = std::max(std::abs(p), std::sqrt(covariance.matrix(j, j)));
        if (!(scale > 0.0)) {
            scale = 1.0;
        }
        EosModel up = given;
        EosModel down = given;
        setParameterValue(up.parameters, parameter, p + derivativeStep * scale);
        setParameterValue(down.parameters, parameter, p - derivativeStep * scale);
        // The step as the doubles hold it, not as intended.
        const double width =
            parameterValue(up.parameters, parameter) - parameterValue(down.parameters, parameter);
        const StateColumns above = columnsAt(up, T, kind, value);
        const StateColumns below = columnsAt(down, T, kind, value);
        for (std::size_t c = 0; c < stateColumnCount; ++c) {
            jacobian(static_cast<Eigen::Index>(c), j) = (above[c] - below[c]) / width;
        }
    }
    const Eigen::VectorXd variances =
        (jacobian * covariance.matrix).cwiseProduct(jacobian).rowwise().sum();
    StateColumns sigmas{};
    for (std::size_t c = 0; c < stateColumnCount; ++c) {
        const double variance = variances(static_cast<Eigen::Index>(c));
        // Rounding can leave a zero variance a hair below 0.
        sigmas[c] = std::isnan(variance) ? variance : std::sqrt(std::max(variance, 0.0));
    }
    return sigmas;
}

} // namespace isoberg

#include "model/thermal_esd.h"

#include <Eigen/Core>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

namespace isoberg {

namespace {

// The relative step of the forward differences: near the square root of the double's epsilon,
// where their truncation error (the step) and rounding error (epsilon / step) balance, both near
// 1e-8 of a derivative: far below what an esd needs. Central differences, twice the states, took
// 2.2 s for 10^6 volumes with their esd's on two cores where these take 1.65 s.
constexpr double derivativeStep = 1.5e-8;

// The step of a difference in x: relative, or of the given size where x is 0.
double stepFor(double x, double scale) {
    const double size = std::max(std::abs(x), scale);
    return derivativeStep * (size > 0.0 ? size : 1.0);
}

// The columns at a fixed volume, with the model's own V0 for V/V0.
ThermalStateColumns columnsAtVolume(const ThermalEosModel& model, double V, double T) {
    return thermalStateColumns(model, thermalStateAtVolume(model, V, T));
}

// d(columns)/dx at a fixed volume by a forward difference of `at` from its value `atX` at x,
// with the step as the doubles hold it.
template <typename At>
ThermalStateColumns forwardDifference(double x, double h, const ThermalStateColumns& atX,
                                      const At& at) {
    const double up = x + h;
    const ThermalStateColumns above = at(up);
    ThermalStateColumns slope{};
    for (std::size_t c = 0; c < thermalStateColumnCount; ++c) {
        slope[c] = (above[c] - atX[c]) / (up - x);
    }
    return slope;
}

constexpr std::size_t columnOf(std::string_view name) {
    for (std::size_t c = 0; c < thermalStateColumnCount; ++c) {
        if (thermalStateColumnNames[c] == name) {
            return c;
        }
    }
    return thermalStateColumnCount;
}
constexpr std::size_t temperatureColumn = columnOf("T");
constexpr std::size_t pressureColumn = columnOf("P");

} // namespace

ThermalStateColumns thermalStateColumns(const ThermalEosModel& model, const ThermalState& state) {
    return {state.T,  state.P,   state.V,     state.V / model.isotherm.parameters.V0,
            state.KT, state.KpT, state.alpha, state.gamma,
            state.Pth};
}

ThermalState thermalStateOfInput(const ThermalEosModel& model, InputKind kind, double value,
                                 double T) {
    switch (kind) {
    case InputKind::Pressure:
        return thermalStateAtPressure(model, value, T);
    case InputKind::Ratio:
        return thermalStateAtVolume(model, value * model.isotherm.parameters.V0, T);
    default:
        return thermalStateAtVolume(model, value, T);
    }
}

ThermalStateColumns thermalStateSigmas(const ThermalEosModel& model,
                                       const ParameterCovariance& covariance, InputKind kind,
                                       double value, double T, InputSigmas inputs) {
    return thermalStateSigmas(model, covariance, thermalStateOfInput(model, kind, value, T), kind,
                              value, inputs);
}

ThermalStateColumns thermalStateSigmas(const ThermalEosModel& model,
                                       const ParameterCovariance& covariance,
                                       const ThermalState& state, InputKind kind, double value,
                                       InputSigmas inputs) {
    const double T = state.T;
    ThermalStateColumns sigmas{};
    if (!std::isfinite(state.V)) {
        sigmas.fill(std::numeric_limits<double>::quiet_NaN());
        return sigmas;
    }
    const double V = state.V;
    const bool atPressure = kind == InputKind::Pressure;
    // The columns as the state at (V, T) computes them, from which every difference starts.
    const ThermalStateColumns atV = columnsAtVolume(model, V, T);
    // How each column moves with the volume at fixed T and parameters.
    const ThermalStateColumns byVolume = forwardDifference(
        V, stepFor(V, 0.0), atV, [&](double v) { return columnsAtVolume(model, v, T); });
    // Rows: the parameters, then the input's value and T; a column for each of the state's.
    const auto n = static_cast<Eigen::Index>(covariance.parameters.size());
    Eigen::MatrixXd jacobian(n + 2, static_cast<Eigen::Index>(thermalStateColumnCount));
    // The total derivative from the one at fixed V and the volume's own move dV; a pressure the
    // input gives does not move.
    const auto setRow = [&](Eigen::Index row, const ThermalStateColumns& atFixedV, double dV) {
        for (std::size_t c = 0; c < thermalStateColumnCount; ++c) {
            jacobian(row, static_cast<Eigen::Index>(c)) = atFixedV[c] + byVolume[c] * dV;
        }
        if (atPressure) {
            jacobian(row, static_cast<Eigen::Index>(pressureColumn)) = 0.0;
        }
    };
    // At a fixed pressure, P(V, T) = P moves V by dV = -(dP)_V / (dP/dV)_T = (dP)_V V / K_T.
    const double volumePerPressure = V / state.KT;
    for (Eigen::Index j = 0; j < n; ++j) {
        const Parameter parameter = covariance.parameters[static_cast<std::size_t>(j)];
        const double p = parameterValue(model, parameter);
        const ThermalStateColumns atFixedV = forwardDifference(
            p, stepFor(p, std::sqrt(covariance.matrix(j, j))), atV, [&](double x) {
                ThermalEosModel moved = model;
                setParameterValue(moved, parameter, x);
                applyImpliedParameters(moved.isotherm);
                return columnsAtVolume(moved, V, T);
            });
        double dV = 0.0;
        if (atPressure) {
            dV = atFixedV[pressureColumn] * volumePerPressure;
        } else if (kind == InputKind::Ratio && parameter == Parameter::V0) {
            dV = value;
        }
        setRow(j, atFixedV, dV);
    }
    // The input's value: a pressure moves V by -V / K_T per unit and is its own P, a volume is
    // V; a ratio has no sigma of its own.
    setRow(n, ThermalStateColumns{},
           atPressure ? -volumePerPressure : (kind == InputKind::Volume ? 1.0 : 0.0));
    if (atPressure) {
        jacobian(n, static_cast<Eigen::Index>(pressureColumn)) = 1.0;
    }
    // T, which at a fixed pressure moves V by alpha V per K.
    ThermalStateColumns byTemperature = forwardDifference(
        T, stepFor(T, 0.0), atV, [&](double t) { return columnsAtVolume(model, V, t); });
    byTemperature[temperatureColumn] = 1.0;
    setRow(n + 1, byTemperature,
           atPressure ? byTemperature[pressureColumn] * volumePerPressure : 0.0);
    // The parameters' covariance and the input's variances, independent of each other.
    Eigen::MatrixXd full = Eigen::MatrixXd::Zero(n + 2, n + 2);
    full.topLeftCorner(n, n) = covariance.matrix;
    full(n, n) = kind == InputKind::Ratio ? 0.0 : inputs.value * inputs.value;
    full(n + 1, n + 1) = inputs.T * inputs.T;
    const Eigen::VectorXd variances =
        (jacobian.transpose() * full).cwiseProduct(jacobian.transpose()).rowwise().sum();
    const ThermalStateColumns base = thermalStateColumns(model, state);
    for (std::size_t c = 0; c < thermalStateColumnCount; ++c) {
        const double variance = variances(static_cast<Eigen::Index>(c));
        sigmas[c] = std::isfinite(base[c]) ? std::sqrt(std::max(variance, 0.0))
                                           : std::numeric_limits<double>::quiet_NaN();
    }
    return sigmas;
}

} // namespace isoberg

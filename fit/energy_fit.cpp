#include "fit/energy_fit.h"

#include "fit/least_squares.h"
#include "model/number_text.h"

#include "engine/eos_catalogue.h"

#include <Eigen/Dense>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>

namespace isoberg {

namespace {

using units::electronVoltPerGigapascalCubicAngstrom;
using units::gigapascalPerElectronVoltPerCubicAngstrom;

// The points as the minimiser sees them: eV relative to the mean, Å³, and each residual's
// weight 1/sigE (1 without sigE).
struct Points {
    std::vector<double> V;
    std::vector<double> E;
    std::vector<double> weight;
};

// The refined parameters in units of their size at the start, so that E0 near 1e-2 eV,
// V0 near 1e1..1e3 Å³, K0 near 1e2 GPa and K''0 near 1e-2/GPa give Jacobian columns of like
// size.
class Parameters {
  public:
    Parameters(const EosModel& start, double E0, std::vector<EnergyParameter> refined,
               double energyScale)
        : start_(start), startE0_(E0), refined_(std::move(refined)) {
        const EosParameters& p = start.parameters;
        const std::array<double, energyParameterCount> natural{energyScale, p.V0, p.K0, 1.0,
                                                               1.0 / p.K0};
        const std::array<double, energyParameterCount> values{E0, p.V0, p.K0, p.Kp0, p.Kpp0};
        for (std::size_t j = 0; j < refined_.size(); ++j) {
            scales_[j] = natural[indexOf(refined_[j])];
            scaled_[j] = values[indexOf(refined_[j])] / scales_[j];
        }
    }

    std::size_t count() const { return refined_.size(); }
    const std::vector<EnergyParameter>& refined() const { return refined_; }
    double* scaled() { return scaled_.data(); }
    double scale(std::size_t j) const { return scales_[j]; }

    // The model (V0 in Å³, K0 in GPa) and E0 (eV) of scaled values.
    EosModel modelOf(const double* scaled, double& E0) const {
        EosModel model = start_;
        E0 = startE0_; // where it is held
        EosParameters& p = model.parameters;
        std::array<double*, energyParameterCount> slots{&E0, &p.V0, &p.K0, &p.Kp0, &p.Kpp0};
        for (std::size_t j = 0; j < refined_.size(); ++j) {
            *slots[indexOf(refined_[j])] = scaled[j] * scales_[j];
        }
        applyImpliedParameters(model);
        return model;
    }

  private:
    EosModel start_;
    double startE0_;
    std::vector<EnergyParameter> refined_;
    std::array<double, energyParameterCount> scales_{};
    std::array<double, energyParameterCount> scaled_{};
};

// Weighted residuals w (Ecalc - Eobs) in eV and, when asked, their derivatives by the
// parameters in their natural units (eV, Å³, GPa, 1, 1/GPa), row-major.
bool evaluatePoints(const Points& points, const EosModel& model, double E0,
                    const std::vector<EnergyParameter>& refined, double* residuals,
                    double* jacobian) {
    for (std::size_t i = 0; i < points.V.size(); ++i) {
        // The engine's energy is in GPa Å³ for K0 in GPa and V0 in Å³.
        const EnergyAndGradient e = energyAndGradientAtVolume(model, 0.0, points.V[i]);
        const double w = points.weight[i];
        residuals[i] = w * (E0 + electronVoltPerGigapascalCubicAngstrom * e.E - points.E[i]);
        if (!std::isfinite(residuals[i])) {
            return false;
        }
        if (jacobian == nullptr) {
            continue;
        }
        for (std::size_t j = 0; j < refined.size(); ++j) {
            const EnergyParameter parameter = refined[j];
            const double derivative =
                parameter == EnergyParameter::E0
                    ? 1.0
                    : electronVoltPerGigapascalCubicAngstrom * e.gradient[indexOf(parameter)];
            if (!std::isfinite(derivative)) {
                return false;
            }
            jacobian[i * refined.size() + j] = w * derivative;
        }
    }
    return true;
}

// Every residual as one cost over the scaled parameters.
class EnergyResiduals final : public LeastSquaresCost {
  public:
    EnergyResiduals(const Points& points, const Parameters& parameters)
        : points_(points), parameters_(parameters) {}

    Eigen::Index residualCount() const override {
        return static_cast<Eigen::Index>(points_.V.size());
    }

    bool evaluate(const Eigen::VectorXd& x, Eigen::VectorXd& residuals,
                  Eigen::MatrixXd* jacobian) const override {
        double E0 = 0.0;
        const EosModel model = parameters_.modelOf(x.data(), E0);
        if (jacobian == nullptr) {
            return evaluatePoints(points_, model, E0, parameters_.refined(), residuals.data(),
                                  nullptr);
        }
        RowMajorMatrix byRows(residualCount(), x.size());
        if (!evaluatePoints(points_, model, E0, parameters_.refined(), residuals.data(),
                            byRows.data())) {
            return false;
        }
        // The minimiser's derivatives are by the scaled values.
        for (Eigen::Index j = 0; j < x.size(); ++j) {
            byRows.col(j) *= parameters_.scale(static_cast<std::size_t>(j));
        }
        *jacobian = byRows;
        return true;
    }

  private:
    const Points& points_;
    const Parameters& parameters_;
};

// Gauss-Newton steps from the minimiser's solution until a step moves no scaled parameter by
// more than 1e-14 (at most five: each gains about twice the digits of the one before).
bool polish(const Points& points, Parameters& parameters) {
    const auto n = static_cast<Eigen::Index>(points.V.size());
    const auto count = static_cast<Eigen::Index>(parameters.count());
    Eigen::VectorXd residuals(n);
    RowMajorMatrix jacobian(n, count);
    for (int step = 0; step < 5; ++step) {
        double E0 = 0.0;
        const EosModel model = parameters.modelOf(parameters.scaled(), E0);
        if (!evaluatePoints(points, model, E0, parameters.refined(), residuals.data(),
                            jacobian.data())) {
            return false;
        }
        for (Eigen::Index j = 0; j < count; ++j) {
            jacobian.col(j) *= parameters.scale(static_cast<std::size_t>(j));
        }
        const Eigen::VectorXd change = jacobian.colPivHouseholderQr().solve(-residuals);
        if (!change.allFinite()) {
            return false;
        }
        Eigen::Map<Eigen::VectorXd>(parameters.scaled(), count) += change;
        if (change.lpNorm<Eigen::Infinity>() <= 1e-14) {
            break;
        }
    }
    return true;
}

// The parabola E = c0 + c1 (V - Vc) + c2 (V - Vc)² by least squares; nothing without three
// distinct volumes.
std::optional<Eigen::Vector3d> parabola(const Points& points, const std::vector<std::size_t>& rows,
                                        double Vc) {
    const auto count = static_cast<Eigen::Index>(rows.size());
    Eigen::MatrixXd A(count, 3);
    Eigen::VectorXd b(count);
    for (Eigen::Index r = 0; r < count; ++r) {
        const std::size_t i = rows[static_cast<std::size_t>(r)];
        const double d = points.V[i] - Vc;
        A(r, 0) = 1.0;
        A(r, 1) = d;
        A(r, 2) = d * d;
        b(r) = points.E[i];
    }
    const Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(A);
    if (qr.rank() < 3) {
        return std::nullopt;
    }
    const Eigen::Vector3d c = qr.solve(b);
    if (!c.allFinite()) {
        return std::nullopt;
    }
    return c;
}

// The start: V0, E0 and K0 = V0 E''(V0) from the parabola through the five points of lowest
// energy's neighbourhood (in volume order), or through all points when that one curves
// down; K'0 from the order (4 where it is free), K''0 what the third order implies.
std::optional<std::pair<EosModel, double>> startOf(const Points& points,
                                                   const EnergyFitOptions& options) {
    const std::size_t n = points.V.size();
    std::vector<std::size_t> byVolume(n);
    std::iota(byVolume.begin(), byVolume.end(), std::size_t{0});
    std::sort(byVolume.begin(), byVolume.end(),
              [&](std::size_t a, std::size_t b) { return points.V[a] < points.V[b]; });
    const auto lowest = static_cast<std::size_t>(
        std::min_element(byVolume.begin(), byVolume.end(),
                         [&](std::size_t a, std::size_t b) { return points.E[a] < points.E[b]; }) -
        byVolume.begin());
    const std::size_t window = std::min<std::size_t>(5, n);
    const std::size_t first = std::min(lowest > 2 ? lowest - 2 : 0, n - window);
    const std::vector<std::size_t> near(byVolume.begin() + static_cast<std::ptrdiff_t>(first),
                                        byVolume.begin() +
                                            static_cast<std::ptrdiff_t>(first + window));
    const double Vc = points.V[byVolume[lowest]];
    std::optional<Eigen::Vector3d> c = parabola(points, near, Vc);
    if (!c || !((*c)(2) > 0.0)) {
        c = parabola(points, byVolume, Vc);
    }
    if (!c || !((*c)(2) > 0.0)) {
        return std::nullopt;
    }
    // A vertex beyond the data starts at the lowest point instead; the fit then finds out.
    double d = -(*c)(1) / (2.0 * (*c)(2));
    if (!(Vc + d >= points.V[byVolume.front()] && Vc + d <= points.V[byVolume.back()])) {
        d = 0.0;
    }
    EosModel model;
    model.eosType = options.eosType;
    model.eosOrder = options.eosOrder;
    EosParameters& p = model.parameters;
    p.V0 = Vc + d;
    p.K0 = 2.0 * (*c)(2) * p.V0 * gigapascalPerElectronVoltPerCubicAngstrom;
    p.Kp0 = 4.0;
    EosModel third = model;
    third.eosOrder = 3;
    applyImpliedParameters(third);
    p.Kpp0 = third.parameters.Kpp0;
    applyImpliedParameters(model);
    const double E0 = (*c)(0) + (*c)(1) * d + (*c)(2) * d * d;
    return std::pair{model, E0};
}

} // namespace

EnergyFitResult fitEnergyVolume(const EnergyVolumeData& data, const EnergyFitOptions& options) {
    EnergyFitResult result;
    result.model.eosType = options.eosType;
    result.model.eosOrder = options.eosOrder;
    const auto fail = [&](EnergyFitStatus status, std::string message) {
        result.status = status;
        result.message = std::move(message);
        return result;
    };

    if (!eosHasOrder(options.eosType, options.eosOrder)) {
        return fail(EnergyFitStatus::BadInput, std::string(eosFormOf(options.eosType).name) +
                                                   " has no order " +
                                                   std::to_string(options.eosOrder));
    }
    const std::size_t n = data.V.size();
    if (data.E.size() != n || (!data.sigE.empty() && data.sigE.size() != n)) {
        return fail(EnergyFitStatus::BadInput, "the volumes, energies and sigE differ in length (" +
                                                   std::to_string(n) + ", " +
                                                   std::to_string(data.E.size()) + ", " +
                                                   std::to_string(data.sigE.size()) + ")");
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::string point = "point " + std::to_string(i + 1) + ": ";
        if (!std::isfinite(data.V[i]) || !std::isfinite(data.E[i])) {
            return fail(EnergyFitStatus::BadInput, point + "the volume or energy is not a number");
        }
        if (!(data.V[i] > 0.0)) {
            return fail(EnergyFitStatus::BadInput, point + "the volume is not above 0");
        }
        if (!data.sigE.empty() && !(data.sigE[i] > 0.0 && std::isfinite(data.sigE[i]))) {
            return fail(EnergyFitStatus::BadInput, point + "sigE is not a number above 0");
        }
    }

    result.implied[indexOf(EnergyParameter::Kp0)] = impliesKp0(options.eosType, options.eosOrder);
    result.implied[indexOf(EnergyParameter::Kpp0)] = impliesKpp0(options.eosType, options.eosOrder);
    for (const EnergyParameter parameter : allEnergyParameters) {
        if (!result.implied[indexOf(parameter)] && options.parameters[indexOf(parameter)].refine) {
            result.refinedParameters.push_back(parameter);
            result.refined[indexOf(parameter)] = true;
        }
    }
    const std::size_t refinedCount = result.refinedParameters.size();
    result.n = n;
    if (refinedCount == 0) {
        return fail(EnergyFitStatus::BadInput, "no parameter is refined");
    }
    if (n < refinedCount + 2) {
        return fail(EnergyFitStatus::TooFewPoints,
                    std::to_string(n) + " points, but refining " + std::to_string(refinedCount) +
                        " parameters needs at least " + std::to_string(refinedCount + 2));
    }

    // Energies relative to their mean, taken in the data's unit so that no digit of a large
    // energy is lost to the conversion.
    const double eV = electronVoltsPer(options.energyUnit);
    const double A3 = cubicAngstromsPer(options.volumeUnit);
    const double meanE =
        std::accumulate(data.E.begin(), data.E.end(), 0.0) / static_cast<double>(n);
    Points points;
    double energySpan = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        points.V.push_back(data.V[i] * A3);
        points.E.push_back((data.E[i] - meanE) * eV);
        points.weight.push_back(data.sigE.empty() ? 1.0 : 1.0 / (data.sigE[i] * eV));
        energySpan = std::max(energySpan, std::abs(points.E.back()));
    }

    auto start = startOf(points, options);
    if (!start) {
        return fail(EnergyFitStatus::NoMinimum,
                    "no minimum: no parabola through the energies curves upward");
    }
    // Given values over the estimate, in eV relative to the mean and Å³; held ones without a
    // value at the engine's defaults.
    for (const EnergyParameter parameter : allEnergyParameters) {
        const ParameterChoice& choice = options.parameters[indexOf(parameter)];
        if (result.implied[indexOf(parameter)] || (choice.refine && !choice.value)) {
            continue;
        }
        if (parameter == EnergyParameter::E0) {
            if (choice.value) {
                start->second = (*choice.value - meanE) * eV;
            }
            continue;
        }
        const Parameter row = parameterOf(parameter);
        const double value = choice.value.value_or(parameterValue(defaultEosParameters, row));
        setParameterValue(start->first.parameters, row,
                          parameter == EnergyParameter::V0 ? value * A3 : value);
    }
    applyImpliedParameters(start->first);
    Parameters parameters(start->first, start->second, result.refinedParameters,
                          energySpan > 0.0 ? energySpan : 1.0);
    const EnergyResiduals cost(points, parameters);
    const auto count = static_cast<Eigen::Index>(refinedCount);
    Eigen::VectorXd values = Eigen::Map<const Eigen::VectorXd>(parameters.scaled(), count);

    // Near the minimum a step changes the cost by less than the rounding of the cost itself:
    // the minimiser stops there, and Gauss-Newton steps judged by their size finish the fit.
    const SolverSummary summary =
        solveLeastSquares(cost, values, options.maxIterations, {1e-12, 1e-15, 1e-12});
    result.iterations = summary.iterations;
    if (summary.outcome != SolverOutcome::Converged) {
        return fail(EnergyFitStatus::NotConverged,
                    solverFailureText(summary, "the energies cannot be computed"));
    }
    Eigen::Map<Eigen::VectorXd>(parameters.scaled(), count) = values;

    if (!polish(points, parameters)) {
        return fail(EnergyFitStatus::NotConverged,
                    "the fit did not converge (an energy is not a number near the solution)");
    }
    double E0 = 0.0;
    const EosModel fitted = parameters.modelOf(parameters.scaled(), E0);
    const EosParameters& p = fitted.parameters;
    const std::string volumeUnit(volumeUnitName(options.volumeUnit));
    if (!(p.K0 > 0.0)) {
        return fail(EnergyFitStatus::NonPositiveK0,
                    "no minimum: the fitted K0 = " + roundedText(p.K0, 6) + " GPa is not above 0");
    }
    const auto [lowV, highV] = std::minmax_element(points.V.begin(), points.V.end());
    if (p.V0 < *lowV || p.V0 > *highV) {
        return fail(EnergyFitStatus::V0OutsideData,
                    "the fitted V0 = " + roundedText(p.V0 / A3, 6) + " " + volumeUnit +
                        " lies outside the data's volumes (" + roundedText(*lowV / A3, 6) + " to " +
                        roundedText(*highV / A3, 6) + " " + volumeUnit +
                        "): their minimum is not bracketed");
    }

    // Residuals and Jacobian at the solution, in eV, Å³ and GPa.
    Eigen::VectorXd residuals(static_cast<Eigen::Index>(n));
    RowMajorMatrix jacobian(static_cast<Eigen::Index>(n), static_cast<Eigen::Index>(refinedCount));
    if (!evaluatePoints(points, fitted, E0, result.refinedParameters, residuals.data(),
                        jacobian.data())) {
        return fail(EnergyFitStatus::NotConverged,
                    "the fit did not converge (an energy is not a number at the solution)");
    }
    // A singular value below 1e-7 of the largest leaves esd's without a digit worth printing.
    std::vector<Parameter> refinedRows;
    for (const EnergyParameter parameter : result.refinedParameters) {
        refinedRows.push_back(parameterOf(parameter));
    }
    if (const auto parameter = unresolvedParameterOf(jacobian, refinedRows, 1e-7)) {
        return fail(EnergyFitStatus::Unresolved, "the data do not resolve " +
                                                     std::string(parameterLabel(*parameter)) +
                                                     " (singular covariance)");
    }
    Eigen::MatrixXd covariance = inverseNormalMatrix(jacobian);

    const double chi2 = residuals.squaredNorm(); // eV² without sigE
    result.dof = n - refinedCount;
    result.esdScaledByResidual = data.sigE.empty();
    if (result.esdScaledByResidual) {
        covariance *= chi2 / static_cast<double>(result.dof);
    }
    // To the data's units: E0 by 1/eV, V0 by 1/A3.
    Eigen::VectorXd toData(static_cast<Eigen::Index>(refinedCount));
    for (std::size_t j = 0; j < refinedCount; ++j) {
        const EnergyParameter parameter = result.refinedParameters[j];
        toData(static_cast<Eigen::Index>(j)) = parameter == EnergyParameter::E0   ? 1.0 / eV
                                               : parameter == EnergyParameter::V0 ? 1.0 / A3
                                                                                  : 1.0;
    }
    result.covariance = toData.asDiagonal() * covariance * toData.asDiagonal();
    fillEsdAndCorrelation(result);

    result.model = fitted;
    result.model.parameters.V0 = p.V0 / A3;
    result.E0 = meanE + E0 / eV;
    result.chi2 = result.esdScaledByResidual ? chi2 / (eV * eV) : chi2;
    result.residuals.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        result.residuals[i] = -residuals(static_cast<Eigen::Index>(i)) / points.weight[i] / eV;
    }
    if (result.refined[indexOf(EnergyParameter::Kp0)] &&
        (p.Kp0 < lowestUsualKp0 || p.Kp0 > highestUsualKp0)) {
        result.warnings.push_back("K'0 = " + roundedText(p.Kp0, 6) + " lies outside " +
                                  roundedText(lowestUsualKp0, 6) + " to " +
                                  roundedText(highestUsualKp0, 6) + ", the range real solids show");
    }
    result.status = EnergyFitStatus::Converged;
    return result;
}

std::vector<EnergyOrderFit> compareEnergyOrders(const EnergyVolumeData& data,
                                                const EnergyFitOptions& options) {
    std::vector<EnergyOrderFit> fits;
    // The span views the object: it must outlive the loop.
    const OfferedOrders orders = offeredOrders(options.eosType);
    for (const EosOrder order : orders.view()) {
        EnergyFitOptions atOrder = options;
        atOrder.eosOrder = order;
        EnergyOrderFit line{order, fitEnergyVolume(data, atOrder),
                            std::numeric_limits<double>::quiet_NaN()};
        if (!fits.empty() && fits.back().fit.converged() && line.fit.converged()) {
            line.fTestProbability = fTestProbability(fits.back().fit.chi2, fits.back().fit.dof,
                                                     line.fit.chi2, line.fit.dof);
        }
        fits.push_back(std::move(line));
    }
    return fits;
}

} // namespace isoberg

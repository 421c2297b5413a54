#include "fit/eos_fit.h"

#include "fit/least_squares.h"
#include "model/number_text.h"

#include "engine/bulk_modulus.h"
#include "engine/eos_catalogue.h"
#include "engine/precise_volume.h"
#include "engine/pressure_volume.h"
#include "engine/strain.h"

#include <Eigen/Dense>
#include <boost/math/differentiation/finite_difference.hpp>
#include <boost/math/tools/roots.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace isoberg {

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// How one point's residual is measured.
enum class ResidualKind { Orthogonal, Volume, Pressure, Unweighted };

struct FitPoint {
    double P;
    double sigP;
    double V;
    double sigV;
    ResidualKind kind;
};

ResidualKind residualKindOf(const PvPoint& point, Weighting weighting) {
    if (weighting == Weighting::None) {
        return ResidualKind::Unweighted;
    }
    if (point.sigP > 0.0 && point.sigV > 0.0) {
        return ResidualKind::Orthogonal;
    }
    return point.sigV > 0.0 ? ResidualKind::Volume : ResidualKind::Pressure;
}

// The natural size of a parameter's change, for the difference quotients.
double parameterScale(const EosModel& model, FitParameter parameter) {
    const EosParameters& p = model.parameters;
    switch (parameter) {
    case FitParameter::V0:
        return std::abs(p.V0);
    case FitParameter::K0:
        return std::abs(p.K0);
    case FitParameter::Kp0:
        return 1.0;
    case FitParameter::Kpp0:
        return 1.0 / std::abs(p.K0);
    default: // not refinable
        return 1.0;
    }
}

// The minimiser works on each refined parameter in units of its size at the start, so that
// V0 near 1e2, K0 near 1e2..1e9 and K''0 near 1e-2 give Jacobian columns of like size.
class ModelBuilder {
  public:
    ModelBuilder(const FitOptions& options, const EosModel& start,
                 const std::vector<FitParameter>& refined)
        : model_(start), refined_(refined) {
        model_.eosType = options.eosType;
        model_.eosOrder = options.eosOrder;
        for (std::size_t i = 0; i < refined.size(); ++i) {
            const double value = std::abs(parameterValue(start, refined[i]));
            scales_[i] = value > 0.0 ? value : parameterScale(start, refined[i]);
        }
    }

    EosModel with(const double* values) const {
        EosModel model = model_;
        for (std::size_t i = 0; i < refined_.size(); ++i) {
            setParameterValue(model, refined_[i], values[i] * scales_[i]);
        }
        applyImpliedParameters(model);
        return model;
    }

    double scale(std::size_t i) const { return scales_[i]; }

  private:
    EosModel model_;
    const std::vector<FitParameter>& refined_;
    std::array<double, fitParameterCount> scales_{};
};

// dP/dθ at a fixed volume, by central differences in the parameter's natural scale; the
// implied parameters follow the refined ones.
double pressureDerivative(const EosModel& model, FitParameter parameter, double V) {
    const double scale = parameterScale(model, parameter);
    const double value = parameterValue(model, parameter);
    const double T = model.parameters.Tref;
    const auto pressureAt = [&](double u) {
        EosModel moved = model;
        setParameterValue(moved, parameter, value + scale * u);
        applyImpliedParameters(moved);
        return pressureAtVolume(moved, V, T);
    };
    return boost::math::differentiation::finite_difference_derivative<decltype(pressureAt), double,
                                                                      2>(pressureAt, 0.0) /
           scale;
}

// The point on the curve nearest to a measurement in the metric of its sigmas: the volume
// where d/dV of ((P(V) - Pobs)/sigP)^2 + ((V - Vobs)/sigV)^2 vanishes. It lies on the side
// of Vobs towards the curve, within |P(Vobs) - Pobs|/sigP sigmas of V.
double nearestVolume(const EosModel& model, const FitPoint& point) {
    const double T = model.parameters.Tref;
    const double u0 = (pressureAtVolume(model, point.V, T) - point.P) / point.sigP;
    if (u0 == 0.0 || !std::isfinite(u0)) {
        return point.V;
    }
    // Newton on the slope, with P' = -K/V and P'' = K(K'+1)/V^2 from the engine's moduli.
    const double inverseVarianceP = 1.0 / (point.sigP * point.sigP);
    const double inverseVarianceV = 1.0 / (point.sigV * point.sigV);
    const auto slopeAndCurvature = [&](double V) {
        const double K = bulkModulusAtVolume(model, V);
        const double dPdV = -K / V;
        const double d2PdV2 = K * (bulkModulusDerivativeAtVolume(model, V) + 1.0) / (V * V);
        const double dP = pressureAtVolume(model, V, T) - point.P;
        return std::pair{dP * dPdV * inverseVarianceP + (V - point.V) * inverseVarianceV,
                         (dPdV * dPdV + dP * d2PdV2) * inverseVarianceP + inverseVarianceV};
    };
    // The curve lies above the point when u0 > 0; P falls with V, so the nearest point is at
    // a larger volume.
    const double reach = std::abs(u0) * point.sigV;
    const double low = u0 > 0.0 ? point.V : std::max(point.V - reach, point.V * 0.5);
    const double high = u0 > 0.0 ? point.V + reach : point.V;
    if (!(low < high)) {
        return point.V; // the point is on the curve to rounding
    }
    // 40 bits: the distance is stationary there, so its error is of the order of 2^-80.
    std::uintmax_t iterations = 50;
    try {
        return boost::math::tools::newton_raphson_iterate(slopeAndCurvature, point.V, low, high, 40,
                                                          iterations);
    } catch (const std::exception&) {
        return notANumber; // no nearest point: the residual is not a number and the step fails
    }
}

// One residual (calculated minus observed, in units of its sigmas) and optionally its
// derivatives by the refined parameters.
bool residualOf(const EosModel& model, const FitPoint& point,
                const std::vector<FitParameter>& refined, double& residual, double* derivatives) {
    const double T = model.parameters.Tref;
    double Vat = point.V;
    double factor = 1.0; // d residual / d P(Vat; θ) at fixed Vat
    switch (point.kind) {
    case ResidualKind::Unweighted:
        residual = pressureAtVolume(model, point.V, T) - point.P;
        break;
    case ResidualKind::Pressure:
        residual = (pressureAtVolume(model, point.V, T) - point.P) / point.sigP;
        factor = 1.0 / point.sigP;
        break;
    case ResidualKind::Volume: {
        Vat = preciseVolumeAtPressure(model, point.P, T);
        residual = (Vat - point.V) / point.sigV;
        // V(P; θ) moves by -(dP/dθ)/(dP/dV) = (dP/dθ) V/K.
        factor = Vat / (bulkModulusAtVolume(model, Vat) * point.sigV);
        break;
    }
    case ResidualKind::Orthogonal: {
        Vat = nearestVolume(model, point);
        const double u = (pressureAtVolume(model, Vat, T) - point.P) / point.sigP;
        const double w = (Vat - point.V) / point.sigV;
        const double sign = pressureAtVolume(model, point.V, T) >= point.P ? 1.0 : -1.0;
        residual = sign * std::sqrt(u * u + w * w);
        // At the nearest point the distance moves with θ as if the volume were held
        // (its own derivative vanishes there): d/dθ = (dP/dθ) / sqrt(sigP^2 + sigV^2 P'^2).
        const double dPdV = -bulkModulusAtVolume(model, Vat) / Vat;
        // The square root of the sum, not std::hypot: glibc's and musl's differ in the last bit.
        const double sigVP = point.sigV * dPdV;
        factor = 1.0 / std::sqrt(point.sigP * point.sigP + sigVP * sigVP);
        break;
    }
    }
    if (!std::isfinite(residual)) {
        return false;
    }
    if (derivatives != nullptr) {
        for (std::size_t i = 0; i < refined.size(); ++i) {
            derivatives[i] = factor * pressureDerivative(model, refined[i], Vat);
            if (!std::isfinite(derivatives[i])) {
                return false;
            }
        }
    }
    return true;
}

using PointCost = PointResiduals<FitPoint, ModelBuilder, residualOf>;

EosModel baseModel(const FitOptions& options) {
    EosModel model;
    model.parameters = defaultEosParameters;
    model.parameters.Tref = options.temperature;
    model.eosType = options.eosType;
    model.eosOrder = options.eosOrder;
    applyImpliedParameters(model);
    return model;
}

std::array<bool, fitParameterCount> impliedOf(const FitOptions& options) {
    return {false, false, impliesKp0(options.eosType, options.eosOrder),
            impliesKpp0(options.eosType, options.eosOrder)};
}

void fillPointResults(FitResult& result, const PvData& data, const Weighting weighting,
                      bool haveModel) {
    const EosModel& model = result.model;
    const double T = model.parameters.Tref;
    const bool strainForm = eosFormOf(model.eosType).hasStrainForm;
    result.points.clear();
    result.points.reserve(data.points.size());
    for (std::size_t i = 0; i < data.points.size(); ++i) {
        const PvPoint& p = data.points[i];
        PointResult r;
        r.index = i;
        r.used = p.use;
        r.P = p.P;
        r.sigP = p.sigP;
        r.V = p.V;
        r.sigV = p.sigV;
        r.Pcalc = r.dP = r.weightedResidual = r.f = r.F = r.sigf = r.sigF = notANumber;
        if (haveModel) {
            r.Pcalc = pressureAtVolume(model, p.V, T);
            r.dP = r.Pcalc - p.P;
            const FitPoint point{p.P, p.sigP, p.V, p.sigV, residualKindOf(p, weighting)};
            double residual = notANumber;
            if (point.kind == ResidualKind::Unweighted || point.sigP > 0.0 || point.sigV > 0.0) {
                if (residualOf(model, point, {}, residual, nullptr)) {
                    r.weightedResidual = residual;
                }
            }
            if (strainForm) {
                const StrainPoint s = strainPointOf(model, p.P, p.sigP, p.V, p.sigV);
                r.f = s.f;
                r.F = s.F;
                r.sigf = s.sigf;
                r.sigF = s.sigF;
            }
        }
        result.points.push_back(r);
    }
}

} // namespace

EosModel automaticStartModel(const PvData& data, const FitOptions& options) {
    EosModel model = baseModel(options);
    std::vector<const PvPoint*> used;
    for (const PvPoint& point : data.points) {
        if (point.use) {
            used.push_back(&point);
        }
    }
    if (used.empty()) {
        return model;
    }
    std::sort(used.begin(), used.end(),
              [](const PvPoint* a, const PvPoint* b) { return a->P < b->P; });
    // V0 and the initial slope dV/dP = -V0/K0 from a line through the three lowest pressures.
    std::vector<double> pressures;
    std::vector<double> volumes;
    for (std::size_t i = 0; i < used.size() && i < 3; ++i) {
        pressures.push_back(used[i]->P);
        volumes.push_back(used[i]->V);
    }
    double V0 = used.front()->V;
    double K0 = model.parameters.K0;
    if (const auto line = straightLine(pressures, volumes); line && (*line)[0] > 0.0) {
        V0 = (*line)[0];
        if ((*line)[1] < 0.0) {
            K0 = -V0 / (*line)[1];
        }
    }
    model.parameters.V0 = V0;
    model.parameters.K0 = K0;
    applyImpliedParameters(model);

    if (eosFormOf(options.eosType).hasStrainForm) {
        // K0 and K'0 from a straight line through F against f at this V0.
        std::vector<double> strains;
        std::vector<double> normalised;
        for (const PvPoint* point : used) {
            const StrainPoint s = strainPointOf(model, point->P, 0.0, point->V, 0.0);
            if (std::isfinite(s.F) && std::isfinite(s.f)) {
                strains.push_back(s.f);
                normalised.push_back(s.F);
            }
        }
        if (const auto line = straightLine(strains, normalised)) {
            // F at zero strain (f = 1 for Vinet's length ratio) is K0, or ln K0 for Vinet.
            const double zeroStrain = strainFromVolume(model, V0);
            const double intercept = (*line)[0] + (*line)[1] * zeroStrain;
            const double lineK0 =
                options.eosType == EosType::Vinet ? std::exp(intercept) : intercept;
            if (lineK0 > 0.0 && std::isfinite(lineK0)) {
                model.parameters.K0 = lineK0;
            }
            if (!impliesKp0(options.eosType, options.eosOrder)) {
                // The engine's F is linear in K'0 at order 3: find the K'0 of the data's slope.
                EosModel probe = model;
                probe.eosOrder = 3;
                const auto slopeAt = [&](double Kp0) {
                    probe.parameters.Kp0 = Kp0;
                    const double at1 = normalisedPressureFromStrain(probe, zeroStrain + 0.01);
                    const double at0 = normalisedPressureFromStrain(probe, zeroStrain);
                    return (at1 - at0) / 0.01;
                };
                const double s2 = slopeAt(2.0);
                const double s6 = slopeAt(6.0);
                const double Kp0 = 2.0 + ((*line)[1] - s2) * (6.0 - 2.0) / (s6 - s2);
                if (std::isfinite(Kp0) && Kp0 > 0.0 && Kp0 < 20.0) {
                    model.parameters.Kp0 = Kp0;
                }
            }
        }
    }
    // K''0 starts from the value the third order implies.
    EosModel third = model;
    third.eosOrder = 3;
    applyImpliedParameters(third);
    model.parameters.Kpp0 = third.parameters.Kpp0;
    applyImpliedParameters(model);
    return model;
}

namespace {

// The failed fit: its status, reason and remedy, the points as given and no parameters.
FitResult& failed(FitResult& result, const PvData& data, FitStatus status, std::string message,
                  FitRemedy remedy = FitRemedy::None) {
    result.status = status;
    result.message = std::move(message);
    result.remedy = remedy;
    fillPointResults(result, data, result.weighting, false);
    return result;
}

// The set-up of a fit: the start model, the refined parameters, the weighting and the points
// used, in `result`; nothing when the data or choices cannot be fitted, `result` then failed.
std::optional<std::vector<FitPoint>> setUpFit(const PvData& data, const FitOptions& options,
                                              FitResult& result) {
    result.esdScaling = options.esdScaling;
    result.model = baseModel(options);
    result.implied = impliedOf(options);
    if (!eosHasOrder(options.eosType, options.eosOrder)) {
        failed(result, data, FitStatus::BadInput,
               std::string(eosFormOf(options.eosType).name) + " has no order " +
                   std::to_string(options.eosOrder));
        return std::nullopt;
    }

    // The start: automatic where no value is given, held values from the options.
    EosModel start = automaticStartModel(data, options);
    for (const FitParameter parameter : allFitParameters) {
        const ParameterChoice& choice = options.parameters[indexOf(parameter)];
        if (result.implied[indexOf(parameter)]) {
            continue;
        }
        if (choice.value) {
            setParameterValue(start, parameter, *choice.value);
        } else if (!choice.refine) {
            setParameterValue(start, parameter, parameterValue(baseModel(options), parameter));
        }
        if (choice.refine) {
            result.refinedParameters.push_back(parameter);
            result.refined[indexOf(parameter)] = true;
        }
    }
    applyImpliedParameters(start);
    result.model = start;

    // The weighting: by sigmas unless the data have none at all.
    bool anySigma = false;
    for (const PvPoint& point : data.points) {
        anySigma = anySigma || (point.use && (point.sigP > 0.0 || point.sigV > 0.0));
    }
    result.weighting =
        options.weighting == Weighting::Sigma && anySigma ? Weighting::Sigma : Weighting::None;

    std::vector<FitPoint> points;
    for (const PvPoint& point : data.points) {
        if (!point.use) {
            continue;
        }
        if (const std::string problem = pointProblem(point); !problem.empty()) {
            failed(result, data, FitStatus::BadInput,
                   "row " + std::to_string(point.row) + ": " + problem);
            return std::nullopt;
        }
        const ResidualKind kind = residualKindOf(point, result.weighting);
        if (kind == ResidualKind::Pressure && !(point.sigP > 0.0)) {
            failed(result, data, FitStatus::BadInput,
                   "row " + std::to_string(point.row) +
                       " has neither sigP nor sigV: an exact point cannot be weighted",
                   FitRemedy::SigmasOrUnweighted);
            return std::nullopt;
        }
        points.push_back({point.P, point.sigP, point.V, point.sigV, kind});
    }
    const std::size_t refinedCount = result.refinedParameters.size();
    result.n = points.size();
    if (refinedCount == 0) {
        failed(result, data, FitStatus::BadInput, "no parameter is refined");
        return std::nullopt;
    }
    if (points.size() < refinedCount + 1) {
        failed(result, data, FitStatus::BadInput,
               std::to_string(points.size()) + " points are used, but refining " +
                   std::to_string(refinedCount) + " parameters needs at least " +
                   std::to_string(refinedCount + 1));
        return std::nullopt;
    }
    if (!(start.parameters.V0 > 0.0) || !(start.parameters.K0 > 0.0)) {
        failed(result, data, FitStatus::BadInput, "V0 and K0 must start above 0",
               FitRemedy::OtherStart);
        return std::nullopt;
    }
    return points;
}

// The unresolved parameter's failure.
FitResult& unresolved(FitResult& result, const PvData& data, FitParameter parameter) {
    result.unresolvedParameter = parameter;
    return failed(result, data, FitStatus::Unresolved,
                  "the data do not resolve " + std::string(parameterLabel(parameter)) +
                      " (singular covariance)",
                  FitRemedy::HoldParameter);
}

// The least-squares solution and the unscaled covariance of the refined parameters, with the
// weighted residuals and their Jacobian there; false when `result` has failed.
struct Solution {
    Eigen::VectorXd residuals;
    Eigen::MatrixXd unscaledCovariance;
};

std::optional<Solution> solveFit(const PvData& data, const std::vector<FitPoint>& points,
                                 const FitOptions& options, FitResult& result) {
    const std::size_t refinedCount = result.refinedParameters.size();
    const ModelBuilder builder(options, result.model, result.refinedParameters);
    Eigen::VectorXd values(static_cast<Eigen::Index>(refinedCount));
    for (std::size_t i = 0; i < refinedCount; ++i) {
        values(static_cast<Eigen::Index>(i)) =
            parameterValue(result.model, result.refinedParameters[i]) / builder.scale(i);
    }
    const PointCost cost(points, builder, result.refinedParameters);
    const SolverSummary summary =
        solveLeastSquares(cost, values, options.maxIterations, {1e-15, 1e-15, 1e-14});
    result.iterations = summary.iterations;
    if (summary.outcome != SolverOutcome::Converged) {
        failed(result, data, FitStatus::NotConverged,
               solverFailureText(
                   summary, "the residuals cannot be computed (a pressure has no volume there)"),
               FitRemedy::OtherStart);
        return std::nullopt;
    }

    // The sum of squares is flat to its rounding within about 1e-8 of an esd of the minimum,
    // where the minimiser stops; Gauss-Newton steps finish the fit to the last digits, so that
    // two fits of one minimum (a cubic cell's edge cubed and its volume) end at the same values.
    polishMinimum(cost, values);
    result.model = builder.with(values.data());

    // Residuals and Jacobian at the solution.
    Solution solution;
    solution.residuals.resize(static_cast<Eigen::Index>(points.size()));
    Eigen::MatrixXd jacobian(static_cast<Eigen::Index>(points.size()),
                             static_cast<Eigen::Index>(refinedCount));
    std::array<double, fitParameterCount> derivatives{};
    for (std::size_t i = 0; i < points.size(); ++i) {
        double r = 0.0;
        if (!residualOf(result.model, points[i], result.refinedParameters, r, derivatives.data())) {
            failed(result, data, FitStatus::NotConverged,
                   "the fit did not converge (a residual is not a number at the solution)",
                   FitRemedy::OtherStart);
            return std::nullopt;
        }
        solution.residuals(static_cast<Eigen::Index>(i)) = r;
        for (std::size_t k = 0; k < refinedCount; ++k) {
            jacobian(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(k)) = derivatives[k];
        }
    }
    // A singular value below 1e-7 of the largest leaves esd's without a digit worth printing.
    if (const auto parameter = unresolvedParameterOf(jacobian, result.refinedParameters, 1e-7)) {
        unresolved(result, data, *parameter);
        return std::nullopt;
    }

    solution.unscaledCovariance = inverseNormalMatrix(jacobian);
    return solution;
}

// The statistics of a solution: chi^2, the covariance as reported, esd's, correlation and every
// point's residuals; the fit fails when its minimum describes no solid.
void fillStatistics(const PvData& data, const Solution& solution, const FitOptions& options,
                    FitResult& result) {
    const EosParameters& p = result.model.parameters;
    for (const Parameter parameter : {Parameter::V0, Parameter::K0}) {
        const double value = parameterValue(p, parameter);
        if (!(value > 0.0)) {
            failed(result, data, FitStatus::NotPhysical,
                   "the fit gives " + std::string(parameterLabel(parameter)) + " = " +
                       roundedText(value, 6) +
                       ", not above 0: no solid has that minimum (do the volumes fall as the "
                       "pressures rise?)",
                   FitRemedy::CheckData);
            return;
        }
    }
    fillStatisticsOfMinimum(result, solution.residuals, solution.unscaledCovariance,
                            options.esdScaling);
    if (result.refined[indexOf(Parameter::Kp0)]) {
        addUnusualKp0Warning(p.Kp0, result.warnings);
    }
    // What the data say about themselves (a gauge's warnings) goes with the fit's result.
    result.warnings.insert(result.warnings.end(), data.warnings.begin(), data.warnings.end());
    result.status = FitStatus::Converged;
    fillPointResults(result, data, result.weighting, true);
    findLargestResidual(result, data);
}

} // namespace

FitResult fitEquationOfState(const PvData& data, const FitOptions& options) {
    FitResult result;
    const std::optional<std::vector<FitPoint>> points = setUpFit(data, options, result);
    if (!points) {
        return result;
    }
    const std::optional<Solution> solution = solveFit(data, *points, options, result);
    if (!solution) {
        return result;
    }
    fillStatistics(data, *solution, options, result);
    return result;
}

std::vector<OrderFit> compareOrders(const PvData& data, const FitOptions& options) {
    std::vector<OrderFit> fits;
    // The span views the object: it must outlive the loop.
    const OfferedOrders orders = offeredOrders(options.eosType);
    for (const EosOrder order : orders.view()) {
        FitOptions atOrder = options;
        atOrder.eosOrder = order;
        OrderFit line{order, fitEquationOfState(data, atOrder), notANumber};
        if (!fits.empty() && fits.back().fit.converged() && line.fit.converged()) {
            line.fTestProbability = fTestProbability(fits.back().fit.chi2, fits.back().fit.dof,
                                                     line.fit.chi2, line.fit.dof);
        }
        fits.push_back(std::move(line));
    }
    return fits;
}

} // namespace isoberg

#include "fit/pvt_fit.h"

#include "fit/least_squares.h"
#include "fit/pvt_choices.h"
#include "model/number_text.h"

#include "engine/eos_catalogue.h"
#include "engine/thermal_state.h"

#include <Eigen/Dense>
#include <boost/math/differentiation/finite_difference.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace isoberg {

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// One used point as the fit sees it; `weighted` false for unweighted pressure residuals. The
// sigma of its pressure residual depends on the model: it is held through one minimisation and
// taken again at its minimum until it no longer changes (the effective-variance method).
struct PvtPoint {
    double P;
    double sigP;
    double V;
    double sigV;
    double T;
    double sigT;
    bool weighted;
    double sigma = 1.0;
};

// The natural size of a parameter's change, for the scaling of the minimiser's variables and the
// difference quotients: the size it has in solids, or its own where that is the better guide.
double naturalScale(const ThermalEosModel& model, Parameter parameter) {
    const double K0 = std::abs(model.isotherm.parameters.K0);
    switch (parameter) {
    case Parameter::V0:
        return std::abs(model.isotherm.parameters.V0);
    case Parameter::K0:
        return K0;
    case Parameter::Kpp0:
        return 1.0 / K0;
    case Parameter::dKdT:
    case Parameter::dKdTV:
        return 1e-4 * K0;
    case Parameter::alphaKT:
        return 1e-5 * K0;
    case Parameter::a0:
    case Parameter::alpha0HP:
        return 1e-5;
    case Parameter::a1:
        return 1e-8;
    case Parameter::a2:
        return 0.1;
    case Parameter::theta0:
    case Parameter::thetaE: {
        // A step of its own size: one of 100 K would cross 0 where the data drive it low.
        const double value = std::abs(parameterValue(model, parameter));
        return value > 0.0 ? value : 100.0;
    }
    default: // K'0, the calculator's alpha0 (in 1e-5/K) and alpha1 (in 1e-8/K^2), gamma0, q0
        return 1.0;
    }
}

// The minimiser works on each refined parameter in units of its size at the start.
class PvtModelBuilder {
  public:
    PvtModelBuilder(const ThermalEosModel& start, const std::vector<Parameter>& refined)
        : model_(start), refined_(refined) {
        for (const Parameter parameter : refined) {
            const double value = std::abs(parameterValue(start, parameter));
            scales_.push_back(value > 0.0 ? value : naturalScale(start, parameter));
        }
    }

    ThermalEosModel with(const double* values) const {
        ThermalEosModel model = model_;
        for (std::size_t i = 0; i < refined_.size(); ++i) {
            setParameterValue(model, refined_[i], values[i] * scales_[i]);
        }
        applyImpliedParameters(model.isotherm);
        return model;
    }

    double scale(std::size_t i) const { return scales_[i]; }

  private:
    ThermalEosModel model_;
    const std::vector<Parameter>& refined_;
    std::vector<double> scales_;
};

// The sigma of a point's pressure residual: its distance from the P-V-T surface, to first
// order, in the metric of sigP, sigV and sigT, with (dP/dV)_T = -K_T/V and (dP/dT)_V = alpha K_T.
// Minimising with this sigma free would reward models that inflate it (a huge alpha makes every
// residual small), so it is held through each minimisation.
double residualSigma(const ThermalEosModel& model, const PvtPoint& point) {
    const ThermalState state = thermalStateAtVolume(model, point.V, point.T);
    const double dPdV = -state.KT / point.V;
    const double dPdT = state.alpha * state.KT;
    const double sigma = std::sqrt(point.sigP * point.sigP + dPdV * dPdV * point.sigV * point.sigV +
                                   dPdT * dPdT * point.sigT * point.sigT);
    return sigma;
}

// dP(Vobs, Tobs)/dθ by central differences in the parameter's natural scale.
double pressureDerivative(const ThermalEosModel& model, Parameter parameter,
                          const PvtPoint& point) {
    const double scale = naturalScale(model, parameter);
    const double value = parameterValue(model, parameter);
    const auto pressureAt = [&](double u) {
        ThermalEosModel moved = model;
        setParameterValue(moved, parameter, value + scale * u);
        applyImpliedParameters(moved.isotherm);
        return pressureAtVolumeAndTemperature(moved, point.V, point.T);
    };
    return boost::math::differentiation::finite_difference_derivative<decltype(pressureAt), double,
                                                                      2>(pressureAt, 0.0) /
           scale;
}

// A point's residual (calculated minus observed, over its sigma) and optionally its derivatives
// by the refined parameters.
bool residualOf(const ThermalEosModel& model, const PvtPoint& point,
                const std::vector<Parameter>& refined, double& residual, double* derivatives) {
    const double sigma = point.sigma;
    residual = (pressureAtVolumeAndTemperature(model, point.V, point.T) - point.P) / sigma;
    if (!std::isfinite(residual)) {
        return false;
    }
    if (derivatives != nullptr) {
        for (std::size_t i = 0; i < refined.size(); ++i) {
            derivatives[i] = pressureDerivative(model, refined[i], point) / sigma;
            if (!std::isfinite(derivatives[i])) {
                return false;
            }
        }
    }
    return true;
}

// A step into a model without a temperature dependence is refused, not evaluated; one to a K0
// below 0 is not, so that such a minimum is found and reported as no solid.
bool hasTemperatureDependence(const ThermalEosModel& model) {
    return !thermalModelProblem(model);
}

using PvtResiduals =
    PointResiduals<PvtPoint, PvtModelBuilder, residualOf, hasTemperatureDependence>;

// The points' sigmas under a model; the largest relative change.
double weighAt(const ThermalEosModel& model, std::vector<PvtPoint>& points) {
    double change = 0.0;
    for (PvtPoint& point : points) {
        const double sigma = point.weighted ? residualSigma(model, point) : 1.0;
        change = std::max(change, std::abs(sigma - point.sigma) / sigma);
        point.sigma = sigma;
    }
    return change;
}

// Minimises from `start` over `refined` with the sigmas held; the model reached, or nothing with
// the reason.
struct Minimum {
    ThermalEosModel model;
    int iterations = 0;
};

std::optional<Minimum> minimiseHeld(const std::vector<PvtPoint>& points,
                                    const ThermalEosModel& start,
                                    const std::vector<Parameter>& refined, int maxIterations,
                                    std::string& reason) {
    const PvtModelBuilder builder(start, refined);
    Eigen::VectorXd values(static_cast<Eigen::Index>(refined.size()));
    for (std::size_t i = 0; i < refined.size(); ++i) {
        values(static_cast<Eigen::Index>(i)) = parameterValue(start, refined[i]) / builder.scale(i);
    }
    const PvtResiduals cost(points, builder, refined);
    // Tolerances far below the esd's, but above the noise of the differences and the sigmas that
    // each minimisation holds.
    const SolverSummary summary =
        solveLeastSquares(cost, values, maxIterations, {1e-12, 1e-12, 1e-10});
    if (summary.outcome != SolverOutcome::Converged) {
        reason = solverFailureText(summary, "the pressures cannot be computed");
        return std::nullopt;
    }
    return Minimum{builder.with(values.data()), summary.iterations};
}

// Minimises from `start` with the sigmas taken again at each minimum until they hold to 1e-8;
// `points` leaves with the sigmas of the model reached.
std::optional<Minimum> minimise(std::vector<PvtPoint>& points, const ThermalEosModel& start,
                                const std::vector<Parameter>& refined, int maxIterations,
                                std::string& reason) {
    constexpr int passes = 30;
    Minimum reached{start, 0};
    weighAt(start, points);
    for (int pass = 0; pass < passes; ++pass) {
        const auto minimum = minimiseHeld(points, reached.model, refined, maxIterations, reason);
        if (!minimum) {
            return std::nullopt;
        }
        reached = {minimum->model, reached.iterations + minimum->iterations};
        if (weighAt(reached.model, points) <= 1e-8) {
            return reached;
        }
    }
    reason = "the fit did not converge: the sigmas of the points, which depend on the model, "
             "still changed after " +
             std::to_string(passes) + " minimisations";
    return std::nullopt;
}

// A data set of some of the points, with the columns of the whole.
PvData subsetOf(const PvData& data, const std::vector<const PvPoint*>& points) {
    PvData subset = data;
    subset.points.clear();
    for (const PvPoint* point : points) {
        subset.points.push_back(*point);
    }
    return subset;
}

void fillPointResults(PvtFitResult& result, const PvData& data, bool haveModel) {
    result.points.clear();
    for (std::size_t i = 0; i < data.points.size(); ++i) {
        const PvPoint& p = data.points[i];
        PvtPointResult r{i,   p.use,  p.P,        p.sigP,     p.V,       p.sigV,
                         p.T, p.sigT, notANumber, notANumber, notANumber};
        if (haveModel) {
            r.Pcalc = pressureAtVolumeAndTemperature(result.model, p.V, p.T);
            r.dP = r.Pcalc - p.P;
            const bool weighted = result.weighting == Weighting::Sigma;
            PvtPoint point{p.P, p.sigP, p.V, p.sigV, p.T, p.sigT, weighted};
            point.sigma = weighted ? residualSigma(result.model, point) : 1.0;
            double residual = notANumber;
            if (!weighted || p.sigP > 0.0 || p.sigV > 0.0 || p.sigT > 0.0) {
                if (residualOf(result.model, point, {}, residual, nullptr)) {
                    r.weightedResidual = residual;
                }
            }
        }
        result.points.push_back(r);
    }
}

PvtFitResult& failed(PvtFitResult& result, const PvData& data, FitStatus status,
                     std::string message, FitRemedy remedy = FitRemedy::None) {
    result.status = status;
    result.message = std::move(message);
    result.remedy = remedy;
    fillPointResults(result, data, false);
    return result;
}

PvtFitResult& unresolved(PvtFitResult& result, const PvData& data, Parameter parameter,
                         const std::string& why) {
    result.unresolvedParameter = parameter;
    return failed(result, data, FitStatus::Unresolved,
                  "the data do not resolve " + std::string(parameterLabel(parameter)) + " (" + why +
                      ")",
                  FitRemedy::HoldParameter);
}

// A Debye or Einstein temperature is a scale above 0: with an esd as large as itself the data
// say nothing of it.
bool isTemperatureScale(Parameter parameter) {
    return parameter == Parameter::theta0 || parameter == Parameter::thetaE;
}

// The used points as the fit sees them, with the weighting in `result`; nothing when a point
// cannot be fitted, `result` then failed.
std::optional<std::vector<PvtPoint>> fitPointsOf(const PvData& data, const PvtFitOptions& options,
                                                 PvtFitResult& result) {
    bool anySigma = false;
    for (const PvPoint* point : usedPvtPoints(data)) {
        anySigma = anySigma || point->sigP > 0.0 || point->sigV > 0.0 || point->sigT > 0.0;
    }
    result.weighting =
        options.weighting == Weighting::Sigma && anySigma ? Weighting::Sigma : Weighting::None;
    std::vector<PvtPoint> points;
    for (const PvPoint* point : usedPvtPoints(data)) {
        const std::string row = "row " + std::to_string(point->row);
        if (const std::string problem = pointProblem(*point); !problem.empty()) {
            failed(result, data, FitStatus::BadInput, row + ": " + problem);
            return std::nullopt;
        }
        if (std::isnan(point->T)) {
            failed(result, data, FitStatus::BadInput,
                   row + " has no temperature: a fit over temperature needs a T column");
            return std::nullopt;
        }
        if (const std::string problem = temperatureProblemOf(*point); !problem.empty()) {
            failed(result, data, FitStatus::BadInput, row + ": " + problem);
            return std::nullopt;
        }
        const bool weighted = result.weighting == Weighting::Sigma;
        if (weighted && !(point->sigP > 0.0 || point->sigV > 0.0 || point->sigT > 0.0)) {
            failed(result, data, FitStatus::BadInput,
                   row + " has no sigma: an exact point cannot be weighted",
                   FitRemedy::SigmasOrUnweighted);
            return std::nullopt;
        }
        points.push_back(
            {point->P, point->sigP, point->V, point->sigV, point->T, point->sigT, weighted});
    }
    return points;
}

// The weighted residuals and their Jacobian by the refined parameters; nothing where one is not a
// number.
std::optional<Eigen::MatrixXd> weightedJacobian(const ThermalEosModel& model,
                                                const std::vector<PvtPoint>& points,
                                                const std::vector<Parameter>& refined,
                                                Eigen::VectorXd& residuals) {
    const auto rows = static_cast<Eigen::Index>(points.size());
    residuals.resize(rows);
    Eigen::MatrixXd jacobian(rows, static_cast<Eigen::Index>(refined.size()));
    std::vector<double> derivatives(refined.size());
    for (Eigen::Index i = 0; i < rows; ++i) {
        double r = 0.0;
        if (!residualOf(model, points[static_cast<std::size_t>(i)], refined, r,
                        derivatives.data())) {
            return std::nullopt;
        }
        residuals(i) = r;
        for (std::size_t k = 0; k < refined.size(); ++k) {
            jacobian(i, static_cast<Eigen::Index>(k)) = derivatives[k];
        }
    }
    return jacobian;
}

// A Debye or Einstein temperature that the data cannot determine even near its start: its esd
// there (scaled as the fit's) as large as itself. The minimiser would only wander with it.
std::optional<std::pair<Parameter, std::string>>
unresolvedScaleAt(const ThermalEosModel& start, const std::vector<PvtPoint>& points,
                  const std::vector<Parameter>& refined, EsdScaling scaling) {
    Eigen::VectorXd residuals;
    const auto jacobian = weightedJacobian(start, points, refined, residuals);
    if (!jacobian || refined.size() >= points.size()) {
        return std::nullopt;
    }
    const double chi2PerDof =
        residuals.squaredNorm() / static_cast<double>(points.size() - refined.size());
    const Eigen::MatrixXd covariance =
        inverseNormalMatrix(*jacobian) * (scaling == EsdScaling::Scaled ? chi2PerDof : 1.0);
    for (std::size_t k = 0; k < refined.size(); ++k) {
        const double value = parameterValue(start, refined[k]);
        const double esd =
            std::sqrt(covariance(static_cast<Eigen::Index>(k), static_cast<Eigen::Index>(k)));
        if (isTemperatureScale(refined[k]) && !(esd < value)) {
            // A singular covariance gives no number: said in words, not "nan K".
            return std::pair{refined[k],
                             "at " + roundedText(value, 4) + " K " +
                                 (std::isfinite(esd) ? "its esd is " + roundedText(esd, 4) + " K"
                                                     : std::string("the data give it no esd"))};
        }
    }
    return std::nullopt;
}

// The statistics at a minimum: chi^2, covariance, esd's and the points; the fit fails where the
// minimum describes no solid or the data do not resolve a parameter.
void fillStatistics(const PvData& data, const std::vector<PvtPoint>& points,
                    const PvtFitOptions& options, PvtFitResult& result) {
    const EosParameters& p = result.model.isotherm.parameters;
    for (const Parameter parameter : {Parameter::V0, Parameter::K0}) {
        const double value = parameterValue(p, parameter);
        if (!(value > 0.0)) {
            failed(result, data, FitStatus::NotPhysical,
                   "the fit gives " + std::string(parameterLabel(parameter)) + " = " +
                       roundedText(value, 6) + ", not above 0: no solid has that minimum",
                   FitRemedy::CheckData);
            return;
        }
    }
    if (const auto problem = thermalModelProblem(result.model)) {
        failed(result, data, FitStatus::NotPhysical,
               "the fit's minimum describes no solid: " + problem->message, FitRemedy::CheckData);
        return;
    }
    Eigen::VectorXd residuals;
    const auto found = weightedJacobian(result.model, points, result.refinedParameters, residuals);
    if (!found) {
        failed(result, data, FitStatus::NotConverged,
               "the fit did not converge (a residual is not a number at the solution)",
               FitRemedy::OtherStart);
        return;
    }
    const Eigen::MatrixXd& jacobian = *found;
    // A singular value below 1e-7 of the largest leaves esd's without a digit worth printing.
    if (const auto parameter = unresolvedParameterOf(jacobian, result.refinedParameters, 1e-7)) {
        unresolved(result, data, *parameter, "singular covariance");
        return;
    }
    fillStatisticsOfMinimum(result, residuals, inverseNormalMatrix(jacobian), options.esdScaling);
    for (const Parameter parameter : result.refinedParameters) {
        const double esd = result.esd[indexOf(parameter)];
        const double value = parameterValue(result.model, parameter);
        if (isTemperatureScale(parameter) && !(esd < value)) {
            unresolved(result, data, parameter,
                       "it comes out as " + roundedText(value, 4) + " K with an esd of " +
                           roundedText(esd, 4) + " K");
            return;
        }
        if (isThermalParameter(parameter) && !(esd < std::abs(value))) {
            result.warnings.push_back(std::string(parameterLabel(parameter)) + " = " +
                                      roundedText(value, 4) + " is not resolved from 0 (esd " +
                                      roundedText(esd, 4) + ")");
        }
    }
    if (result.refined[indexOf(Parameter::Kp0)]) {
        addUnusualKp0Warning(p.Kp0, result.warnings);
    }
    // What the data say about themselves (a gauge's warnings) goes with the fit's result.
    result.warnings.insert(result.warnings.end(), data.warnings.begin(), data.warnings.end());
    result.status = FitStatus::Converged;
    fillPointResults(result, data, true);
    findLargestResidual(result, data);
}

} // namespace

ThermalEosModel automaticPvtStart(const PvData& data, const PvtFitOptions& options) {
    const double Tref = referenceTemperatureOf(data, options);
    FitOptions isothermal;
    isothermal.eosType = options.eosType;
    isothermal.eosOrder = options.eosOrder;
    isothermal.weighting = options.weighting;
    isothermal.esdScaling = options.esdScaling;
    for (std::size_t k = 0; k < fitParameterCount; ++k) {
        isothermal.parameters[k] = options.parameters[indexOf(allFitParameters[k])];
    }
    // The isotherm of the points nearest to Tref (one temperature to a few kelvin of
    // thermometry) with at least three points, carried to Tref by a typical expansion and dK/dT;
    // all points as one isotherm when no temperature has three. The fit's first stage then
    // refines it under typical thermal parameters.
    const std::vector<const PvPoint*> used = usedPvtPoints(data);
    std::vector<const PvPoint*> nearest;
    double Tstart = Tref;
    for (const PvPoint* candidate : used) {
        std::vector<const PvPoint*> group;
        for (const PvPoint* point : used) {
            if (std::abs(point->T - candidate->T) <= std::max(1.0, 0.02 * candidate->T)) {
                group.push_back(point);
            }
        }
        if (group.size() >= 3 &&
            (nearest.empty() || std::abs(candidate->T - Tref) < std::abs(Tstart - Tref))) {
            nearest = std::move(group);
            Tstart = candidate->T;
        }
    }
    const PvData subset = subsetOf(data, nearest.empty() ? used : nearest);
    isothermal.temperature = Tstart;
    const FitResult fit = fitEquationOfState(subset, isothermal);
    EosModel isotherm = fit.converged() && fit.model.parameters.Kp0 >= lowestUsualKp0 &&
                                fit.model.parameters.Kp0 <= highestUsualKp0
                            ? fit.model
                            : automaticStartModel(subset, isothermal);
    isotherm.parameters.V0 *= std::exp(-typicalExpansivity * (Tstart - Tref));
    isotherm.parameters.K0 *= std::exp(typicalExpansivity * typicalKp0 * (Tstart - Tref));
    ThermalEosModel start{isotherm, ThermalModel{options.thermalKind}, options.units};
    start.isotherm.parameters.Tref = Tref;
    withPvtChoices(start, options);
    return start;
}

PvtFitResult fitPvtEquationOfState(const PvData& data, const PvtFitOptions& options) {
    PvtFitResult result;
    result.esdScaling = options.esdScaling;
    result.model = {EosModel{defaultEosParameters, options.eosType, options.eosOrder},
                    ThermalModel{options.thermalKind}, options.units};
    if (!eosHasOrder(options.eosType, options.eosOrder)) {
        return failed(result, data, FitStatus::BadInput,
                      std::string(eosFormOf(options.eosType).name) + " has no order " +
                          std::to_string(options.eosOrder));
    }
    if (const auto problem = pvtOptionsProblem(options)) {
        return failed(result, data, FitStatus::BadInput,
                      std::string(problem->parameter) + ": " + problem->message);
    }
    std::optional<std::vector<PvtPoint>> points = fitPointsOf(data, options, result);
    if (!points) {
        return result;
    }
    ThermalEosModel start = automaticPvtStart(data, options);
    std::vector<Parameter> isothermRefined;
    for (const Parameter parameter :
         pvtFitParameters(options.eosType, options.eosOrder, options.thermalKind)) {
        const ParameterChoice& choice = options.parameters[indexOf(parameter)];
        if (!choice.refine && !choice.value && !isThermalParameter(parameter)) {
            // Held without a value: the isotherm's default, as in the isothermal fit.
            setParameterValue(start, parameter, parameterDefault(parameter));
        }
        if (choice.refine) {
            result.refinedParameters.push_back(parameter);
            result.refined[indexOf(parameter)] = true;
            if (isothermalFitRefines(parameter)) {
                isothermRefined.push_back(parameter);
            }
        }
    }
    applyImpliedParameters(start.isotherm);
    result.model = start;
    if (const auto problem = thermalModelProblem(start)) {
        return failed(result, data, FitStatus::BadInput,
                      std::string(problem->parameter) + ": " + problem->message);
    }
    const std::size_t refinedCount = result.refinedParameters.size();
    result.n = points->size();
    if (refinedCount == 0) {
        return failed(result, data, FitStatus::BadInput, "no parameter is refined");
    }
    if (points->size() < refinedCount + 1) {
        return failed(result, data, FitStatus::BadInput,
                      std::to_string(points->size()) + " points are used, but refining " +
                          std::to_string(refinedCount) + " parameters needs at least " +
                          std::to_string(refinedCount + 1));
    }
    if (!(start.isotherm.parameters.V0 > 0.0) || !(start.isotherm.parameters.K0 > 0.0)) {
        return failed(result, data, FitStatus::BadInput, "V0 and K0 must start above 0",
                      FitRemedy::OtherStart);
    }

    // First the isotherm under typical thermal parameters, which carries a start from data far
    // from Tref to it; then everything.
    std::string reason;
    if (!isothermRefined.empty() && isothermRefined.size() < refinedCount) {
        if (const auto first =
                minimise(*points, start, isothermRefined, options.maxIterations, reason)) {
            start = first->model;
            result.iterations = first->iterations;
        }
    }
    weighAt(start, *points);
    if (const auto scale =
            unresolvedScaleAt(start, *points, result.refinedParameters, options.esdScaling)) {
        return unresolved(result, data, scale->first, scale->second);
    }
    const auto minimum =
        minimise(*points, start, result.refinedParameters, options.maxIterations, reason);
    if (!minimum) {
        return failed(result, data, FitStatus::NotConverged, reason, FitRemedy::OtherStart);
    }
    result.model = minimum->model;
    result.iterations += minimum->iterations;
    fillStatistics(data, *points, options, result);
    return result;
}

std::vector<ThermalModelFit> compareThermalModels(const PvData& data, const PvtFitOptions& options,
                                                  const std::vector<ThermalKind>& kinds) {
    std::vector<ThermalModelFit> fits;
    for (const ThermalKind kind : kinds) {
        PvtFitOptions withKind = options;
        withKind.thermalKind = kind;
        ThermalModelFit line{kind, fitPvtEquationOfState(data, withKind), std::nullopt, notANumber};
        for (std::size_t i = 0; i < fits.size(); ++i) {
            const ThermalModelFit& other = fits[i];
            if (thermalKindNests(other.kind, kind) || thermalKindNests(kind, other.kind)) {
                line.nestedIn = i;
                if (other.fit.converged() && line.fit.converged()) {
                    const bool larger = thermalKindNests(other.kind, kind);
                    const PvtFitResult& small = larger ? other.fit : line.fit;
                    const PvtFitResult& large = larger ? line.fit : other.fit;
                    line.fTestProbability =
                        fTestProbability(small.chi2, small.dof, large.chi2, large.dof);
                }
            }
        }
        fits.push_back(std::move(line));
    }
    return fits;
}

} // namespace isoberg

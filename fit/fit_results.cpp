#include "fit/axes_fit.h"
#include "fit/energy_fit.h"
#include "fit/eos_fit.h"
#include "fit/pvt_fit.h"
#include "model/number_text.h"

#include "engine/eos_catalogue.h"
#include "engine/pressure_volume.h"
#include "engine/strain.h"

#include <Eigen/Cholesky>
#include <boost/math/differentiation/finite_difference.hpp>
#include <boost/math/distributions/fisher_f.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

// What the results of the fits tell once they are made: the covariance rows, confidence
// ellipses, strain points and F-tests of the fits, the curves of an energy fit and the names of
// the fits of every axis. None of it runs the solver, so a program that only draws and reports
// fits links no solver.
namespace isoberg {

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

using units::electronVoltPerGigapascalCubicAngstrom;

// A refined parameter's row and column in a fit's covariance: its place among the refined.
std::optional<std::size_t> refinedIndexOf(const std::vector<Parameter>& refined,
                                          Parameter parameter) {
    const auto at = std::find(refined.begin(), refined.end(), parameter);
    if (at == refined.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(at - refined.begin());
}

} // namespace

std::optional<std::size_t> FitResult::covarianceIndex(FitParameter parameter) const {
    return refinedIndexOf(refinedParameters, parameter);
}

std::optional<std::size_t> PvtFitResult::covarianceIndex(Parameter parameter) const {
    return refinedIndexOf(refinedParameters, parameter);
}

const std::string& AxesFit::nameOf(std::size_t i) const {
    static const std::string volume = "V";
    return data[i].axis.empty() ? volume : data[i].axis;
}

const std::string& AxesFit::messageOf(std::size_t i) const {
    return pvtFits.empty() ? fits[i].message : pvtFits[i].message;
}

const std::vector<std::string>& AxesFit::warningsOf(std::size_t i) const {
    return pvtFits.empty() ? fits[i].warnings : pvtFits[i].warnings;
}

StrainPoint strainPointOf(const EosModel& model, double P, double sigP, double V, double sigV) {
    StrainPoint s{notANumber, notANumber, notANumber, notANumber};
    if (!eosFormOf(model.eosType).hasStrainForm) {
        return s;
    }
    const double V0 = model.parameters.V0;
    // F of a measured pressure at the strain of its volume, by the definitions of F: the
    // Eulerian P/(3f(1+2f)^(5/2)), the natural P/(3f V0/V), and Vinet's ln(P X^2/(3(1-X))).
    const auto normalised = [&](double pressure, double volume) {
        const double f = strainFromVolume(model, volume);
        switch (model.eosType) {
        case EosType::BirchMurnaghan:
            return pressure / (3.0 * f * std::pow(1.0 + 2.0 * f, 2.5));
        case EosType::NaturalStrain:
            return pressure / (3.0 * f * V0 / volume);
        case EosType::Vinet:
            return std::log(pressure * f * f / (3.0 * (1.0 - f)));
        default:
            return notANumber;
        }
    };
    s.f = strainFromVolume(model, V);
    // A zero pressure has no normalised pressure: it is 0/0 at zero strain.
    s.F = P == 0.0 ? notANumber : normalised(P, V);
    if (!std::isfinite(s.F) || s.f == (model.eosType == EosType::Vinet ? 1.0 : 0.0)) {
        s.F = s.sigF = notANumber;
        if (std::isfinite(s.f)) {
            const auto strainAt = [&](double volume) { return strainFromVolume(model, volume); };
            s.sigf =
                std::abs(boost::math::differentiation::finite_difference_derivative(strainAt, V)) *
                sigV;
        }
        return s;
    }
    using boost::math::differentiation::finite_difference_derivative;
    const double dfdV =
        finite_difference_derivative([&](double v) { return strainFromVolume(model, v); }, V);
    const double dFdV = finite_difference_derivative([&](double v) { return normalised(P, v); }, V);
    const double dFdP = finite_difference_derivative([&](double p) { return normalised(p, V); }, P);
    s.sigf = std::abs(dfdV) * sigV;
    // Not std::hypot, whose last bit differs between glibc and the web pages' musl.
    const double byP = dFdP * sigP;
    const double byV = dFdV * sigV;
    s.sigF = std::sqrt(byP * byP + byV * byV);
    return s;
}

void addUnusualKp0Warning(double Kp0, std::vector<std::string>& warnings) {
    if (!(Kp0 >= lowestUsualKp0 && Kp0 <= highestUsualKp0)) {
        warnings.push_back("K'0 = " + roundedText(Kp0, 4) + " lies outside " +
                           roundedText(lowestUsualKp0, 2) + " to " +
                           roundedText(highestUsualKp0, 2) + ", where K'0 of real solids lies");
    }
}

double fTestProbability(double chi2Smaller, std::size_t dofSmaller, double chi2Larger,
                        std::size_t dofLarger) {
    if (dofLarger == 0 || dofSmaller <= dofLarger || !(chi2Larger > 0.0)) {
        return notANumber;
    }
    const auto added = static_cast<double>(dofSmaller - dofLarger);
    const auto remaining = static_cast<double>(dofLarger);
    const double ratio =
        std::max(0.0, (chi2Smaller - chi2Larger) / added) / (chi2Larger / remaining);
    const boost::math::fisher_f_distribution<double> distribution(added, remaining);
    return boost::math::cdf(boost::math::complement(distribution, ratio));
}

std::vector<std::array<double, 2>> confidenceEllipse(const FitResult& fit, FitParameter x,
                                                     FitParameter y, double deltaChi2, int count) {
    const auto ix = fit.covarianceIndex(x);
    const auto iy = fit.covarianceIndex(y);
    std::vector<std::array<double, 2>> points;
    if (!fit.converged() || !ix || !iy || count < 3) {
        return points;
    }
    const auto a = static_cast<Eigen::Index>(*ix);
    const auto b = static_cast<Eigen::Index>(*iy);
    Eigen::Matrix2d block;
    block << fit.covariance(a, a), fit.covariance(a, b), fit.covariance(b, a), fit.covariance(b, b);
    // delta^T C^-1 delta = Δχ² is the image of the circle of radius sqrt(Δχ²) under L, C = L L^T.
    const Eigen::LLT<Eigen::Matrix2d> cholesky(block);
    if (cholesky.info() != Eigen::Success) {
        return points;
    }
    const Eigen::Matrix2d L = cholesky.matrixL();
    const double radius = std::sqrt(deltaChi2);
    const double cx = parameterValue(fit.model, x);
    const double cy = parameterValue(fit.model, y);
    for (int i = 0; i < count; ++i) {
        const double angle = 2.0 * std::numbers::pi * i / (count - 1);
        const Eigen::Vector2d d = radius * (L * Eigen::Vector2d(std::cos(angle), std::sin(angle)));
        points.push_back({cx + d(0), cy + d(1)});
    }
    return points;
}

double EnergyFitResult::value(EnergyParameter parameter) const {
    return parameter == EnergyParameter::E0 ? E0 : parameterValue(model, parameterOf(parameter));
}

double fittedEnergyAt(const EnergyFitResult& fit, const EnergyFitOptions& options, double V) {
    // The engine's E - E0 is in GPa times the volume unit of V0.
    return fit.E0 + energyAtVolume(fit.model, 0.0, V) * cubicAngstromsPer(options.volumeUnit) *
                        electronVoltPerGigapascalCubicAngstrom /
                        electronVoltsPer(options.energyUnit);
}

double fittedPressureAt(const EnergyFitResult& fit, double V) {
    return exactPressureAtVolume(fit.model, V).P;
}

} // namespace isoberg

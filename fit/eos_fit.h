#pragma once

#include "engine/eos_model.h"
#include "fit/pv_data.h"
#include "model/model_file.h"
#include "model/parameters.h"

#include <Eigen/Core>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A least-squares fit of an isothermal equation of state to measured pressure-volume points.
// The fit is a pure function of the data and the choices, cheap enough (about a millisecond
// for twenty points) to run again after every change in a window.
namespace isoberg {

// The parameters a fit can refine are the refinable rows of the parameter table, in the order
// of every array below.
using FitParameter = Parameter;
inline constexpr std::size_t fitParameterCount = refinableCount;
inline constexpr std::array<FitParameter, fitParameterCount> allFitParameters = refinableParameters;

// K'0 of real solids lies in this range (metals and oxides about 4 to 6, soft molecular solids
// up to about 9); a fit outside it stands, with a warning.
inline constexpr double lowestUsualKp0 = 2.0;
inline constexpr double highestUsualKp0 = 10.0;

/// Adds to `warnings` that a fitted K'0 lies outside that range, when it does (or is not a
/// number).
void addUnusualKp0Warning(double Kp0, std::vector<std::string>& warnings);

// How the points weigh.
enum class Weighting {
    // Each point by its own sigmas: with sigP and sigV its distance to the curve in units of
    // both (orthogonal distance in the metric of the errors); with sigV only the volume
    // residual (V(Pobs) - Vobs)/sigV; with sigP only (P(Vobs) - Pobs)/sigP. A data set without
    // any sigma is fitted unweighted.
    Sigma,
    // Pressure residuals P(Vobs) - Pobs, unweighted.
    None,
};

// One parameter's choice: refined from a start value, or held at a value. A refined
// parameter without a start value starts from the automatic estimate; a held one without a
// value is held at the default of the engine. Parameters the order implies are neither.
struct ParameterChoice {
    bool refine = true;
    std::optional<double> value;
};

// Everything a fit needs besides the data.
struct FitOptions {
    EosType eosType = EosType::BirchMurnaghan;
    EosOrder eosOrder = 3;
    std::array<ParameterChoice, fitParameterCount> parameters{};
    Weighting weighting = Weighting::Sigma;
    EsdScaling esdScaling = EsdScaling::Scaled;
    // The temperature the model describes (its Tref); the data's own when they carry one.
    double temperature = 298.0;
    int maxIterations = 200;
};

// How a fit ended.
enum class FitStatus {
    Converged,
    BadInput,     // the data or choices cannot be fitted (too few points, an exact point...)
    NotConverged, // the minimiser stopped without meeting its tolerances
    Unresolved,   // the data do not resolve a parameter: the covariance is singular
    NotPhysical,  // the minimum lies where no solid is: V0 or K0 not above 0
};

// What the user can do about a failed fit; each front end says it in its own terms.
enum class FitRemedy {
    None,
    OtherStart,         // start from other values
    HoldParameter,      // hold unresolvedParameter at a value, or refine fewer parameters
    SigmasOrUnweighted, // give the exact point sigmas, leave it out, or fit unweighted
    CheckData,          // the data do not describe a compression
};

// The fit at one point. Calculated values are NaN when there is no converged fit; f, F and
// their sigmas are NaN where the form has no strain form or f is 0.
struct PointResult {
    std::size_t index = 0; // into PvData::points
    bool used = true;
    double P = 0.0;
    double sigP = 0.0;
    double V = 0.0;
    double sigV = 0.0;
    double Pcalc = 0.0;            // P(Vobs) of the fitted model
    double dP = 0.0;               // P(Vobs) - Pobs
    double weightedResidual = 0.0; // observed minus calculated in units of its sigma(s)
    double f = 0.0;                // strain at Vobs, with the fitted V0
    double F = 0.0;                // normalised pressure of Pobs at f
    double sigf = 0.0;             // by first-order propagation of sigV
    double sigF = 0.0;             // by first-order propagation of sigP and sigV
};

// Everything a fit found.
struct FitResult {
    FitStatus status = FitStatus::BadInput;
    std::string message; // why it failed, one line naming parameters, not any program's controls
    FitRemedy remedy = FitRemedy::None;
    std::optional<FitParameter> unresolvedParameter;
    std::vector<std::string> warnings; // about a converged fit, e.g. an unusual K'0

    EosModel model; // the fitted model, implied parameters applied
    std::array<bool, fitParameterCount> refined{};
    std::array<bool, fitParameterCount> implied{};
    std::array<double, fitParameterCount> esd{}; // 0 for parameters not refined
    EsdScaling esdScaling = EsdScaling::Scaled;
    Weighting weighting = Weighting::Sigma; // as applied (Sigma falls back to None without sigmas)

    // The covariance (scaled as esdScaling says) and correlation of the refined parameters,
    // in the order of refinedParameters.
    std::vector<FitParameter> refinedParameters;
    Eigen::MatrixXd covariance;
    Eigen::MatrixXd correlation;
    Eigen::MatrixXd unscaledCovariance;

    std::size_t n = 0;   // points used
    std::size_t dof = 0; // n minus refined parameters
    double chi2 = 0.0;
    double chi2PerDof = 0.0;
    double largestResidual = 0.0;       // largest |weighted residual|
    std::size_t largestResidualRow = 0; // its data row number
    int iterations = 0;

    std::vector<PointResult> points; // every point of the data, used or not

    bool converged() const { return status == FitStatus::Converged; }
    /// The index of a refined parameter in the covariance, or nothing.
    std::optional<std::size_t> covarianceIndex(FitParameter parameter) const;
};

/// Fits the model of `options` to the used points of `data`. Never throws for bad data: the
/// status and message say what went wrong, and a failed fit carries no parameters as result.
FitResult fitEquationOfState(const PvData& data, const FitOptions& options);

/// The automatic start: V0 from the lowest-pressure points, K0 and K'0 from a straight line
/// through F against f (or through the pressures for forms without strain).
EosModel automaticStartModel(const PvData& data, const FitOptions& options);

// One line of an order comparison.
struct OrderFit {
    EosOrder order = 0;
    FitResult fit;
    // The probability (F-test) that the parameter this order adds over the previous line is
    // not needed: small values say it is. NaN on the first line or when either fit failed.
    double fTestProbability = 0.0;
};

/// The fits at every order the form offers, lowest first, with the F-test between neighbours.
std::vector<OrderFit> compareOrders(const PvData& data, const FitOptions& options);

/// The probability that an F-distributed ratio of the chi^2 drop per added parameter to the
/// larger model's chi^2/dof exceeds the one observed (the extra parameters change nothing).
double fTestProbability(double chi2Smaller, std::size_t dofSmaller, double chi2Larger,
                        std::size_t dofLarger);

/// The Delta chi^2 = `deltaChi2` confidence ellipse of two refined parameters from the
/// reported covariance, as `count` points (x, y) around the fitted values; empty when either
/// is not refined.
std::vector<std::array<double, 2>> confidenceEllipse(const FitResult& fit, FitParameter x,
                                                     FitParameter y, double deltaChi2,
                                                     int count = 181);

// The strain point of a measurement: f at Vobs and F of Pobs at f, with sigmas.
struct StrainPoint {
    double f = 0.0;
    double F = 0.0;
    double sigf = 0.0;
    double sigF = 0.0;
};
/// f and F of one measurement for a model (its V0 sets f), sigmas by first-order propagation;
/// NaN where the form has no strain form or f is 0.
StrainPoint strainPointOf(const EosModel& model, double P, double sigP, double V, double sigV);

} // namespace isoberg

#pragma once

#include "model/model_file.h"
#include "model/problem.h"

#include "engine/thermal_model.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Published volume scales of pressure: a gauge material's equation of state over temperature,
// from which the volume measured by diffraction gives the pressure. Each scale is a file in
// model/scales/, named <material>-<first author><year>: the model file of the gauge under the
// key "model", beside its citation, DOI, the temperatures it was fitted over, where its numbers
// were confirmed ("checked") and how the paper's form maps onto the model ("source"). The
// paper's standard uncertainties of its parameters go under "sigmas" (a key each, as the model
// file names it), taken as independent since none of these papers publishes a covariance; a
// "covariance" in the model is taken where one is published. A model without a thermal model is
// an isotherm that holds only within its temperature range. The files are built into the
// library, so that every program and the Python module read the same scales.
namespace isoberg {

struct PressureScale {
    std::string name;     // "au-fei2007"
    std::string material; // "Au"
    std::string citation;
    std::string doi;
    std::string checked;
    std::string source;
    ModelFile file;
    ThermalEosModel model;
    double lowestTemperature = 0.0;
    double highestTemperature = 0.0;
    // An isotherm: no pressure at a temperature outside the range.
    bool isothermal = false;
};

/// Reads a scale file. The problem names the key.
Result<PressureScale> readPressureScaleText(std::string_view text);

/// The built-in scales, in the order of their names. A built-in file that does not read is a
/// fault of the build: std::logic_error.
const std::vector<PressureScale>& pressureScales();

/// The built-in scale of a name, without regard to case; nullptr for none.
const PressureScale* pressureScaleNamed(std::string_view name);

/// The edits (insertions, deletions, substitutions) from a to b, by which names near a
/// mistyped one are offered.
std::size_t nameEditDistance(std::string_view a, std::string_view b);

/// The names of the built-in scales nearest to a name that is none of them (by edit distance,
/// the closest few), for a message.
std::vector<std::string> nearestScaleNames(std::string_view name);

/// The built-in scale of a name, or the problem: "unknown scale "au-fie2007" (nearest:
/// au-fei2007)", or with every name when none is near.
Result<const PressureScale*> findPressureScale(std::string_view name);

// A pressure from a scale with its esd, split into the parts of its sources; each part is a
// standard deviation, and the whole is their root sum of squares (the sources are independent).
struct ScalePressure {
    double P = 0.0;
    double sigma = 0.0;
    double sigmaVolume = 0.0;      // |dP/dV| sigma_V = K_T / V sigma_V
    double sigmaTemperature = 0.0; // (dP/dT)_V sigma_T = alpha K_T sigma_T
    double sigmaScale = 0.0;       // from the covariance of the scale's parameters
    double KT = 0.0;
    double alpha = 0.0;
    bool outsideTemperatures = false;
};

/// P(V, T) of the scale with its esd from sigma_V, sigma_T and the scale's own covariance.
ScalePressure scalePressure(const PressureScale& scale, double V, double sigmaV, double T,
                            double sigmaT);

/// Whether T lies outside the temperatures the scale was fitted over.
bool outsideScaleTemperatures(const PressureScale& scale, double T);

/// Why the scale gives no pressure at T: an isothermal scale outside its temperatures ("ni-
/// dewaele2008 is an isotherm of 295 to 305 K, not for 1500 K"). A scale over temperature
/// gives one anywhere, outside its range as an extrapolation.
std::optional<std::string> scaleTemperatureProblem(const PressureScale& scale, double T);

/// The scale's equations as a line: "Vinet, Mie-Grueneisen-Debye with theta = theta0
/// (V/V0)^-gamma, Tref 300 K".
std::string scaleLawText(const PressureScale& scale);

} // namespace isoberg

#include "fit/gauge_pressure.h"

#include "model/number_text.h"

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace isoberg {

namespace {

// An optical name closer than this many edits is offered for a mistyped one, as volume scales
// are by nearestScaleNames.
constexpr std::size_t opticalSuggestionDistance = 4;

double rootSumOfSquares(double a, double b) {
    return std::sqrt(a * a + b * b);
}

Result<GaugePointPressure> volumePressure(const PressureScale& scale, GaugeVolume cell,
                                          std::optional<double> T, double sigmaT) {
    // A point without a temperature is at the temperature its fit is at; the scale's reference.
    const double at = T.value_or(scale.model.isotherm.parameters.Tref);
    if (auto problem = scaleTemperatureProblem(scale, at)) {
        return Problem{{}, std::move(*problem)};
    }
    const ScalePressure pressure = scalePressure(scale, cell.V, cell.sigma, at, T ? sigmaT : 0.0);
    if (!std::isfinite(pressure.P)) {
        return Problem{
            {}, "the gauge volume " + shortestText(cell.V) + " has no pressure on " + scale.name};
    }
    GaugePointPressure point;
    point.P = pressure.P;
    point.sigmaReading = pressure.sigmaVolume;
    point.sigmaTemperature = pressure.sigmaTemperature;
    point.sigmaScale = pressure.sigmaScale;
    point.sigma = rootSumOfSquares(point.sigmaReading, point.sigmaTemperature);
    point.outsideTemperatures = T && pressure.outsideTemperatures;
    return point;
}

Result<GaugePointPressure> opticalPointPressure(const OpticalScale& scale, double line,
                                                double sigma, std::optional<double> T,
                                                double sigmaT) {
    OpticalReading reading;
    reading.line = line;
    reading.sigma = sigma;
    reading.line0 = scale.line0;
    if (scale.sensor == OpticalSensor::Ruby) {
        reading.T = T;
        reading.sigmaT = T ? sigmaT : 0.0;
    }
    if (readingBelowAmbient(scale, reading)) {
        const std::string unit(opticalSensor(scale.sensor).unit);
        return Problem{{},
                       "the line " + shortestText(line) + " " + unit + " lies below the ambient " +
                           "line " + shortestText(ambientLine(scale, reading)) + " " + unit +
                           " of " + std::string(scale.name)};
    }
    const OpticalPressure pressure = opticalPressure(scale, reading);
    GaugePointPressure point;
    point.P = pressure.P;
    point.sigmaReading = pressure.sigmaLine;
    point.sigmaTemperature = pressure.sigmaTemperature;
    point.sigmaScale = rootSumOfSquares(pressure.sigmaScale, pressure.sigmaLine0);
    point.sigma = rootSumOfSquares(point.sigmaReading, point.sigmaTemperature);
    return point;
}

} // namespace

std::string PressureGauge::name() const {
    return volumeScale != nullptr ? volumeScale->name : std::string(opticalScale->name);
}

GaugeKind opticalGaugeKind(const OpticalScale& scale) {
    return scale.sensor == OpticalSensor::Diamond ? GaugeKind::Wavenumber : GaugeKind::Wavelength;
}

bool PressureGauge::reads(GaugeKind kind) const {
    if (volumeScale != nullptr) {
        return kind == GaugeKind::Volume || kind == GaugeKind::LatticeParameter;
    }
    return kind == opticalGaugeKind(*opticalScale);
}

std::vector<std::string> pressureGaugeNames() {
    std::vector<std::string> names;
    for (const PressureScale& scale : pressureScales()) {
        names.push_back(scale.name);
    }
    for (const OpticalScale& scale : opticalScaleTable) {
        names.emplace_back(scale.name);
    }
    return names;
}

Result<PressureGauge> findPressureGauge(std::string_view name) {
    if (const PressureScale* scale = pressureScaleNamed(name)) {
        return PressureGauge{scale, nullptr};
    }
    if (const OpticalScale* scale = opticalScaleNamed(name)) {
        return PressureGauge{nullptr, scale};
    }
    std::vector<std::string> names = nearestScaleNames(name);
    for (const OpticalScale& scale : opticalScaleTable) {
        if (nameEditDistance(name, scale.name) < opticalSuggestionDistance) {
            names.emplace_back(scale.name);
        }
    }
    std::string which = "nearest: ";
    if (names.empty()) {
        which = "the scales: ";
        names = pressureGaugeNames();
    }
    return Problem{{},
                   "unknown pressure scale " + quotedText(name) + " (" + which +
                       alternativesText(names) + ")"};
}

std::vector<std::string> gaugeWarnings(const PressureGauge& gauge, std::string_view sigmaColumn,
                                       bool hasSigma, const std::vector<std::size_t>& rowsOutside) {
    std::vector<std::string> warnings;
    if (!hasSigma) {
        warnings.push_back("the gauge has no sigma column (" + std::string(sigmaColumn) +
                           "): each sigP comes from sigT alone, so chi^2 comes out inflated");
    }
    if (!rowsOutside.empty() && gauge.volumeScale != nullptr) {
        // The first few rows name the points; the count says how many there are.
        constexpr std::size_t named = 5;
        std::string rows;
        for (std::size_t i = 0; i < rowsOutside.size() && i < named; ++i) {
            rows += (i == 0 ? "" : ", ") + std::to_string(rowsOutside[i]);
        }
        if (rowsOutside.size() > named) {
            rows += ", ...";
        }
        const PressureScale& scale = *gauge.volumeScale;
        warnings.push_back(std::to_string(rowsOutside.size()) +
                           (rowsOutside.size() == 1 ? " point (row " : " points (rows ") + rows +
                           ") lie outside " + shortestText(scale.lowestTemperature) + "-" +
                           shortestText(scale.highestTemperature) + " K, the temperatures " +
                           scale.name + " was fitted over: their pressures are extrapolations");
    }
    return warnings;
}

GaugeVolume cubicCellVolume(double a, double sigmaA) {
    return {a * a * a, 3.0 * a * a * sigmaA};
}

Result<GaugePointPressure> gaugePointPressure(const PressureGauge& gauge,
                                              const GaugeReading& reading, std::optional<double> T,
                                              double sigmaT) {
    if (!(reading.value > 0.0) || !std::isfinite(reading.value)) {
        return Problem{{}, "the gauge reading " + shortestText(reading.value) + " is not above 0"};
    }
    if (!(reading.sigma >= 0.0) || !std::isfinite(reading.sigma)) {
        return Problem{{}, "the gauge's sigma " + shortestText(reading.sigma) + " is not a sigma"};
    }
    if (!gauge.reads(reading.kind)) {
        return Problem{{}, "the scale " + gauge.name() + " does not read this kind of reading"};
    }
    switch (reading.kind) {
    case GaugeKind::Volume:
        return volumePressure(*gauge.volumeScale, {reading.value, reading.sigma}, T, sigmaT);
    case GaugeKind::LatticeParameter:
        return volumePressure(*gauge.volumeScale, cubicCellVolume(reading.value, reading.sigma), T,
                              sigmaT);
    case GaugeKind::Wavelength:
    case GaugeKind::Wavenumber:
        return opticalPointPressure(*gauge.opticalScale, reading.value, reading.sigma, T, sigmaT);
    }
    return Problem{{}, "unknown gauge reading"};
}

} // namespace isoberg

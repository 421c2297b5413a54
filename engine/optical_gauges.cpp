#include "engine/optical_gauges.h"

#include "engine/names.h"

#include <algorithm>
#include <cmath>

namespace isoberg {

namespace {

static_assert(
    [] {
        for (std::size_t i = 0; i < opticalScaleTable.size(); ++i) {
            if (static_cast<std::size_t>(opticalScaleTable[i].id) != i) {
                return false;
            }
        }
        return true;
    }(),
    "the optical scales are listed in the order of their identifiers");

static_assert(
    [] {
        for (std::size_t i = 0; i < opticalSensorTable.size(); ++i) {
            if (static_cast<std::size_t>(opticalSensorTable[i].sensor) != i ||
                opticalScaleTable[static_cast<std::size_t>(opticalSensorTable[i].defaultScale)]
                        .sensor != opticalSensorTable[i].sensor) {
                return false;
            }
        }
        return true;
    }(),
    "the sensors are listed in the order of their identifiers, each with a scale of its own");

} // namespace

const OpticalScale* opticalScaleNamed(std::string_view name) {
    for (const OpticalScale& scale : opticalScaleTable) {
        if (sameNameIgnoringCase(name, scale.name)) {
            return &scale;
        }
    }
    return nullptr;
}

const OpticalScale& opticalScale(OpticalScaleId id) {
    return opticalScaleTable[static_cast<std::size_t>(id)];
}

const OpticalSensorInfo& opticalSensor(OpticalSensor sensor) {
    return opticalSensorTable[static_cast<std::size_t>(sensor)];
}

GaugePressure opticalGaugePressure(const OpticalScale& scale, double line, double line0) {
    const auto& c = scale.constants;
    GaugePressure result;
    switch (scale.law) {
    case OpticalLaw::PowerLaw: {
        const double A = c[0];
        const double B = c[1];
        const double ratio = line / line0;
        const double power = std::pow(ratio, B);
        result.P = (A / B) * (power - 1.0);
        // d(ratio^B)/dlambda = B ratio^B / lambda; d/dlambda0 = -B ratio^B / lambda0.
        result.dPdLine = A * power / line;
        result.dPdLine0 = -A * power / line0;
        result.dPdConstants = {(power - 1.0) / B,
                               (A / B) * (power * std::log(ratio) - (power - 1.0) / B), 0.0};
        break;
    }
    case OpticalLaw::Quadratic: {
        const double A = c[0];
        const double m = c[1];
        const double x = (line - line0) / line0;
        result.P = A * x * (1.0 + m * x);
        const double dPdx = A * (1.0 + 2.0 * m * x);
        // x = lambda / lambda0 - 1: dx/dlambda = 1/lambda0, dx/dlambda0 = -lambda/lambda0^2.
        result.dPdLine = dPdx / line0;
        result.dPdLine0 = -dPdx * (line / line0) / line0;
        result.dPdConstants = {x * (1.0 + m * x), A * x * x, 0.0};
        break;
    }
    case OpticalLaw::Modulus: {
        const double K0 = c[0];
        const double Kp0 = c[1];
        const double x = (line - line0) / line0;
        const double bracket = 1.0 + 0.5 * (Kp0 - 1.0) * x;
        result.P = K0 * x * bracket;
        const double dPdx = K0 * (1.0 + (Kp0 - 1.0) * x);
        result.dPdLine = dPdx / line0;
        result.dPdLine0 = -dPdx * (line / line0) / line0;
        result.dPdConstants = {x * bracket, 0.5 * K0 * x * x, 0.0};
        break;
    }
    case OpticalLaw::Rational: {
        const double a = c[0];
        const double b = c[1];
        const double cc = c[2];
        const double d = line - line0;
        const double numerator = 1.0 + b * d;
        const double denominator = 1.0 + cc * d;
        result.P = a * d * numerator / denominator;
        const double dPdd =
            a * ((1.0 + 2.0 * b * d) + b * cc * d * d) / (denominator * denominator);
        result.dPdLine = dPdd;
        result.dPdLine0 = -dPdd;
        result.dPdConstants = {d * numerator / denominator, a * d * d / denominator,
                               -result.P * d / denominator};
        break;
    }
    }
    return result;
}

double rubyTemperatureShift(double T) {
    const double dT = T - rubyShiftReferenceTemperature;
    const auto& k = rubyTemperatureShiftCoefficients;
    return dT * (k[0] + dT * (k[1] + dT * k[2]));
}

double rubyTemperatureShiftSlope(double T) {
    const double dT = T - rubyShiftReferenceTemperature;
    const auto& k = rubyTemperatureShiftCoefficients;
    return k[0] + dT * (2.0 * k[1] + dT * 3.0 * k[2]);
}

double ambientLine(const OpticalScale& scale, const OpticalReading& reading) {
    if (scale.sensor != OpticalSensor::Ruby || !reading.T) {
        return reading.line0;
    }
    return reading.line0 + rubyTemperatureShift(*reading.T);
}

bool readingBelowAmbient(const OpticalScale& scale, const OpticalReading& reading) {
    return !(reading.line >= ambientLine(scale, reading) - scale.lowestShift);
}

OpticalPressure opticalPressure(const OpticalScale& scale, const OpticalReading& reading) {
    OpticalPressure result;
    result.ambient = ambientLine(scale, reading);
    const GaugePressure p = opticalGaugePressure(scale, reading.line, result.ambient);
    const double slopeT = scale.sensor == OpticalSensor::Ruby && reading.T
                              ? rubyTemperatureShiftSlope(*reading.T)
                              : 0.0;
    double scaleVariance = 0.0;
    for (std::size_t i = 0; i < scale.constants.size(); ++i) {
        const double part = p.dPdConstants[i] * scale.sigmas[i];
        scaleVariance += part * part;
    }
    result.P = p.P;
    result.sigmaLine = std::abs(p.dPdLine) * reading.sigma;
    result.sigmaLine0 = std::abs(p.dPdLine0) * reading.sigmaLine0;
    // The ambient line moves with T: dP/dT = dP/dlambda0 dlambda0/dT.
    result.sigmaTemperature = std::abs(p.dPdLine0 * slopeT) * reading.sigmaT;
    result.sigmaScale = std::sqrt(scaleVariance);
    result.sigma =
        std::sqrt(result.sigmaLine * result.sigmaLine + result.sigmaLine0 * result.sigmaLine0 +
                  result.sigmaTemperature * result.sigmaTemperature + scaleVariance);
    return result;
}

} // namespace isoberg

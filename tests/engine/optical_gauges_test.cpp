#include "engine/optical_gauges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

namespace isoberg {
namespace {

// Shifts across every scale's range, from a reading just below the ambient line to well past a
// megabar: in nm for a fluorescence line, in cm-1 for the diamond Raman edge (to 310 GPa near
// 500 cm-1 above nu0).
constexpr std::array<double, 6> lineShifts{-0.05, 0.3, 2.0, 8.0, 20.0, 40.0};
constexpr std::array<double, 6> ramanShifts{-1.0, 5.0, 40.0, 150.0, 300.0, 500.0};

const std::array<double, 6>& shiftsOf(const OpticalScale& scale) {
    return scale.sensor == OpticalSensor::Diamond ? ramanShifts : lineShifts;
}

class EveryScale : public testing::TestWithParam<OpticalScaleId> {};

std::string scaleName(const testing::TestParamInfo<OpticalScaleId>& info) {
    return std::string(opticalScale(info.param).name);
}

// A central difference in one argument (never 0 here), with a step relative to it that keeps
// both the truncation and the rounding near 1e-10 relative.
template <typename F> double centralDifference(F pressure, double x) {
    const double h = 1e-5 * std::abs(x);
    return (pressure(x + h) - pressure(x - h)) / (2.0 * h);
}

TEST_P(EveryScale, TheAmbientLineIsZeroPressure) {
    const OpticalScale& scale = opticalScale(GetParam());
    EXPECT_EQ(opticalGaugePressure(scale, scale.line0, scale.line0).P, 0.0);
}

TEST_P(EveryScale, DerivativesAreThoseOfThePressure) {
    const OpticalScale& scale = opticalScale(GetParam());
    const double l0 = scale.line0;
    for (const double shift : shiftsOf(scale)) {
        const double l = l0 + shift;
        const GaugePressure at = opticalGaugePressure(scale, l, l0);
        const double scaleOfP = std::max(1.0, std::abs(at.P));
        EXPECT_NEAR(
            at.dPdLine,
            centralDifference([&](double x) { return opticalGaugePressure(scale, x, l0).P; }, l),
            1e-6 * scaleOfP)
            << shift;
        EXPECT_NEAR(
            at.dPdLine0,
            centralDifference([&](double x) { return opticalGaugePressure(scale, l, x).P; }, l0),
            1e-6 * scaleOfP)
            << shift;
        for (std::size_t i = 0; i < scale.constants.size(); ++i) {
            const auto withConstant = [&](double value) {
                OpticalScale changed = scale;
                changed.constants[i] = value;
                return opticalGaugePressure(changed, l, l0).P;
            };
            if (scale.constants[i] == 0.0) {
                continue;
            }
            EXPECT_NEAR(at.dPdConstants[i], centralDifference(withConstant, scale.constants[i]),
                        1e-6 * scaleOfP / std::abs(scale.constants[i]))
                << shift << " constant " << i;
        }
    }
}

// The laws solved for the reading in closed form: each pressure gives back its reading.
double lineAt(const OpticalScale& scale, double P) {
    const auto& c = scale.constants;
    const double l0 = scale.line0;
    switch (scale.law) {
    case OpticalLaw::PowerLaw:
        return l0 * std::pow(1.0 + c[1] * P / c[0], 1.0 / c[1]);
    case OpticalLaw::Quadratic:
        // m x^2 + x - P/A = 0, the root through x = 0.
        return l0 * (1.0 + (std::sqrt(1.0 + 4.0 * c[1] * P / c[0]) - 1.0) / (2.0 * c[1]));
    case OpticalLaw::Rational: {
        // a b d^2 + (a - P c) d - P = 0.
        const double qa = c[0] * c[1];
        const double qb = c[0] - P * c[2];
        return l0 + (-qb + std::sqrt(qb * qb + 4.0 * qa * P)) / (2.0 * qa);
    }
    case OpticalLaw::Modulus: {
        // (K'0 - 1)/2 x^2 + x - P/K0 = 0, the root through x = 0.
        const double half = 0.5 * (c[1] - 1.0);
        return l0 * (1.0 + (std::sqrt(1.0 + 4.0 * half * P / c[0]) - 1.0) / (2.0 * half));
    }
    }
    return std::numeric_limits<double>::quiet_NaN();
}

TEST_P(EveryScale, PressureInvertsTheLaw) {
    const OpticalScale& scale = opticalScale(GetParam());
    for (const double P : {0.5, 10.0, 50.0, 120.0, 300.0}) {
        const double l = lineAt(scale, P);
        EXPECT_NEAR(opticalGaugePressure(scale, l, scale.line0).P, P, 1e-9 * P) << P;
    }
}

// The scale's part of the esd is the root sum of squares of each published sigma through its
// derivative, and the whole esd adds the reading's: checked against differences of the law.
TEST_P(EveryScale, EsdPartsAreThoseOfTheSources) {
    const OpticalScale& scale = opticalScale(GetParam());
    const double shift = shiftsOf(scale)[3];
    OpticalReading reading;
    reading.line = scale.line0 + shift;
    reading.sigma = 0.01 * shift;
    reading.line0 = scale.line0;
    reading.sigmaLine0 = 0.002 * shift;
    const OpticalPressure p = opticalPressure(scale, reading);
    const auto pressure = [&](double line, double line0) {
        return opticalGaugePressure(scale, line, line0).P;
    };
    double scaleVariance = 0.0;
    for (std::size_t i = 0; i < scale.constants.size(); ++i) {
        if (scale.sigmas[i] == 0.0) {
            continue;
        }
        const auto withConstant = [&](double value) {
            OpticalScale changed = scale;
            changed.constants[i] = value;
            return opticalGaugePressure(changed, reading.line, reading.line0).P;
        };
        const double part = centralDifference(withConstant, scale.constants[i]) * scale.sigmas[i];
        scaleVariance += part * part;
    }
    const double sigmaLine =
        centralDifference([&](double x) { return pressure(x, reading.line0); }, reading.line) *
        reading.sigma;
    const double sigmaLine0 =
        centralDifference([&](double x) { return pressure(reading.line, x); }, reading.line0) *
        reading.sigmaLine0;
    EXPECT_NEAR(p.sigmaLine, sigmaLine, 1e-6 * sigmaLine);
    EXPECT_NEAR(p.sigmaLine0, std::abs(sigmaLine0), 1e-6 * std::abs(sigmaLine0));
    EXPECT_NEAR(p.sigmaScale, std::sqrt(scaleVariance), 1e-6 * p.sigmaScale + 1e-15);
    EXPECT_NEAR(p.sigma, std::sqrt(sigmaLine * sigmaLine + sigmaLine0 * sigmaLine0 + scaleVariance),
                1e-6 * p.sigma);
    EXPECT_EQ(p.sigmaTemperature, 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    OpticalGauges, EveryScale,
    testing::Values(OpticalScaleId::RubyMao1986, OpticalScaleId::RubyDewaele2004,
                    OpticalScaleId::RubyDewaele2008, OpticalScaleId::RubyShen2020,
                    OpticalScaleId::SmBorateDatchi1997, OpticalScaleId::DiamondAkahama2006),
    scaleName);

// Pressures of the published laws worked by hand, apart from the table: Dewaele et al. (2004),
// P = (1904/9.5)[(lambda/694.24)^9.5 - 1], to 40 digits at lambda/lambda0 = 1.01, 1.05, 1.1;
// Akahama and Kawamura (2006), P = 547 x [1 + (3.75 - 1) x/2] with x = dnu/1334, exact in
// fractions at x = 1/10, 1/5, 3/10 (dnu = 133.4, 266.8, 400.2 cm-1): 49777/800, 27897/200 and
// 185433/800 GPa.
struct PublishedPoint {
    OpticalScaleId scale;
    double line;
    double P;
};

class PublishedPoints : public testing::TestWithParam<PublishedPoint> {};

TEST_P(PublishedPoints, AreThoseOfTheFormula) {
    const PublishedPoint point = GetParam();
    const OpticalScale& scale = opticalScale(point.scale);
    EXPECT_NEAR(opticalGaugePressure(scale, point.line, scale.line0).P, point.P, 1e-12 * point.P)
        << point.line;
}

INSTANTIATE_TEST_SUITE_P(
    OpticalGauges, PublishedPoints,
    testing::Values(
        PublishedPoint{OpticalScaleId::RubyDewaele2004, 694.24 * 1.01, 19.869762380869372438},
        PublishedPoint{OpticalScaleId::RubyDewaele2004, 694.24 * 1.05, 118.17594581324105544},
        PublishedPoint{OpticalScaleId::RubyDewaele2004, 694.24 * 1.1, 295.22750622204333714},
        PublishedPoint{OpticalScaleId::DiamondAkahama2006, 1334.0 + 133.4, 62.22125},
        PublishedPoint{OpticalScaleId::DiamondAkahama2006, 1334.0 + 266.8, 139.485},
        PublishedPoint{OpticalScaleId::DiamondAkahama2006, 1334.0 + 400.2, 231.79125}));

// The law of Akahama and Kawamura (2006) written out here with its published constants: the
// engine's pressure and its sigma from K0 = 547(11) GPa and K'0 = 3.75(20), taken as
// independent, across the calibration to 310 GPa.
TEST(OpticalGauges, DiamondRamanEdgeFollowsAkahamaAndKawamura) {
    const OpticalScale& scale = opticalScale(OpticalScaleId::DiamondAkahama2006);
    EXPECT_EQ(scale.line0, 1334.0);
    EXPECT_EQ(scale.highestPressure, 310.0);
    for (const double nu : {1340.0, 1400.0, 1550.0, 1700.0, 1830.0}) {
        const double x = (nu - 1334.0) / 1334.0;
        const double P = 547.0 * x * (1.0 + 0.5 * (3.75 - 1.0) * x);
        const double dPdK0 = x * (1.0 + 0.5 * (3.75 - 1.0) * x);
        const double dPdKp0 = 547.0 * 0.5 * x * x;
        const double sigmaScale = std::hypot(dPdK0 * 11.0, dPdKp0 * 0.20);
        OpticalReading reading;
        reading.line = nu;
        reading.line0 = scale.line0;
        const OpticalPressure p = opticalPressure(scale, reading);
        EXPECT_NEAR(p.P, P, 1e-12 * P) << nu;
        EXPECT_NEAR(p.sigmaScale, sigmaScale, 1e-12 * sigmaScale) << nu;
    }
    // The top of the calibration lies near 1830 cm-1: some 500 cm-1 above the ambient edge.
    EXPECT_NEAR(lineAt(scale, 310.0), 1833.0, 5.0);
}

TEST(OpticalGauges, EverySensorNamesItsReadingAndHasItsDefaultScale) {
    for (const OpticalSensorInfo& sensor : opticalSensorTable) {
        EXPECT_EQ(&opticalSensor(sensor.sensor), &sensor);
        EXPECT_EQ(opticalScale(sensor.defaultScale).sensor, sensor.sensor) << sensor.kind;
        const bool raman = sensor.sensor == OpticalSensor::Diamond;
        EXPECT_EQ(sensor.quantity, raman ? "wavenumber" : "wavelength");
        EXPECT_EQ(sensor.unit, raman ? "cm-1" : "nm");
    }
    for (const OpticalScale& scale : opticalScaleTable) {
        // Below the ambient line by a reading's scatter is still no pressure to speak of.
        OpticalReading reading;
        reading.line0 = scale.line0;
        reading.line = scale.line0 - scale.lowestShift;
        EXPECT_FALSE(readingBelowAmbient(scale, reading)) << scale.name;
        EXPECT_GT(opticalPressure(scale, reading).P, -1.0) << scale.name;
        reading.line = scale.line0 - 1.01 * scale.lowestShift;
        EXPECT_TRUE(readingBelowAmbient(scale, reading)) << scale.name;
    }
}

// At small shifts every ruby scale has the slope A / lambda0 of its linear term, the quantity
// the scales share from the calibrations at a few GPa: near 0.365 nm/GPa.
TEST(OpticalGauges, RubyScalesAgreeAtLowPressure) {
    for (const OpticalScale& scale : opticalScaleTable) {
        if (scale.sensor != OpticalSensor::Ruby) {
            continue;
        }
        const GaugePressure at = opticalGaugePressure(scale, scale.line0, scale.line0);
        EXPECT_DOUBLE_EQ(at.dPdLine, scale.constants[0] / scale.line0) << scale.name;
        EXPECT_NEAR(1.0 / at.dPdLine, 0.365, 0.01) << scale.name;
    }
}

TEST(OpticalGauges, NamesAreFoundWithoutRegardToCase) {
    for (const OpticalScale& scale : opticalScaleTable) {
        std::string upper(scale.name);
        for (char& c : upper) {
            c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        }
        EXPECT_EQ(opticalScaleNamed(upper), &scale);
    }
    EXPECT_EQ(opticalScaleNamed("shen2021"), nullptr);
}

TEST(OpticalGauges, TemperatureShiftStartsAtItsReferenceWithItsSlope) {
    EXPECT_EQ(rubyTemperatureShift(rubyShiftReferenceTemperature), 0.0);
    EXPECT_EQ(rubyTemperatureShiftSlope(rubyShiftReferenceTemperature),
              rubyTemperatureShiftCoefficients[0]);
    for (const double T : {300.0, 500.0, 700.0, 900.0}) {
        EXPECT_NEAR(rubyTemperatureShiftSlope(T), centralDifference(rubyTemperatureShift, T), 1e-9)
            << T;
        // The line moves to longer wavelengths on heating, by some 0.0075 nm/K.
        EXPECT_GT(rubyTemperatureShift(T), 0.0065 * (T - rubyShiftReferenceTemperature)) << T;
    }
}

} // namespace
} // namespace isoberg

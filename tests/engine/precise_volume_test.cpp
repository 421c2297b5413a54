#include "engine/precise_volume.h"

#include "engine/bulk_modulus.h"
#include "engine/eos_state.h"
#include "support/eos_models.h"
#include "support/print_case.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace isoberg {
namespace {

using test::modelOf;
using test::PrintTo;
using test::Tref;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// V moved by n units in the last place (n may be negative).
double ulpsAway(double V, int n) {
    for (int i = 0; i < std::abs(n); ++i) {
        V = std::nextafter(V, n > 0 ? inf : 0.0);
    }
    return V;
}

// The computed P(V) - P changes sign within `ulps` doubles on either side of V: V is within
// that many units in the last place of a root of the engine's own P(V).
::testing::AssertionResult isRootWithinUlps(const EosModel& model, double P, double V, int ulps) {
    const double below = pressureAtVolume(model, ulpsAway(V, -ulps), Tref) - P;
    const double above = pressureAtVolume(model, ulpsAway(V, ulps), Tref) - P;
    if (pressureAtVolume(model, V, Tref) == P || (below >= 0.0) != (above >= 0.0)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "P(V) - P is " << below << " at " << -ulps << " ulps and " << above << " at +" << ulps
           << " ulps of V = " << V;
}

struct RootCase {
    const char* name;
    EosModel model;
    double P;
};

class PreciseVolume : public ::testing::TestWithParam<RootCase> {};

TEST_P(PreciseVolume, IsWithinFourUlpsOfTheRoot) {
    const RootCase& c = GetParam();
    const VolumeSolution s = solveVolumePrecisely(c.model, c.P, Tref);
    ASSERT_EQ(s.reason, NoVolumeReason::None);
    ASSERT_TRUE(std::isfinite(s.volume));
    EXPECT_TRUE(isRootWithinUlps(c.model, c.P, s.volume, 4));
    // On the physical branch: compression below V0, tension above.
    if (c.P > 0.0) {
        EXPECT_LT(s.volume, 10.0);
    } else {
        EXPECT_GT(s.volume, 10.0);
    }
    // The state function takes the same solve.
    const EosState state = stateOfSolid(c.model, InputKind::Pressure, c.P, VolumeSolver::Precise);
    EXPECT_EQ(state.V, s.volume);
    EXPECT_EQ(state.reason, NoVolumeReason::None);
}

// Where the calculator's search finds a volume, it is within its pressure tolerance of the
// precise one: |dV| <= |P(Vc) - P| V / K, with room for the slope's change and a few ulps.
TEST_P(PreciseVolume, AgreesWithTheCalculatorSearchWithinItsTolerance) {
    const RootCase& c = GetParam();
    const VolumeSolution calculator = solveVolumeAtPressure(c.model, c.P, Tref);
    if (!std::isfinite(calculator.volume)) {
        // Beyond the calculator's search, which says why it has no volume.
        EXPECT_NE(calculator.reason, NoVolumeReason::None);
        return;
    }
    const double precise = preciseVolumeAtPressure(c.model, c.P, Tref);
    const double miss = std::abs(pressureAtVolume(c.model, calculator.volume, Tref) - c.P);
    const double K = bulkModulusAtVolume(c.model, precise);
    EXPECT_LE(std::abs(precise - calculator.volume),
              2.0 * miss * precise / std::abs(K) + 8.0 * 0x1p-52 * precise);
}

// The start-up model (V0 10, K0 100, K'0 4) and its neighbours in every form and order, over
// the pressures a user meets, the smallest the form resolves (1e-12 K0) and the extremes.
INSTANTIATE_TEST_SUITE_P(
    Typical, PreciseVolume,
    ::testing::Values(RootCase{"BM3At100", modelOf(EosType::BirchMurnaghan, 3), 100.0},
                      RootCase{"BM3At1", modelOf(EosType::BirchMurnaghan, 3), 1.0},
                      RootCase{"BM3AtMinus15", modelOf(EosType::BirchMurnaghan, 3), -15.0},
                      RootCase{"BM2At50", modelOf(EosType::BirchMurnaghan, 2), 50.0},
                      RootCase{"BM4At100", modelOf(EosType::BirchMurnaghan, 4, 4.0, -0.04), 100.0},
                      RootCase{"Vinet2At300", modelOf(EosType::Vinet, 2), 300.0},
                      RootCase{"Vinet3At100", modelOf(EosType::Vinet, 3, 4.5), 100.0},
                      RootCase{"Vinet3AtMinus10", modelOf(EosType::Vinet, 3), -10.0},
                      RootCase{"NS3At100", modelOf(EosType::NaturalStrain, 3), 100.0},
                      RootCase{"NS4At80", modelOf(EosType::NaturalStrain, 4, 5.0, -0.05), 80.0},
                      RootCase{"NS2AtMinus5", modelOf(EosType::NaturalStrain, 2), -5.0},
                      RootCase{"MurnaghanAt100", modelOf(EosType::Murnaghan, 3), 100.0},
                      RootCase{"MurnaghanAtMinus24", modelOf(EosType::Murnaghan, 3), -24.0},
                      RootCase{"MurnaghanNegativeKp0", modelOf(EosType::Murnaghan, 3, -2.0), 40.0}),
    [](const auto& testParam) { return testParam.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Hard, PreciseVolume,
    ::testing::Values(
        // Far beyond where the calculator's search walks in 1% steps of V0.
        RootCase{"BM3At7e6", modelOf(EosType::BirchMurnaghan, 3), 7e6},
        RootCase{"NS3At1e6", modelOf(EosType::NaturalStrain, 3), 1e6},
        RootCase{"Vinet3At1e7", modelOf(EosType::Vinet, 3), 1e7},
        // 1e-12 K0 either side of V0, below the calculator's noise floor.
        RootCase{"BM3AtPico", modelOf(EosType::BirchMurnaghan, 3), 1e-10},
        RootCase{"BM3AtMinusPico", modelOf(EosType::BirchMurnaghan, 3), -1e-10},
        RootCase{"Vinet3AtPico", modelOf(EosType::Vinet, 3), 1e-10},
        RootCase{"Vinet3AtMinusPico", modelOf(EosType::Vinet, 3), -1e-10},
        RootCase{"NS3AtPico", modelOf(EosType::NaturalStrain, 3), 1e-10},
        RootCase{"NS3AtMinusPico", modelOf(EosType::NaturalStrain, 3), -1e-10},
        RootCase{"MurnaghanAtPico", modelOf(EosType::Murnaghan, 3), 1e-10},
        RootCase{"BM4AtMinusPico", modelOf(EosType::BirchMurnaghan, 4, 4.0, -0.04), -1e-10},
        // Soft forms just below their peak, and tension just above the lowest pressure
        // (the extremes are found by scanning below).
        RootCase{"SoftBM3NearPeak", modelOf(EosType::BirchMurnaghan, 3, 2.0), 55.9},
        RootCase{"SoftNS3NearPeak", modelOf(EosType::NaturalStrain, 3, 1.0), 160.0},
        RootCase{"BM3NearLowest", modelOf(EosType::BirchMurnaghan, 3), -18.4},
        RootCase{"Vinet3NearLowest", modelOf(EosType::Vinet, 3), -17.3},
        // A large K0 and a tiny V0 scale with the form.
        RootCase{"BM3Stiff",
                 [] {
                     EosModel m = modelOf(EosType::BirchMurnaghan, 3, 4.8);
                     m.parameters.V0 = 1e-3;
                     m.parameters.K0 = 1e5;
                     return m;
                 }(),
                 3e5}),
    [](const auto& testParam) { return testParam.param.name; });

// The first extreme pressure met on the way from V0, by a fine march in ln V: the peak of a
// soft form (sign +1) or the lowest tension (sign -1).
double firstExtremePressure(const EosModel& model, double sign) {
    double best = 0.0;
    for (int i = 1; i <= 500000; ++i) {
        const double V = 10.0 * std::exp(-sign * i * 1e-5);
        const double P = sign * pressureAtVolume(model, V, Tref);
        if (P < best) {
            break;
        }
        best = P;
    }
    return sign * best;
}

struct LimitCase {
    const char* name;
    EosModel model;
    double sign; // +1 for the peak in compression, -1 for the lowest tension
};

class PreciseVolumeLimit : public ::testing::TestWithParam<LimitCase> {};

// Just inside the extreme the volume is found, just beyond it there is none, with the reason.
TEST_P(PreciseVolumeLimit, SolvesUpToTheExtremeAndNoFurther) {
    const LimitCase& c = GetParam();
    const double extreme = firstExtremePressure(c.model, c.sign);
    const double inside = extreme * (1.0 - 1e-7);
    const VolumeSolution solved = solveVolumePrecisely(c.model, inside, Tref);
    EXPECT_EQ(solved.reason, NoVolumeReason::None);
    EXPECT_TRUE(isRootWithinUlps(c.model, inside, solved.volume, 4));
    const VolumeSolution beyond = solveVolumePrecisely(c.model, extreme * (1.0 + 1e-7), Tref);
    EXPECT_TRUE(std::isnan(beyond.volume));
    EXPECT_EQ(beyond.reason, c.sign > 0.0 ? NoVolumeReason::AboveHighestPressure
                                          : NoVolumeReason::TensionBeyondReach);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PreciseVolumeLimit,
    ::testing::Values(LimitCase{"SoftBM3Peak", modelOf(EosType::BirchMurnaghan, 3, 2.0), 1.0},
                      LimitCase{"SoftBM4Peak", modelOf(EosType::BirchMurnaghan, 4, 4.0, -0.2), 1.0},
                      LimitCase{"SoftNS3Peak", modelOf(EosType::NaturalStrain, 3, 1.0), 1.0},
                      LimitCase{"SoftVinet3Peak", modelOf(EosType::Vinet, 3, -3.0), 1.0},
                      LimitCase{"BM3Lowest", modelOf(EosType::BirchMurnaghan, 3), -1.0},
                      LimitCase{"BM2Lowest", modelOf(EosType::BirchMurnaghan, 2), -1.0},
                      LimitCase{"Vinet3Lowest", modelOf(EosType::Vinet, 3), -1.0},
                      LimitCase{"NS3Lowest", modelOf(EosType::NaturalStrain, 3), -1.0}),
    [](const auto& testParam) { return testParam.param.name; });

struct NoVolumeCase {
    const char* name;
    EosModel model;
    double P;
    NoVolumeReason reason;
};

class PreciseNoVolume : public ::testing::TestWithParam<NoVolumeCase> {};

TEST_P(PreciseNoVolume, GivesNaNWithTheReason) {
    const NoVolumeCase& c = GetParam();
    const VolumeSolution s = solveVolumePrecisely(c.model, c.P, Tref);
    EXPECT_TRUE(std::isnan(s.volume));
    EXPECT_EQ(s.reason, c.reason);
    EXPECT_TRUE(std::isnan(preciseVolumeAtPressure(c.model, c.P, Tref)));
    const EosState state = stateOfSolid(c.model, InputKind::Pressure, c.P, VolumeSolver::Precise);
    EXPECT_TRUE(std::isnan(state.V));
    EXPECT_EQ(state.reason, c.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PreciseNoVolume,
    ::testing::Values(
        NoVolumeCase{"NaN", modelOf(EosType::BirchMurnaghan, 3), nan, NoVolumeReason::NotANumber},
        NoVolumeCase{"Infinity", modelOf(EosType::Vinet, 3), inf,
                     NoVolumeReason::AboveHighestPressure},
        NoVolumeCase{"MinusInfinity", modelOf(EosType::Vinet, 3), -inf,
                     NoVolumeReason::TensionBeyondReach},
        NoVolumeCase{"BM3TensionBeyond", modelOf(EosType::BirchMurnaghan, 3), -30.0,
                     NoVolumeReason::TensionBeyondReach},
        NoVolumeCase{"SoftBM3AbovePeak", modelOf(EosType::BirchMurnaghan, 3, 2.0), 1000.0,
                     NoVolumeReason::AboveHighestPressure},
        // Murnaghan's tension approaches -K0/K'0 = -25 and never goes beyond it.
        NoVolumeCase{"MurnaghanBeyondAsymptote", modelOf(EosType::Murnaghan, 3), -25.5,
                     NoVolumeReason::TensionBeyondReach},
        NoVolumeCase{"MurnaghanNegativeKp0Beyond", modelOf(EosType::Murnaghan, 3, -2.0), 60.0,
                     NoVolumeReason::AboveHighestPressure},
        NoVolumeCase{"NaNParameter",
                     [] {
                         EosModel m = modelOf(EosType::BirchMurnaghan, 3);
                         m.parameters.Kp0 = nan;
                         return m;
                     }(),
                     10.0, NoVolumeReason::NotANumber},
        // exp((K'0 - 1) 1.5 (1 - y)) overflows at every compression: the pressure on the way is
        // infinite, and so no number.
        NoVolumeCase{"VinetPressureOverflows", modelOf(EosType::Vinet, 3, 1e300), 10.0,
                     NoVolumeReason::NotANumber}),
    [](const auto& testParam) { return testParam.param.name; });

TEST(PreciseVolume, ZeroPressureIsV0Exactly) {
    for (EosType type :
         {EosType::Murnaghan, EosType::BirchMurnaghan, EosType::Vinet, EosType::NaturalStrain}) {
        EXPECT_EQ(preciseVolumeAtPressure(modelOf(type, 3), 0.0, Tref), 10.0);
        EXPECT_EQ(preciseVolumeAtPressure(modelOf(type, 3), -0.0, Tref), 10.0);
    }
}

// V0 and K0 are carried to T as pressureAtVolume carries them.
TEST(PreciseVolume, SolvesAtAnotherTemperature) {
    EosModel model = modelOf(EosType::BirchMurnaghan, 3);
    model.parameters.alpha0 = 3.0;
    model.parameters.dKdT = -0.02;
    const double T = 1500.0;
    const double V = preciseVolumeAtPressure(model, 50.0, T);
    const double below = pressureAtVolume(model, ulpsAway(V, -4), T) - 50.0;
    const double above = pressureAtVolume(model, ulpsAway(V, 4), T) - 50.0;
    EXPECT_GT(below, 0.0);
    EXPECT_LT(above, 0.0);
}

// The typical solve needs far fewer pressure evaluations than the calculator's 41.
TEST(PreciseVolume, TypicalSolveTakesFewEvaluations) {
    const VolumeSolution s = solveVolumePrecisely(modelOf(EosType::BirchMurnaghan, 3), 100.0, Tref);
    EXPECT_LE(s.steps, 10);
    EXPECT_GE(s.steps, 2);
}

} // namespace
} // namespace isoberg

#include "engine/pressure_volume.h"

#include "engine/eos_catalogue.h"
#include "support/eos_models.h"
#include "support/print_case.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

namespace isoberg {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

using test::modelOf;
using test::PrintTo;
using test::Tref;

constexpr double relTen = 5e-10; // ten significant digits
constexpr double relEight = 5e-8;

struct PressureCase {
    const char* name;
    EosModel model;
    double V;
    double P;
};

class PressureAtVolume : public ::testing::TestWithParam<PressureCase> {};

TEST_P(PressureAtVolume, MatchesReferenceToTenDigits) {
    const PressureCase& c = GetParam();
    EXPECT_NEAR(pressureAtVolume(c.model, c.V, Tref), c.P, std::abs(c.P) * relTen);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PressureAtVolume,
    ::testing::Values(
        PressureCase{"StartUp", modelOf(EosType::BirchMurnaghan, 3), 9.0, 13.01014434},
        PressureCase{"BM4Compressed", modelOf(EosType::BirchMurnaghan, 4, 4.5, -0.05), 9.0,
                     13.35582684},
        PressureCase{"BM4Expanded", modelOf(EosType::BirchMurnaghan, 4, 4.5, -0.05), 12.0,
                     -12.10279735},
        PressureCase{"BM3", modelOf(EosType::BirchMurnaghan, 3, 4.5), 9.0, 13.36515532},
        PressureCase{"Vinet3", modelOf(EosType::Vinet, 3, 4.5), 9.0, 13.31265752},
        PressureCase{"Vinet4IgnoresKpp", modelOf(EosType::Vinet, 4, 4.5, 5.0), 9.0, 13.31265752},
        PressureCase{"NS3", modelOf(EosType::NaturalStrain, 3, 4.5), 9.0, 13.24850705},
        PressureCase{"NS4", modelOf(EosType::NaturalStrain, 4, 4.5, -0.05), 9.0, 13.35138766},
        PressureCase{"MurnaghanCompressed", modelOf(EosType::Murnaghan, 3, 4.5), 9.0, 13.48007768},
        PressureCase{"MurnaghanExpanded", modelOf(EosType::Murnaghan, 3, 4.5), 12.0, -12.43922615}),
    [](const auto& testParam) { return testParam.param.name; });

TEST(PressureAtVolume, IsExactlyZeroAtV0ForEveryFormAndOrder) {
    for (EosType type :
         {EosType::Murnaghan, EosType::BirchMurnaghan, EosType::Vinet, EosType::NaturalStrain}) {
        for (EosOrder order : {2, 3, 4}) {
            const EosModel model = modelOf(type, order, 4.7, -0.03);
            EXPECT_EQ(pressureAtVolume(model, 10.0, Tref), 0.0)
                << "type " << static_cast<int>(type) << " order " << order;
        }
    }
}

TEST(PressureAtVolume, ZeroAndNegativeVolumesFollowIeee) {
    const double V = -2.0;
    EXPECT_TRUE(std::isnan(pressureAtVolume(modelOf(EosType::BirchMurnaghan, 3), V, Tref)));
    EXPECT_TRUE(std::isnan(pressureAtVolume(modelOf(EosType::Vinet, 3), V, Tref)));
    EXPECT_TRUE(std::isnan(pressureAtVolume(modelOf(EosType::NaturalStrain, 3), V, Tref)));
    // An integer Murnaghan exponent makes the power of a negative ratio an ordinary real.
    EXPECT_EQ(pressureAtVolume(modelOf(EosType::Murnaghan, 3, 4.0), V, Tref),
              (100.0 / 4.0) * (std::pow(-5.0, 4.0) - 1.0));
    EXPECT_TRUE(std::isnan(pressureAtVolume(modelOf(EosType::Murnaghan, 3, 4.5), V, Tref)));
    EXPECT_EQ(pressureAtVolume(modelOf(EosType::Murnaghan, 3, 4.0), 0.0, Tref),
              std::numeric_limits<double>::infinity());
    EXPECT_FALSE(std::isfinite(pressureAtVolume(modelOf(EosType::BirchMurnaghan, 3), 0.0, Tref)));
}

struct VolumeCase {
    const char* name;
    EosModel model;
    double P;
    double V;
};

class VolumeAtPressure : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(VolumeAtPressure, MatchesReferenceToEightDigits) {
    const VolumeCase& c = GetParam();
    EXPECT_NEAR(volumeAtPressure(c.model, c.P, Tref), c.V, c.V * relEight);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VolumeAtPressure,
    ::testing::Values(VolumeCase{"Murnaghan", modelOf(EosType::Murnaghan, 3), 100.0, 6.6874030},
                      VolumeCase{"StartUp100", modelOf(EosType::BirchMurnaghan, 3), 100.0,
                                 6.5342206},
                      VolumeCase{"StartUp10", modelOf(EosType::BirchMurnaghan, 3), 10.0, 9.1901945},
                      VolumeCase{"StartUp1", modelOf(EosType::BirchMurnaghan, 3), 1.0, 9.9024214},
                      VolumeCase{"Tension", modelOf(EosType::BirchMurnaghan, 3), -15.0, 12.765665},
                      VolumeCase{"Vinet3", modelOf(EosType::Vinet, 3), 100.0, 6.4621720},
                      VolumeCase{"NS3", modelOf(EosType::NaturalStrain, 3), 100.0, 6.4138189},
                      VolumeCase{"BM4", modelOf(EosType::BirchMurnaghan, 4), 100.0, 6.7217248}),
    [](const auto& testParam) { return testParam.param.name; });

TEST(VolumeAtPressure, StartUpSolveAt100TakesFortySteps) {
    const VolumeSolution s =
        solveVolumeAtPressure(modelOf(EosType::BirchMurnaghan, 3), 100.0, Tref);
    EXPECT_EQ(s.steps, 40);
    EXPECT_EQ(s.volume, volumeAtPressure(modelOf(EosType::BirchMurnaghan, 3), 100.0, Tref));
}

TEST(VolumeAtPressure, MurnaghanClosedFormEdges) {
    const EosModel model = modelOf(EosType::Murnaghan, 3);
    EXPECT_EQ(volumeAtPressure(model, 0.0, Tref), 10.0);
    EXPECT_EQ(volumeAtPressure(model, -25.0, Tref), std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(volumeAtPressure(model, -30.0, Tref)));
    EXPECT_EQ(solveVolumeAtPressure(model, 100.0, Tref).steps, 0);
}

TEST(VolumeAtPressure, ZeroPressureShowsAsV0) {
    for (EosType type : {EosType::BirchMurnaghan, EosType::Vinet, EosType::NaturalStrain}) {
        const double V = volumeAtPressure(modelOf(type, 3), 0.0, Tref);
        EXPECT_NEAR(V, 10.0, 10.0 * 1e-14) << static_cast<int>(type);
    }
}

// A pressure that no volume has gives NaN, never V0 or an unphysical volume.
TEST(VolumeAtPressure, UnreachableTensionGivesNaNAfterEveryStep) {
    const VolumeSolution s =
        solveVolumeAtPressure(modelOf(EosType::BirchMurnaghan, 3), -20.0, Tref);
    EXPECT_TRUE(std::isnan(s.volume));
    EXPECT_EQ(s.steps, 10001);
}

TEST(VolumeAtPressure, PressureAboveTheMaximumOfASoftFormGivesNaN) {
    // With K'0 below 4 the third-order Birch-Murnaghan pressure peaks (near 56 for K'0 = 2).
    const EosModel soft = modelOf(EosType::BirchMurnaghan, 3, 2.0);
    EXPECT_TRUE(std::isnan(volumeAtPressure(soft, 60.0, Tref)));
    const double V = volumeAtPressure(soft, 50.0, Tref);
    ASSERT_GT(V, 0.0);
    EXPECT_LE(std::abs(50.0 - pressureAtVolume(soft, V, Tref)), 50.0 * 9.999999747378752e-06);
}

TEST(VolumeAtPressure, StepsTowardZeroVolumeStayPositive) {
    // The walk would overshoot to a negative volume; halving the way to zero instead finds a
    // volume within the tolerance.
    const EosModel model = modelOf(EosType::Vinet, 2);
    const double V = volumeAtPressure(model, 5000.0, Tref);
    EXPECT_NEAR(V, 0.1019, 1e-4);
    EXPECT_LE(std::abs(5000.0 - pressureAtVolume(model, V, Tref)), 5000.0 * 9.999999747378752e-06);
}

TEST(VolumeAtPressure, PressureThatIsNotANumberGivesNaN) {
    for (EosType type : {EosType::BirchMurnaghan, EosType::Vinet, EosType::NaturalStrain}) {
        const EosModel model = modelOf(type, 3);
        EXPECT_TRUE(std::isnan(volumeAtPressure(model, std::nan(""), Tref)));
    }
    // A form whose pressure is not a number at the first trial volume.
    EosModel broken = modelOf(EosType::BirchMurnaghan, 3);
    broken.parameters.K0 = std::nan("");
    EXPECT_TRUE(std::isnan(volumeAtPressure(broken, 10.0, Tref)));
}

// Every volume the search returns is NaN, or positive and within the stopping tolerance.
// The search's stopping test: relative to P, but never below the rounding noise of P(V) near V0.
double searchTolerance(double P, double K0) {
    return std::max(std::abs(P) * 9.999999747378752e-06, 1e-12 * K0);
}

TEST(VolumeAtPressure, SweepNeverReturnsAWrongVolume) {
    const std::vector<double> pressures{-200.0, -50.0, -20.0, -15.0, -1.0,  -1e-3, 1e-6, 0.5,
                                        1.0,    10.0,  55.0,  100.0, 300.0, 1e3,   5e3,  2e4};
    const std::vector<double> kps{-2.0, 0.001, 1.0, 2.0, 3.5, 4.0, 4.5, 6.0, 9.0};
    const std::vector<double> kpps{-0.2, -0.05, 0.0, 0.05};
    const std::vector<double> k0s{1.0, 100.0, 1000.0};
    int solved = 0;
    for (EosType type : {EosType::BirchMurnaghan, EosType::Vinet, EosType::NaturalStrain}) {
        for (EosOrder order : {2, 3, 4}) {
            for (double kp : kps) {
                for (double kpp : kpps) {
                    for (double k0 : k0s) {
                        EosModel model = modelOf(type, order, kp, kpp);
                        model.parameters.K0 = k0;
                        for (double P : pressures) {
                            const double V = volumeAtPressure(model, P, Tref);
                            if (std::isnan(V)) {
                                continue;
                            }
                            ++solved;
                            ASSERT_GT(V, 0.0) << "type " << static_cast<int>(type) << " order "
                                              << order << " K'0 " << kp << " P " << P;
                            ASSERT_LE(std::abs(P - pressureAtVolume(model, V, Tref)),
                                      searchTolerance(P, k0))
                                << "type " << static_cast<int>(type) << " order " << order
                                << " K'0 " << kp << " P " << P;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(solved, 1000);
}

// Near V0 a relative tolerance asks for less than the noise of P(V); the floor lets it stop.
TEST(VolumeAtPressure, TinyPressuresOfEitherSignHaveTheirVolume) {
    EosModel model = modelOf(EosType::BirchMurnaghan, 3, 3.8);
    model.parameters.V0 = 11.24;
    model.parameters.K0 = 161.0;
    applyImpliedParameters(model);
    const VolumeSolution compression = solveVolumeAtPressure(model, 1e-9, Tref);
    EXPECT_EQ(compression.volume, 11.239999999930186);
    EXPECT_EQ(compression.steps, 13);
    const VolumeSolution tension = solveVolumeAtPressure(model, -1e-9, Tref);
    EXPECT_EQ(tension.volume, 11.240000000069815);
    EXPECT_EQ(tension.steps, 13);
    EXPECT_EQ(tension.reason, NoVolumeReason::None);
}

// Every form and order, V0 and K0 over three decades, K'0 from 4 to 6: every pressure from
// 1e-12 K0 to 10 K0 has a volume within the search's tolerance.
TEST(VolumeAtPressure, EveryPressureFromNoiseToTenK0IsSolved) {
    for (const EosForm& form : eosCatalogue) {
        const OfferedOrders orders = offeredOrders(form.type);
        for (const EosOrder order : orders.view()) {
            for (const double scale : {1.0, 10.0, 100.0, 1000.0}) {
                for (const double kp : {4.0, 5.0, 6.0}) {
                    EosModel model = modelOf(form.type, order, kp, -kp / (scale * 100.0));
                    model.parameters.V0 = scale;
                    model.parameters.K0 = scale;
                    applyImpliedParameters(model);
                    for (double P = 1e-12 * scale; P <= 10.0 * scale; P *= 3.7) {
                        const double V = volumeAtPressure(model, P, Tref);
                        ASSERT_GT(V, 0.0) << form.name << " order " << order << " V0=K0 " << scale
                                          << " K'0 " << kp << " P " << P;
                        ASSERT_LE(std::abs(P - pressureAtVolume(model, V, Tref)),
                                  searchTolerance(P, scale))
                            << form.name << " order " << order << " P " << P;
                    }
                }
            }
        }
    }
}

struct ReasonCase {
    const char* name;
    EosType type;
    EosOrder order;
    double Kp0;
    double P;
    NoVolumeReason reason;
};

class NoVolume : public testing::TestWithParam<ReasonCase> {};

TEST_P(NoVolume, SaysWhy) {
    const ReasonCase& c = GetParam();
    const VolumeSolution solution =
        solveVolumeAtPressure(modelOf(c.type, c.order, c.Kp0), c.P, Tref);
    EXPECT_EQ(solution.reason, c.reason);
    EXPECT_EQ(std::isnan(solution.volume), c.reason != NoVolumeReason::None);
    EXPECT_EQ(noVolumeReasonText(c.reason).empty(), c.reason == NoVolumeReason::None);
}

INSTANTIATE_TEST_SUITE_P(
    VolumeAtPressure, NoVolume,
    testing::Values(
        ReasonCase{"Solved", EosType::BirchMurnaghan, 3, 4.0, 100.0, NoVolumeReason::None},
        ReasonCase{"TensionBeyondTheLowestPressure", EosType::BirchMurnaghan, 3, 4.0, -20.0,
                   NoVolumeReason::TensionBeyondReach},
        ReasonCase{"AboveTheSoftFormsPeak", EosType::BirchMurnaghan, 3, 2.0, 60.0,
                   NoVolumeReason::BeyondSearchReach},
        ReasonCase{"BeyondTheSearchsSteps", EosType::BirchMurnaghan, 3, 4.0, 7e6,
                   NoVolumeReason::BeyondSearchReach},
        ReasonCase{"PressureNotANumber", EosType::Vinet, 3, 4.0, nan, NoVolumeReason::NotANumber},
        ReasonCase{"MurnaghanBelowItsAsymptote", EosType::Murnaghan, 3, 4.0, -30.0,
                   NoVolumeReason::TensionBeyondReach},
        ReasonCase{"MurnaghanPressureNotANumber", EosType::Murnaghan, 3, 4.0, nan,
                   NoVolumeReason::NotANumber}));

} // namespace
} // namespace isoberg

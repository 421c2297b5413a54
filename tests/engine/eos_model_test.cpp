#include "engine/eos_model.h"
#include "support/eos_models.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace isoberg {
namespace {

using test::modelOf;

struct ImpliedCase {
    EosType type;
    EosOrder order;
    double typedKp0;
    double typedKpp0;
    double Kp0;
    double Kpp0;
};

void PrintTo(const ImpliedCase& c, std::ostream* os) {
    *os << "type " << static_cast<int>(c.type) << " order " << c.order << " K'0 " << c.typedKp0;
}

class ImpliedParameters : public ::testing::TestWithParam<ImpliedCase> {};

TEST_P(ImpliedParameters, ReplacesWhatTheOrderFixes) {
    const ImpliedCase& c = GetParam();
    const EosModel model = modelOf(c.type, c.order, c.typedKp0, c.typedKpp0);
    EXPECT_EQ(model.parameters.Kp0, c.Kp0);
    EXPECT_EQ(model.parameters.Kpp0, c.Kpp0);
    EXPECT_EQ(model.parameters.K0, 100.0);
    EXPECT_EQ(model.parameters.V0, 10.0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ImpliedParameters,
    ::testing::Values(
        // Start-up: Birch-Murnaghan order 3 with K'0 = 4.
        ImpliedCase{EosType::BirchMurnaghan, 3, 4.0, 0.0, 4.0, -0.038888888359069826},
        ImpliedCase{EosType::BirchMurnaghan, 2, 6.5, 1.0, 4.0, -3.8888888359069824 / 100.0},
        ImpliedCase{EosType::BirchMurnaghan, 3, 5.0, 1.0, 5.0,
                    -((5.0 - 4.0) * (5.0 - 3.0) + 3.8888888359069824) / 100.0},
        ImpliedCase{EosType::BirchMurnaghan, 4, 4.5, -0.05, 4.5, -0.05},
        ImpliedCase{EosType::Vinet, 2, 4.0, 0.0, 1.0, -0.002222222089767456},
        ImpliedCase{EosType::Vinet, 3, 4.0, 0.0, 4.0,
                    -((2.0 * 2.0 + 2.0) - 0.5277777910232544) / 100.0},
        // Vinet replaces K''0 at order 4 as well.
        ImpliedCase{EosType::Vinet, 4, 4.0, 7.0, 4.0,
                    -((2.0 * 2.0 + 2.0) - 0.5277777910232544) / 100.0},
        ImpliedCase{EosType::NaturalStrain, 2, 4.0, 0.0, 2.0, -0.01},
        ImpliedCase{EosType::NaturalStrain, 3, 4.0, 0.0, 4.0, -0.07},
        ImpliedCase{EosType::NaturalStrain, 4, 3.0, -0.2, 3.0, -0.2},
        ImpliedCase{EosType::Murnaghan, 2, 4.5, 3.0, 4.5, 0.0},
        ImpliedCase{EosType::Murnaghan, 3, 4.5, 3.0, 4.5, 0.0},
        ImpliedCase{EosType::Murnaghan, 4, -3.0, 3.0, -3.0, 0.0},
        // Codes outside 2 to 4 behave as Murnaghan.
        ImpliedCase{EosType{7}, 2, 4.5, 3.0, 4.5, 0.0}));

TEST(ImpliedParameters, StayWhenTheOrderIsRaised) {
    EosModel model = modelOf(EosType::BirchMurnaghan, 2, 6.0);
    model.eosOrder = 3;
    applyImpliedParameters(model);
    EXPECT_EQ(model.parameters.Kp0, 4.0);
    const double KppAtOrder3 = model.parameters.Kpp0;
    model.eosOrder = 4;
    applyImpliedParameters(model);
    EXPECT_EQ(model.parameters.Kp0, 4.0);
    EXPECT_EQ(model.parameters.Kpp0, KppAtOrder3);
}

TEST(TemperatureRules, AtTrefGiveV0AndK0BitForBit) {
    EosModel model = modelOf(EosType::BirchMurnaghan, 3);
    model.parameters.V0 = 10.123456789;
    model.parameters.K0 = 123.456789;
    model.parameters.alpha0 = 3.7;
    model.parameters.alpha1 = 1.9;
    model.parameters.dKdT = -0.02;
    EXPECT_EQ(zeroPressureVolumeAt(model, model.parameters.Tref), model.parameters.V0);
    EXPECT_EQ(zeroPressureBulkModulusAt(model, model.parameters.Tref), model.parameters.K0);
}

TEST(TemperatureRules, CarryV0AndK0ToAnotherTemperature) {
    EosModel model = modelOf(EosType::BirchMurnaghan, 3);
    model.parameters.alpha0 = 3.0;
    model.parameters.alpha1 = 1.0;
    model.parameters.dKdT = -0.02;
    EXPECT_NEAR(zeroPressureVolumeAt(model, 350.0), 10.0172997, 5e-8);
    EXPECT_DOUBLE_EQ(zeroPressureBulkModulusAt(model, 350.0), 100.0 - 0.02 * 52.0);
}

} // namespace
} // namespace isoberg

#include "engine/eos_state.h"

#include "engine/bulk_modulus.h"
#include "engine/pressure_volume.h"
#include "engine/strain.h"
#include "support/eos_models.h"
#include "support/print_case.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <limits>

namespace isoberg {
namespace {

using test::modelOf;
using test::PrintTo;
using test::Tref;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

void expectSameRow(const EosState& a, const EosState& b) {
    EXPECT_EQ(a.P, b.P);
    EXPECT_EQ(a.V, b.V);
    EXPECT_EQ(a.ratio, b.ratio);
    EXPECT_EQ(a.f, b.f);
    EXPECT_EQ(a.F, b.F);
    EXPECT_EQ(a.K, b.K);
    EXPECT_EQ(a.Kp, b.Kp);
}

// Published reference states at V = 8 with V0 = 10 and K0 = 100, to six decimals (NaN where
// no pressure is published).
struct VolumeCase {
    const char* name;
    EosType type;
    EosOrder order;
    double Kp0;
    double Kpp0;
    double P;
    double K;
    double Kp;
};

class VolumeRow : public testing::TestWithParam<VolumeCase> {};

TEST_P(VolumeRow, MatchesTheReferenceState) {
    const VolumeCase& c = GetParam();
    const EosModel model = modelOf(c.type, c.order, c.Kp0, c.Kpp0);
    const EosState row = stateOfSolid(model, InputKind::Volume, 8.0);
    EXPECT_EQ(row.V, 8.0);
    EXPECT_EQ(row.ratio, 0.8);
    if (!std::isnan(c.P)) {
        EXPECT_NEAR(row.P, c.P, 1e-6);
    }
    EXPECT_NEAR(row.K, c.K, 1e-6);
    EXPECT_NEAR(row.Kp, c.Kp, 1e-6);
    EXPECT_EQ(row.f, strainFromVolume(model, 8.0));
    EXPECT_EQ(row.F, normalisedPressureFromStrain(model, row.f));
}

TEST_P(VolumeRow, RatioInputGivesTheSameRow) {
    const VolumeCase& c = GetParam();
    const EosModel model = modelOf(c.type, c.order, c.Kp0, c.Kpp0);
    expectSameRow(stateOfSolid(model, InputKind::Ratio, 0.8),
                  stateOfSolid(model, InputKind::Volume, 8.0));
}

INSTANTIATE_TEST_SUITE_P(EosState, VolumeRow,
                         testing::Values(VolumeCase{"Murnaghan", EosType::Murnaghan, 3, 4.0, 0.0,
                                                    36.035156, 244.140625, 4.0},
                                         VolumeCase{"BirchMurnaghan", EosType::BirchMurnaghan, 3,
                                                    4.0, 0.0, 34.898336, 226.479113, 3.400758},
                                         VolumeCase{"BirchMurnaghanKp5", EosType::BirchMurnaghan, 3,
                                                    5.0, 0.0, 39.096533, 273.972045, 4.157937},
                                         VolumeCase{"BirchMurnaghanOrder4", EosType::BirchMurnaghan,
                                                    4, 5.0, -0.05, nan, 278.801135, 4.300848},
                                         VolumeCase{"Vinet", EosType::Vinet, 3, 4.0, 0.0, 34.453224,
                                                    219.672481, 3.154798},
                                         VolumeCase{"NaturalStrain", EosType::NaturalStrain, 3, 4.0,
                                                    0.0, 34.117074, 214.902968, 3.004560}),
                         [](const auto& testParam) { return std::string(testParam.param.name); });

// Volumes of the start-up model (Birch-Murnaghan, 3rd order) to eight digits.
struct PressureCase {
    const char* name;
    EosType type;
    double P;
    double V;
};

class PressureRow : public testing::TestWithParam<PressureCase> {};

TEST_P(PressureRow, SolvesForTheVolumeThenCompletesFromIt) {
    const PressureCase& c = GetParam();
    const EosModel model = modelOf(c.type, 3);
    const EosState row = stateOfSolid(model, InputKind::Pressure, c.P);
    EXPECT_EQ(row.P, c.P);
    EXPECT_NEAR(row.V, c.V, 5e-7 * c.V);
    EXPECT_EQ(row.V, volumeAtPressure(model, c.P, Tref));
    EXPECT_EQ(row.ratio, row.V / 10.0);
    EXPECT_EQ(row.f, strainFromVolume(model, row.V));
    EXPECT_EQ(row.F, normalisedPressureFromStrain(model, row.f));
    EXPECT_EQ(row.K, bulkModulusAtVolume(model, row.V));
    EXPECT_EQ(row.Kp, bulkModulusDerivativeAtVolume(model, row.V));
}

INSTANTIATE_TEST_SUITE_P(
    EosState, PressureRow,
    testing::Values(PressureCase{"Hundred", EosType::BirchMurnaghan, 100.0, 6.5342206},
                    PressureCase{"Ten", EosType::BirchMurnaghan, 10.0, 9.1901945},
                    PressureCase{"One", EosType::BirchMurnaghan, 1.0, 9.9024214},
                    PressureCase{"Tension", EosType::BirchMurnaghan, -15.0, 12.765665},
                    PressureCase{"Vinet", EosType::Vinet, 100.0, 6.4621720},
                    PressureCase{"NaturalStrain", EosType::NaturalStrain, 100.0, 6.4138189},
                    PressureCase{"Murnaghan", EosType::Murnaghan, 100.0, 6.6874030}),
    [](const auto& testParam) { return std::string(testParam.param.name); });

TEST(EosState, PressureNoVolumeHasGivesNanAfterThePressure) {
    const EosState row =
        stateOfSolid(modelOf(EosType::BirchMurnaghan, 3), InputKind::Pressure, -20.0);
    EXPECT_EQ(row.P, -20.0);
    EXPECT_TRUE(std::isnan(row.V));
    EXPECT_TRUE(std::isnan(row.ratio));
    EXPECT_TRUE(std::isnan(row.f));
    EXPECT_TRUE(std::isnan(row.F));
    EXPECT_TRUE(std::isnan(row.K));
    EXPECT_TRUE(std::isnan(row.Kp));
}

TEST(EosState, MurnaghanAtItsLowestPressureHasAnInfiniteVolume) {
    const EosModel model = modelOf(EosType::Murnaghan, 3);
    EXPECT_EQ(stateOfSolid(model, InputKind::Pressure, -25.0).V, INFINITY);
    EXPECT_TRUE(std::isnan(stateOfSolid(model, InputKind::Pressure, -30.0).V));
}

struct StrainCase {
    const char* name;
    EosType type;
    EosOrder order;
    double Kp0;
    double V;
};

class StrainRow : public testing::TestWithParam<StrainCase> {};

// A strain, or the F it gives, taken back to a volume lands on the volume it came from.
TEST_P(StrainRow, LeadsBackToTheVolume) {
    const StrainCase& c = GetParam();
    const EosModel model = modelOf(c.type, c.order, c.Kp0);
    const EosState fromVolume = stateOfSolid(model, InputKind::Volume, c.V);

    const EosState fromStrain = stateOfSolid(model, InputKind::Strain, fromVolume.f);
    EXPECT_EQ(fromStrain.f, fromVolume.f);
    EXPECT_EQ(fromStrain.V, volumeFromStrain(model, fromVolume.f));
    EXPECT_NEAR(fromStrain.V, c.V, 1e-7 * c.V);
    EXPECT_EQ(fromStrain.F, fromVolume.F);
    EXPECT_EQ(fromStrain.P, pressureAtVolume(model, fromStrain.V, Tref));
    EXPECT_EQ(fromStrain.ratio, fromStrain.V / 10.0);
    EXPECT_EQ(fromStrain.K, bulkModulusAtVolume(model, fromStrain.V));
    EXPECT_EQ(fromStrain.Kp, bulkModulusDerivativeAtVolume(model, fromStrain.V));

    const EosState fromF = stateOfSolid(model, InputKind::NormalisedPressure, fromVolume.F);
    EXPECT_EQ(fromF.F, fromVolume.F);
    EXPECT_EQ(fromF.f, strainFromNormalisedPressure(model, fromVolume.F));
    EXPECT_EQ(fromF.V, volumeFromStrain(model, fromF.f));
    EXPECT_NEAR(fromF.V, c.V, 1e-6 * c.V);
    EXPECT_EQ(fromF.P, pressureAtVolume(model, fromF.V, Tref));
}

INSTANTIATE_TEST_SUITE_P(
    EosState, StrainRow,
    testing::Values(StrainCase{"BirchMurnaghan", EosType::BirchMurnaghan, 3, 4.5, 9.0},
                    StrainCase{"BirchMurnaghanTension", EosType::BirchMurnaghan, 3, 5.0, 11.0},
                    StrainCase{"Vinet", EosType::Vinet, 3, 4.5, 8.0},
                    StrainCase{"NaturalStrain", EosType::NaturalStrain, 3, 4.5, 7.0}),
    [](const auto& testParam) { return std::string(testParam.param.name); });

TEST(EosState, NormalisedPressureOfTheOtherQuadraticRoot) {
    EosModel model;
    model.parameters = defaultEosParameters;
    model.parameters.K0 = 160.0;
    model.parameters.Kp0 = 3.2;
    model.parameters.Kpp0 = -0.02;
    model.eosType = EosType::BirchMurnaghan;
    model.eosOrder = 4;
    const EosModel atTref = isothermalModelAt(model, Tref);
    const EosState fromVolume = stateOfSolid(atTref, InputKind::Volume, 9.5);
    EXPECT_NEAR(fromVolume.f, 0.0173935, 1e-7);
    EXPECT_NEAR(fromVolume.F, 156.698857, 1e-6);
    const EosState fromF = stateOfSolid(atTref, InputKind::NormalisedPressure, 156.698857);
    EXPECT_EQ(fromF.F, 156.698857);
    EXPECT_NEAR(fromF.f, 1.49521, 1e-5);
    EXPECT_NEAR(fromF.V, 1.25450, 1e-5);
}

TEST(EosState, AtTheReferenceTemperatureTheModelIsTheOneGiven) {
    EosModel given;
    given.parameters = defaultEosParameters;
    given.parameters.alpha0 = 3.0;
    given.parameters.alpha1 = 1.0;
    given.parameters.dKdT = -0.02;
    given.eosType = EosType::BirchMurnaghan;
    given.eosOrder = 2;
    const EosModel atT = isothermalModelAt(given, Tref);
    applyImpliedParameters(given);
    EXPECT_EQ(atT.parameters.V0, given.parameters.V0);
    EXPECT_EQ(atT.parameters.K0, given.parameters.K0);
    EXPECT_EQ(atT.parameters.Kp0, given.parameters.Kp0);
    EXPECT_EQ(atT.parameters.Kpp0, given.parameters.Kpp0);
    EXPECT_EQ(atT.parameters.Tref, Tref);
}

class IsothermalModel : public testing::TestWithParam<EosType> {};

// The model at T gives, with its own Tref, exactly what the engine gives for the model as given
// at T: the table at T is the engine's state at T.
TEST_P(IsothermalModel, AgreesWithTheEngineAtThatTemperature) {
    EosModel given;
    given.parameters = defaultEosParameters;
    given.parameters.Kp0 = 4.5;
    given.parameters.alpha0 = 3.0;
    given.parameters.alpha1 = 1.0;
    given.parameters.dKdT = -0.02;
    given.eosType = GetParam();
    given.eosOrder = 3;
    applyImpliedParameters(given);
    const double T = 350.0;
    const EosModel atT = isothermalModelAt(given, T);

    EXPECT_NEAR(atT.parameters.V0, 10.0172997, 1e-7);
    EXPECT_EQ(atT.parameters.V0, zeroPressureVolumeAt(given, T));
    EXPECT_EQ(atT.parameters.K0, zeroPressureBulkModulusAt(given, T));
    EXPECT_EQ(atT.parameters.Tref, T);
    EXPECT_EQ(atT.parameters.alpha0, 0.0);
    EXPECT_EQ(atT.parameters.alpha1, 0.0);
    EXPECT_EQ(atT.parameters.dKdT, 0.0);
    for (const double V : {7.0, 9.0, 10.0, 11.0}) {
        EXPECT_EQ(pressureAtVolume(atT, V, T), pressureAtVolume(given, V, T)) << "V = " << V;
    }
    for (const double P : {1.0, 10.0, 100.0}) {
        EXPECT_EQ(volumeAtPressure(atT, P, T), volumeAtPressure(given, P, T)) << "P = " << P;
    }
    EXPECT_EQ(stateOfSolid(atT, InputKind::Ratio, 1.0).P, 0.0);
}

INSTANTIATE_TEST_SUITE_P(EosState, IsothermalModel,
                         testing::Values(EosType::Murnaghan, EosType::BirchMurnaghan,
                                         EosType::Vinet, EosType::NaturalStrain));

TEST(EosState, ImpliedSecondDerivativeUsesTheBulkModulusAtT) {
    EosModel given;
    given.parameters = defaultEosParameters;
    given.parameters.dKdT = -0.5;
    given.eosType = EosType::BirchMurnaghan;
    given.eosOrder = 3;
    const EosModel atT = isothermalModelAt(given, 398.0);
    EXPECT_EQ(atT.parameters.K0, 50.0);
    EXPECT_EQ(atT.parameters.Kpp0, -3.8888888359069824 / 50.0);
}

} // namespace
} // namespace isoberg

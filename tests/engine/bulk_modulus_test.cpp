#include "engine/bulk_modulus.h"
#include "engine/pressure_volume.h"
#include "engine_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace isoberg {
namespace {

using test::modelOf;
using test::Tref;

struct ModulusCase {
    const char* name;
    EosModel model;
    double V;
    double P;
    double K;
    double Kp;
};

void PrintTo(const ModulusCase& c, std::ostream* os) {
    *os << c.name;
}

class BulkModulus : public ::testing::TestWithParam<ModulusCase> {};

TEST_P(BulkModulus, MatchesReferenceToThePrintedDigits) {
    const ModulusCase& c = GetParam();
    EXPECT_NEAR(pressureAtVolume(c.model, c.V, Tref), c.P, 5e-7);
    EXPECT_NEAR(bulkModulusAtVolume(c.model, c.V), c.K, 5e-7);
    EXPECT_NEAR(bulkModulusDerivativeAtVolume(c.model, c.V), c.Kp, 5e-7);
}

INSTANTIATE_TEST_SUITE_P(Table, BulkModulus,
                         ::testing::Values(ModulusCase{"Murnaghan", modelOf(EosType::Murnaghan, 3),
                                                       8.0, 36.035156, 244.140625, 4.0},
                                           ModulusCase{"BM3", modelOf(EosType::BirchMurnaghan, 3),
                                                       8.0, 34.898336, 226.479113, 3.400758},
                                           ModulusCase{"BM3Kp5",
                                                       modelOf(EosType::BirchMurnaghan, 3, 5.0),
                                                       8.0, 39.096533, 273.972045, 4.157937},
                                           ModulusCase{"Vinet", modelOf(EosType::Vinet, 3), 8.0,
                                                       34.453224, 219.672481, 3.154798},
                                           ModulusCase{"NS", modelOf(EosType::NaturalStrain, 3),
                                                       8.0, 34.117074, 214.902968, 3.004560}),
                         [](const auto& testParam) { return testParam.param.name; });

TEST(BulkModulus, BirchMurnaghanFourthOrder) {
    const EosModel model = modelOf(EosType::BirchMurnaghan, 4, 5.0, -0.05);
    EXPECT_NEAR(bulkModulusAtVolume(model, 8.0), 278.801135, 5e-7);
    EXPECT_NEAR(bulkModulusDerivativeAtVolume(model, 8.0), 4.300848, 5e-7);
}

TEST(BulkModulus, ClosedFormsAtV0) {
    for (EosOrder order : {2, 3, 4}) {
        const EosModel bm = modelOf(EosType::BirchMurnaghan, order, 5.0, -0.05);
        EXPECT_EQ(bulkModulusAtVolume(bm, 10.0), 100.0);
        EXPECT_DOUBLE_EQ(bulkModulusDerivativeAtVolume(bm, 10.0), order == 2 ? 4.0 : 5.0);
        const EosModel mu = modelOf(EosType::Murnaghan, order, 5.0);
        EXPECT_EQ(bulkModulusAtVolume(mu, 10.0), 100.0);
        EXPECT_EQ(bulkModulusDerivativeAtVolume(mu, 6.0), 5.0);
    }
}

TEST(BulkModulus, NumericalFormsAtV0AreCloseToK0AndKp0) {
    const EosModel vinet = modelOf(EosType::Vinet, 3);
    EXPECT_NEAR(bulkModulusAtVolume(vinet, 10.0), 100.000007, 5e-7);
    EXPECT_NEAR(bulkModulusDerivativeAtVolume(vinet, 10.0), 4.0, 1e-3);
    const EosModel ns = modelOf(EosType::NaturalStrain, 3);
    EXPECT_NEAR(bulkModulusAtVolume(ns, 10.0), 100.0, 1e-4);
    EXPECT_NEAR(bulkModulusDerivativeAtVolume(ns, 10.0), 4.0, 1e-3);
}

TEST(BulkModulus, SecondOrderBirchMurnaghanIgnoresKp0AndKpp0) {
    EosModel a = modelOf(EosType::BirchMurnaghan, 2);
    EosModel b = a;
    b.parameters.Kp0 = 7.0;
    b.parameters.Kpp0 = 1.0;
    EXPECT_EQ(bulkModulusAtVolume(a, 7.5), bulkModulusAtVolume(b, 7.5));
    EXPECT_EQ(bulkModulusDerivativeAtVolume(a, 7.5), bulkModulusDerivativeAtVolume(b, 7.5));
}

TEST(BulkModulus, BirchMurnaghanDerivativeAgreesWithACentralDifference) {
    for (EosOrder order : {2, 3, 4}) {
        const EosModel model = modelOf(EosType::BirchMurnaghan, order, 5.0, -0.05);
        const double V = 8.0;
        const double h = V * 9.999999747378752e-05;
        const double numerical =
            (bulkModulusAtVolume(model, V - h) - bulkModulusAtVolume(model, V + h)) /
            (pressureAtVolume(model, V - h, Tref) - pressureAtVolume(model, V + h, Tref));
        EXPECT_NEAR(bulkModulusDerivativeAtVolume(model, V), numerical, 1e-5) << order;
    }
}

TEST(BulkModulus, ZeroVolume) {
    const EosModel mu = modelOf(EosType::Murnaghan, 3);
    EXPECT_EQ(bulkModulusAtVolume(mu, 0.0), std::numeric_limits<double>::infinity());
    EXPECT_EQ(bulkModulusDerivativeAtVolume(mu, 0.0), 4.0);
    for (EosType type : {EosType::BirchMurnaghan, EosType::Vinet, EosType::NaturalStrain}) {
        const EosModel model = modelOf(type, 3);
        EXPECT_TRUE(std::isnan(bulkModulusAtVolume(model, 0.0))) << static_cast<int>(type);
        EXPECT_TRUE(std::isnan(bulkModulusDerivativeAtVolume(model, 0.0)))
            << static_cast<int>(type);
    }
    EXPECT_FALSE(std::isfinite(bulkModulusAtVolume(modelOf(EosType::BirchMurnaghan, 4), 0.0)));
}

} // namespace
} // namespace isoberg

#include "pressure_kernel.h"

#include "engine/eos_catalogue.h"
#include "engine/eos_state.h"
#include "engine/pressure_volume.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

namespace isoberg::python {
namespace {

struct KernelCase {
    const char* name;
    EosType type;
    EosOrder order;
    double Kp0;
    double Kpp0;
};

void PrintTo(const KernelCase& c, std::ostream* os) {
    *os << c.name;
}

EosModel modelOf(const KernelCase& c) {
    EosModel model;
    model.parameters = defaultEosParameters;
    model.parameters.Kp0 = c.Kp0;
    model.parameters.Kpp0 = c.Kpp0;
    model.parameters.alpha0 = 2.5;
    model.parameters.dKdT = -0.01;
    model.eosType = c.type;
    model.eosOrder = c.order;
    applyImpliedParameters(model);
    return isothermalModelAt(model, 700.0);
}

// Volumes from deep compression (V0/40) to far tension (4 V0), V0 itself among them, and an
// odd count so that the vector loop has a tail.
std::vector<double> volumes() {
    std::vector<double> V;
    for (int i = 0; i <= 20001; ++i) {
        V.push_back(10.0 * std::exp(-3.7 + 5.1 * i / 20001.0));
    }
    V.push_back(10.0);
    return V;
}

class ArrayPressure : public ::testing::TestWithParam<KernelCase> {};

TEST_P(ArrayPressure, IsWithinTheStatedBoundOfTheScalarPressure) {
    const EosModel model = modelOf(GetParam());
    const std::vector<double> V = volumes();
    std::vector<double> fast(V.size());
    std::vector<double> exact(V.size());
    ASSERT_TRUE(pressuresAtVolumes(model, V.data(), fast.data(), V.size()));
    ASSERT_TRUE(exactPressuresAtVolumes(model, V.data(), exact.data(), V.size()));
    double worst = 0.0;
    for (std::size_t i = 0; i < V.size(); ++i) {
        // The exact loop is pressureAtVolume itself.
        ASSERT_EQ(exact[i], pressureAtVolume(model, V[i], model.parameters.Tref)) << V[i];
        const double ulps =
            std::abs(fast[i] - exact[i]) / (0x1p-52 * pressureErrorScale(model, V[i]));
        worst = std::max(worst, ulps);
        EXPECT_LE(ulps, arrayPressureUlps) << "at V = " << V[i];
    }
    RecordProperty("worst_ulps", std::to_string(worst));
}

TEST_P(ArrayPressure, RefusesVolumesThatAreNotAbove0) {
    const EosModel model = modelOf(GetParam());
    for (const double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity()}) {
        for (std::size_t at : {0U, 5U, 6U}) {
            std::vector<double> V(7, 8.0);
            V[at] = bad;
            std::vector<double> P(V.size());
            EXPECT_FALSE(pressuresAtVolumes(model, V.data(), P.data(), V.size())) << bad << at;
            EXPECT_FALSE(exactPressuresAtVolumes(model, V.data(), P.data(), V.size()));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ArrayPressure,
    ::testing::Values(KernelCase{"BM2", EosType::BirchMurnaghan, 2, 4.0, 0.0},
                      KernelCase{"BM3", EosType::BirchMurnaghan, 3, 4.0, 0.0},
                      KernelCase{"BM3Soft", EosType::BirchMurnaghan, 3, 2.5, 0.0},
                      KernelCase{"BM4", EosType::BirchMurnaghan, 4, 5.5, -0.09},
                      KernelCase{"Vinet2", EosType::Vinet, 2, 1.0, 0.0},
                      KernelCase{"Vinet3", EosType::Vinet, 3, 6.0, 0.0},
                      KernelCase{"NS2", EosType::NaturalStrain, 2, 2.0, 0.0},
                      KernelCase{"NS3", EosType::NaturalStrain, 3, 4.5, 0.0},
                      KernelCase{"NS4", EosType::NaturalStrain, 4, 4.0, -0.03},
                      KernelCase{"Murnaghan", EosType::Murnaghan, 3, 4.0, 0.0},
                      KernelCase{"MurnaghanNegative", EosType::Murnaghan, 3, -2.0, 0.0}),
    [](const auto& testParam) { return testParam.param.name; });

} // namespace
} // namespace isoberg::python

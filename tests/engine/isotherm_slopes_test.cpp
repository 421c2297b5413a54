#include "engine/isotherm_slopes.h"

#include "engine/bulk_modulus.h"
#include "engine/eos_catalogue.h"
#include "engine/pressure_volume.h"
#include "support/eos_models.h"
#include "support/print_case.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace isoberg {
namespace {

using test::PrintTo;

struct IsothermCase {
    std::string name;
    EosModel model;
};

// Every form at every offered order, with a typed K''0 where the order leaves it free so that
// the pressure depends on K0 beyond its scale.
std::vector<IsothermCase> everyIsotherm() {
    std::vector<IsothermCase> cases;
    for (const EosForm& form : eosCatalogue) {
        const OfferedOrders offered = offeredOrders(form.type);
        for (const EosOrder order : offered.view()) {
            cases.push_back({std::string(form.shortName) + std::to_string(order),
                             test::modelOf(form.type, order, 4.5, -0.06)});
        }
    }
    return cases;
}

// The derivative of f at z by central differences at steps h and 2h, Richardson-extrapolated:
// its truncation error is of order h^4.
template <typename F> double centralDifference(F f, double z, double h) {
    return (8.0 * (f(z + h) - f(z - h)) - (f(z + 2.0 * h) - f(z - 2.0 * h))) / (12.0 * h);
}

class IsothermSlopesCase : public ::testing::TestWithParam<IsothermCase> {};

// K = dP/du, dK/du and dP/dK0 against central differences of the engine's own P, from 40%
// compression to 5% expansion; the exact K and K' against the calculator's values.
TEST_P(IsothermSlopesCase, MatchCentralDifferences) {
    const EosModel& model = GetParam().model;
    const double K0 = model.parameters.K0;
    constexpr double h = 1e-3;
    for (const double ratio : {0.6, 0.75, 0.9, 0.99, 1.0, 1.05}) {
        SCOPED_TRACE(ratio);
        const double u = -std::log(ratio);
        const IsothermSlopes s = isothermSlopesAtCompression(model, 1.0 / ratio, K0);
        EXPECT_EQ(s.P, pressureAtCompression(model, 1.0 / ratio, K0));
        // The form's own P is the engine's within a few ulps, with the same slopes.
        const IsothermSlopes own = isothermSlopesOfForm(model, 1.0 / ratio, K0);
        EXPECT_NEAR(own.P, s.P, 1e-14 * K0);
        EXPECT_EQ(own.K, s.K);
        EXPECT_EQ(own.dKdu, s.dKdu);
        const double K = centralDifference(
            [&](double w) { return pressureAtCompression(model, std::exp(w), K0); }, u, h);
        EXPECT_NEAR(s.K, K, 1e-9 * std::abs(K));
        const double dKdu = centralDifference(
            [&](double w) { return isothermSlopesAtCompression(model, std::exp(w), K0).K; }, u, h);
        EXPECT_NEAR(s.dKdu, dKdu, 1e-9 * std::abs(dKdu));
        const double dPdK0 = centralDifference(
            [&](double k) { return pressureAtCompression(model, 1.0 / ratio, k); }, K0, h * K0);
        EXPECT_NEAR(s.dPdK0, dPdK0, 1e-12);

        const double V = ratio * model.parameters.V0;
        EXPECT_EQ(exactBulkModulusAtVolume(model, V), s.K);
        EXPECT_EQ(exactBulkModulusDerivativeAtVolume(model, V), s.dKdu / s.K);
        // The calculator's difference quotients have a relative step of 1e-4.
        EXPECT_NEAR(exactBulkModulusAtVolume(model, V), bulkModulusAtVolume(model, V), 1e-6 * s.K);
        EXPECT_NEAR(exactBulkModulusDerivativeAtVolume(model, V),
                    bulkModulusDerivativeAtVolume(model, V), 1e-5);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryForm, IsothermSlopesCase, ::testing::ValuesIn(everyIsotherm()),
                         test::caseName<IsothermCase>);

} // namespace
} // namespace isoberg

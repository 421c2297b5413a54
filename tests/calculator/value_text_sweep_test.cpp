#include "calculator/value_text.h"
#include "engine/eos_catalogue.h"
#include "engine/eos_state.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>

// Near every power of ten a computed value rounds up into one more digit: a volume one ulp
// below a round V0, a bulk modulus a hair below a round K0. Over every form and order, with
// round V0 and K0 and pressures near zero, the display shows each of V, K and K' whenever its
// rounded value fits the width at all.
namespace isoberg {
namespace {

// Whether x, rounded to no decimals, fits n characters with its sign and the point: the
// narrowest text the display could give it.
bool fitsWithoutDecimals(double x, int n) {
    const double rounded = std::nearbyint(x); // ties to even, as the display rounds
    char digits[32];
    const auto written = std::to_chars(digits, digits + sizeof digits, std::fabs(rounded),
                                       std::chars_format::fixed, 0);
    const int sign = x < 0.0 && rounded != 0.0 ? 1 : 0;
    return sign + static_cast<int>(written.ptr - digits) + 1 <= n;
}

bool allAsterisks(const std::string& text) {
    return text.find_first_not_of('*') == std::string::npos;
}

TEST(ValueTextSweep, RoundModelsNearZeroPressureShowEveryValueThatFits) {
    int shown = 0;
    int carried = 0; // values whose rounding added a digit before the point
    for (const EosForm& form : eosCatalogue) {
        const OfferedOrders orders = offeredOrders(form.type);
        for (const EosOrder order : orders.view()) {
            for (const double V0 : {1.0, 10.0, 100.0, 1000.0}) {
                for (const double K0 : {1.0, 10.0, 100.0, 1000.0}) {
                    EosModel model;
                    model.parameters = defaultEosParameters;
                    model.parameters.V0 = V0;
                    model.parameters.K0 = K0;
                    model.eosType = form.type;
                    model.eosOrder = order;
                    applyImpliedParameters(model);
                    for (const double scale : {0.0, 1e-12, -1e-12, 1e-9, -1e-9, 1e-7, -1e-7}) {
                        const EosState state = stateOfSolid(model, InputKind::Pressure, scale * K0);
                        for (const double value : {state.V, state.K, state.Kp}) {
                            if (!std::isfinite(value)) {
                                continue;
                            }
                            for (int width = 2; width <= 8; ++width) {
                                const std::string text = formatValue(value, width);
                                ++shown;
                                if (fitsWithoutDecimals(value, width)) {
                                    EXPECT_FALSE(allAsterisks(text))
                                        << form.displayName << " order " << order << " V0 " << V0
                                        << " K0 " << K0 << " P " << scale * K0 << ": " << value
                                        << " at " << width;
                                } else {
                                    EXPECT_TRUE(allAsterisks(text)) << value << " at " << width;
                                }
                                const double magnitude = std::fabs(value);
                                const double power =
                                    std::pow(10.0, std::ceil(std::log10(magnitude)));
                                double read = 0.0;
                                if (!allAsterisks(text) && magnitude < power &&
                                    readNumber(text, read) && std::fabs(read) >= power) {
                                    ++carried;
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(shown, 10000);
    // The sweep reaches the case it is about many times over.
    EXPECT_GT(carried, 100);
}

} // namespace
} // namespace isoberg

#include "tetragonal_cells.h"

#include "engine/single_precision.h"

#include <cmath>
#include <sstream>

namespace isoberg::test {

double axialPressure(const AxialModel& model, double V, double T) {
    // The exponents 7/3, 5/3 and 2/3 rounded to single precision, as the engine's form takes them
    // after the published tables: exact thirds move l/l0 by 1e-8 at 30 GPa.
    using namespace single_precision;
    const double x = model.V0 / V;
    const double isotherm = 1.5 * model.K0 * (std::pow(x, sevenThirds) - std::pow(x, fiveThirds)) *
                            (1.0 + 0.75 * (model.Kp0 - 4.0) * (std::pow(x, twoThirds) - 1.0));
    return isotherm + (model.alphaKT + model.dKdTV * std::log(model.V0 / V)) * (T - model.Tref);
}

double axialVolume(const AxialModel& model, double P, double T) {
    // P falls as V grows over the bracket.
    double low = 0.5 * model.V0;
    double high = 1.5 * model.V0;
    for (;;) {
        const double middle = 0.5 * (low + high);
        if (middle <= low || middle >= high) {
            return middle;
        }
        (axialPressure(model, middle, T) > P ? low : high) = middle;
    }
}

AxialModel tetragonalA() {
    return {std::pow(4.18, 3), 256.0, 4.9, 0.004, 0.003};
}

AxialModel tetragonalC() {
    return {std::pow(2.665, 3), 554.0, 4.0, 0.0015, 0.002};
}

std::vector<TetragonalRow> tetragonalRows() {
    std::vector<TetragonalRow> rows;
    const double sigma = 0.0002;
    for (const double T : {300.0, 700.0, 1100.0, 1500.0}) {
        for (const double P : {0.0001, 5.0, 10.0, 15.0, 20.0, 25.0, 30.0}) {
            const auto n = static_cast<double>(rows.size());
            const double a = std::cbrt(axialVolume(tetragonalA(), P, T));
            const double c = std::cbrt(axialVolume(tetragonalC(), P, T));
            rows.push_back({P, 0.05, a + 0.5 * sigma * std::sin(1.3 * n), sigma,
                            c + 0.5 * sigma * std::cos(1.7 * n), sigma, T});
        }
    }
    return rows;
}

std::string tetragonalFile() {
    std::ostringstream text;
    text.precision(17);
    text << "P,sigP,a,siga,c,sigc,T\n";
    for (const TetragonalRow& row : tetragonalRows()) {
        text << row.P << ',' << row.sigP << ',' << row.a << ',' << row.siga << ',' << row.c << ','
             << row.sigc << ',' << row.T << '\n';
    }
    return text.str();
}

} // namespace isoberg::test

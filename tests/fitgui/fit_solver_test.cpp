#include "fit_solver.h"

#include "fit/eos_fit.h"
#include "fit/pv_data.h"
#include "fit/pvt_fit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

// The window's fits through its solver module. The same tests run three times (see
// CMakeLists.txt): with the module of this build, and with a file of the module's name put in
// its way through LD_LIBRARY_PATH, once not a library at all and once a module of another
// build. ISOBERG_EXPECTED_SOLVER_FAILURE then holds the start of the reason the fits must give.
namespace isoberg::fitgui {
namespace {

PvData mgoData() {
    std::ifstream file(ISOBERG_DATA_DIR "/MgO_Dewaele2000.csv");
    std::stringstream text;
    text << file.rdbuf();
    PvReadError error;
    return readPvData(text.str(), {}, error).value();
}

const char* expectedFailure() {
    return std::getenv("ISOBERG_EXPECTED_SOLVER_FAILURE");
}

TEST(FitSolverModule, AnIsothermalFitIsTheLibrarysOrAFailureThatSaysWhy) {
    const PvData data = mgoData();
    const FitResult fit = fitIsotherm(data, FitOptions{});
    if (expectedFailure() == nullptr) {
        const FitResult library = fitEquationOfState(data, FitOptions{});
        ASSERT_TRUE(fit.converged()) << fit.message;
        EXPECT_EQ(fit.model.parameters.K0, library.model.parameters.K0);
        EXPECT_EQ(fit.esd, library.esd);
    } else {
        EXPECT_FALSE(fit.converged());
        EXPECT_EQ(fit.message.rfind(expectedFailure(), 0), 0U) << fit.message;
        EXPECT_EQ(fit.model.parameters.K0, EosModel{}.parameters.K0);
    }
}

TEST(FitSolverModule, AFitOverTemperatureIsTheLibrarysOrAFailureThatSaysWhy) {
    PvData data = mgoData();
    for (PvPoint& point : data.points) {
        point.T = 300.0;
    }
    PvtFitOptions options;
    options.thermalKind = ThermalKind::CalculatorExpansion;
    const PvtFitResult fit = fitOverTemperature(data, options);
    const PvtFitResult library = fitPvtEquationOfState(data, options);
    if (expectedFailure() == nullptr) {
        EXPECT_EQ(fit.status, library.status);
        EXPECT_EQ(fit.message, library.message);
    } else {
        EXPECT_FALSE(fit.converged());
        EXPECT_EQ(fit.message.rfind(expectedFailure(), 0), 0U) << fit.message;
    }
}

} // namespace
} // namespace isoberg::fitgui

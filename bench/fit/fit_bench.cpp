// The fitter's goals: the MgO Birch-Murnaghan 3rd-order fit in the library (under 1 ms), a
// whole isoberg-fit run as a user starts it (under 20 ms), and 1000 points (under 20 ms).
#include "fit/eos_fit.h"
#include "isoberg-fit/fit_command.h"

#include "engine/pressure_volume.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>

extern char** environ;

namespace isoberg {
namespace {

PvData mgoData() {
    std::ifstream file(ISOBERG_MGO_DATA, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    PvReadError error;
    return readPvData(text, {}, error).value();
}

FitOptions bm3At300() {
    FitOptions options;
    options.temperature = 300.0;
    return options;
}

void BM_FitMgOBm3(benchmark::State& state) {
    const PvData data = mgoData();
    const FitOptions options = bm3At300();
    for (auto _ : state) {
        const FitResult fit = fitEquationOfState(data, options);
        if (!fit.converged()) {
            state.SkipWithError("the fit failed");
            break;
        }
        benchmark::DoNotOptimize(fit.model.parameters.K0);
    }
}
BENCHMARK(BM_FitMgOBm3)->Unit(benchmark::kMicrosecond);

// isoberg-fit MgO.csv > /dev/null as a process: start-up, reading, the fit and the report.
void BM_FitCommandProcessMgO(benchmark::State& state) {
    std::string program = ISOBERG_FIT_EXECUTABLE;
    std::string file = ISOBERG_MGO_DATA;
    char* const argv[] = {program.data(), file.data(), nullptr};
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        int status = 0;
        const bool ran =
            posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) == 0 &&
            waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        posix_spawn_file_actions_destroy(&actions);
        if (!ran) {
            state.SkipWithError("isoberg-fit failed");
            break;
        }
    }
}
BENCHMARK(BM_FitCommandProcessMgO)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same run in-process: what the program itself costs without process start-up.
void BM_FitCommandInProcessMgO(benchmark::State& state) {
    std::ofstream devNull("/dev/null");
    std::istringstream noInput;
    const char* const argv[] = {"isoberg-fit", ISOBERG_MGO_DATA};
    for (auto _ : state) {
        if (runFitCommand(2, argv, noInput, devNull, std::cerr) != 0) {
            state.SkipWithError("isoberg-fit failed");
            break;
        }
    }
}
BENCHMARK(BM_FitCommandInProcessMgO)->Unit(benchmark::kMillisecond);

// 1000 noisy points of a Birch-Murnaghan 3rd-order solid from V0 to 0.7 V0.
PvData thousandPoints(bool bothSigmas) {
    EosModel model;
    model.parameters = defaultEosParameters;
    model.parameters.V0 = 74.7;
    model.parameters.K0 = 160.0;
    model.parameters.Kp0 = 4.2;
    model.eosType = EosType::BirchMurnaghan;
    model.eosOrder = 3;
    model.parameters.Tref = 300.0;
    applyImpliedParameters(model);
    std::mt19937_64 random(7);
    std::normal_distribution<double> normal;
    PvData data;
    data.hasSigP = true;
    data.hasSigV = bothSigmas;
    for (int i = 0; i < 1000; ++i) {
        PvPoint point;
        point.V = model.parameters.V0 * (1.0 - 0.3 * i / 999.0);
        point.P = pressureAtVolume(model, point.V, 300.0);
        point.sigP = 0.02 * point.P + 0.1;
        point.sigV = bothSigmas ? 0.005 : 0.0;
        point.P += point.sigP * normal(random);
        point.V += point.sigV * normal(random);
        point.row = static_cast<std::size_t>(i) + 1;
        data.points.push_back(point);
    }
    return data;
}

void BM_FitThousandPoints(benchmark::State& state) {
    const PvData data = thousandPoints(state.range(0) != 0);
    const FitOptions options = bm3At300();
    for (auto _ : state) {
        const FitResult fit = fitEquationOfState(data, options);
        if (!fit.converged()) {
            state.SkipWithError("the fit failed");
            break;
        }
        benchmark::DoNotOptimize(fit.model.parameters.K0);
    }
}
// 0: sigP only (pressure residuals); 1: sigP and sigV (orthogonal distances).
BENCHMARK(BM_FitThousandPoints)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace isoberg

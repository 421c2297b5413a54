// The energy-volume fit's goal: one fit of an 11-point scan in the library under 100 µs.
#include "fit/energy_fit.h"

#include <benchmark/benchmark.h>

#include <random>

namespace isoberg {
namespace {

// Eleven tungsten-like cells from 0.88 V0 to 1.12 V0 with 1 meV of noise, at -4e5 eV as an
// all-electron calculation gives them.
EnergyVolumeData tungstenScan(EosType type) {
    EosModel model;
    model.parameters.V0 = 16.5;
    model.parameters.K0 = 310.0;
    model.parameters.Kp0 = 4.3;
    model.eosType = type;
    model.eosOrder = 3;
    applyImpliedParameters(model);
    std::mt19937_64 random(11);
    std::normal_distribution<double> noise(0.0, 1e-3);
    EnergyVolumeData data;
    for (int i = 0; i < 11; ++i) {
        const double V = model.parameters.V0 * (0.88 + 0.024 * i);
        data.V.push_back(V);
        data.E.push_back(
            -4e5 + units::electronVoltPerGigapascalCubicAngstrom * energyAtVolume(model, 0.0, V) +
            noise(random));
    }
    return data;
}

void fitScan(benchmark::State& state, EosType type) {
    const EnergyVolumeData data = tungstenScan(type);
    EnergyFitOptions options;
    options.eosType = type;
    for (auto _ : state) {
        const EnergyFitResult fit = fitEnergyVolume(data, options);
        if (!fit.converged()) {
            state.SkipWithError("the fit failed");
            break;
        }
        benchmark::DoNotOptimize(fit.model.parameters.K0);
    }
}

void BM_FitEnergyBm3Eleven(benchmark::State& state) {
    fitScan(state, EosType::BirchMurnaghan);
}
BENCHMARK(BM_FitEnergyBm3Eleven)->Unit(benchmark::kMicrosecond);

void BM_FitEnergyVinet3Eleven(benchmark::State& state) {
    fitScan(state, EosType::Vinet);
}
BENCHMARK(BM_FitEnergyVinet3Eleven)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace isoberg

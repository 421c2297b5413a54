// The array pressure over a million volumes on one thread: the SLEEF vector loop beside the
// engine's scalar pressure with the model's constants hoisted, and the plain pressureAtVolume.
#include "pressure_kernel.h"

#include "engine/eos_state.h"
#include "engine/pressure_volume.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace isoberg::python {
namespace {

constexpr std::size_t count = 1'000'000;

EosModel modelOf(EosType type) {
    EosModel model;
    model.parameters = defaultEosParameters;
    model.eosType = type;
    model.eosOrder = 3;
    applyImpliedParameters(model);
    return isothermalModelAt(model, model.parameters.Tref);
}

std::vector<double> volumes() {
    std::vector<double> V(count);
    for (std::size_t i = 0; i < count; ++i) {
        V[i] = 6.0 + 8.0 * static_cast<double>(i) / static_cast<double>(count);
    }
    return V;
}

template <typename Loop> void overVolumes(benchmark::State& state, EosType type, Loop loop) {
    const EosModel model = modelOf(type);
    const std::vector<double> V = volumes();
    std::vector<double> P(count);
    for (auto _ : state) {
        benchmark::DoNotOptimize(loop(model, V.data(), P.data(), count));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}

const auto plain = [](const EosModel& m, const double* V, double* P, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        P[i] = pressureAtVolume(m, V[i], m.parameters.Tref);
    }
    return true;
};

void BM_VectorPressure_BM3(benchmark::State& s) {
    overVolumes(s, EosType::BirchMurnaghan, pressuresAtVolumes);
}
void BM_HoistedPressure_BM3(benchmark::State& s) {
    overVolumes(s, EosType::BirchMurnaghan, exactPressuresAtVolumes);
}
void BM_PlainPressure_BM3(benchmark::State& s) {
    overVolumes(s, EosType::BirchMurnaghan, plain);
}
void BM_VectorPressure_Vinet3(benchmark::State& s) {
    overVolumes(s, EosType::Vinet, pressuresAtVolumes);
}
void BM_HoistedPressure_Vinet3(benchmark::State& s) {
    overVolumes(s, EosType::Vinet, exactPressuresAtVolumes);
}

BENCHMARK(BM_VectorPressure_BM3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HoistedPressure_BM3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPressure_BM3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorPressure_Vinet3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HoistedPressure_Vinet3)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace isoberg::python

BENCHMARK_MAIN();

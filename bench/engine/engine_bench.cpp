// Engine costs beside their floors: each Floor_ benchmark makes the same pow/exp/log calls on the
// same arguments as the engine operation named after it, and nothing else, so engine/floor is
// the overhead of the engine's own arithmetic and control flow.
#include "engine/bulk_modulus.h"
#include "engine/pressure_volume.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace isoberg {
namespace {

constexpr double Tref = 298.0;

EosModel modelOf(EosType type, EosOrder order = 3) {
    EosModel model;
    model.parameters = defaultEosParameters;
    model.eosType = type;
    model.eosOrder = order;
    applyImpliedParameters(model);
    return model;
}

// The elementary functions of one form at one volume, on their arguments.
double elementaryCallsOfForm(EosType type, double V0, double V) {
    const double x = V0 / V;
    switch (type) {
    case EosType::BirchMurnaghan:
        return std::pow(x, 0.6666666865348816) + std::pow(x, 2.3333332538604736) +
               std::pow(x, 1.6666666269302368);
    case EosType::Vinet:
        return std::exp(std::pow(x, -0.3333333432674408) * 4.5);
    case EosType::NaturalStrain:
        return std::log(x);
    default:
        return std::pow(x, 4.0);
    }
}

// pressureAtVolume: the exponential of V0(T), then the form. With thermalOnce (the volume
// search) V0(T) is computed once for all volumes.
void floorOfPressures(benchmark::State& state, EosType type, const std::vector<double>& volumes,
                      bool thermalOnce = false) {
    double thermal = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(thermal);
        double sum = thermalOnce ? std::exp(thermal) : 0.0;
        for (double V : volumes) {
            if (!thermalOnce) {
                benchmark::DoNotOptimize(thermal);
                sum += std::exp(thermal);
            }
            sum += elementaryCallsOfForm(type, 10.0, V);
        }
        benchmark::DoNotOptimize(sum);
    }
}

const EosType types[] = {EosType::Murnaghan, EosType::BirchMurnaghan, EosType::Vinet,
                         EosType::NaturalStrain};

void BM_PressureAtVolume(benchmark::State& state) {
    const EosModel model = modelOf(types[state.range(0)]);
    double V = 8.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(V);
        benchmark::DoNotOptimize(pressureAtVolume(model, V, Tref));
    }
}
BENCHMARK(BM_PressureAtVolume)->DenseRange(0, 3)->ArgName("type");

void Floor_PressureAtVolume(benchmark::State& state) {
    floorOfPressures(state, types[state.range(0)], {8.0});
}
BENCHMARK(Floor_PressureAtVolume)->DenseRange(0, 3)->ArgName("type");

// The trial volumes of a search: the start, one step up, the walk down by 1% of V0 to the
// sign change, then the closing steps near the root.
std::vector<double> trialVolumes(double root, int closingSteps) {
    std::vector<double> volumes{9.5, 9.6};
    for (double V = 9.5; V > root - 0.1; V -= 0.1) {
        volumes.push_back(V);
    }
    for (int i = 0; i < closingSteps; ++i) {
        volumes.push_back(root + 0.01 / (i + 1));
    }
    return volumes;
}

void BM_VolumeAtPressureTypical(benchmark::State& state) {
    const EosModel model = modelOf(EosType::BirchMurnaghan);
    double P = 100.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(P);
        benchmark::DoNotOptimize(volumeAtPressure(model, P, Tref));
    }
    state.counters["evaluations"] = solveVolumeAtPressure(model, P, Tref).steps + 1;
}
BENCHMARK(BM_VolumeAtPressureTypical);

void Floor_VolumeAtPressureTypical(benchmark::State& state) {
    const EosModel model = modelOf(EosType::BirchMurnaghan);
    const int evaluations = solveVolumeAtPressure(model, 100.0, Tref).steps + 1;
    std::vector<double> volumes = trialVolumes(6.5342206, 0);
    const int closing = evaluations - static_cast<int>(volumes.size());
    volumes = trialVolumes(6.5342206, closing > 0 ? closing : 0);
    volumes.resize(static_cast<std::size_t>(evaluations));
    floorOfPressures(state, EosType::BirchMurnaghan, volumes, true);
    state.counters["evaluations"] = static_cast<double>(volumes.size());
}
BENCHMARK(Floor_VolumeAtPressureTypical);

// An unreachable tension: every one of the 10001 steps is taken.
void BM_VolumeAtPressureWorst(benchmark::State& state) {
    const EosModel model = modelOf(EosType::BirchMurnaghan);
    double P = -20.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(P);
        benchmark::DoNotOptimize(volumeAtPressure(model, P, Tref));
    }
    state.counters["evaluations"] = solveVolumeAtPressure(model, P, Tref).steps + 1;
}
BENCHMARK(BM_VolumeAtPressureWorst)->Unit(benchmark::kMicrosecond);

void Floor_VolumeAtPressureWorst(benchmark::State& state) {
    // The walk ends swinging about the volume of lowest pressure.
    std::vector<double> volumes = trialVolumes(12.9, 0);
    while (volumes.size() < 10002) {
        volumes.push_back(volumes.size() % 2 == 0 ? 12.9 : 13.0);
    }
    floorOfPressures(state, EosType::BirchMurnaghan, volumes, true);
    state.counters["evaluations"] = static_cast<double>(volumes.size());
}
BENCHMARK(Floor_VolumeAtPressureWorst)->Unit(benchmark::kMicrosecond);

void BM_BulkModulusAtVolume(benchmark::State& state) {
    const EosModel model = modelOf(types[state.range(0)]);
    double V = 8.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(V);
        benchmark::DoNotOptimize(bulkModulusAtVolume(model, V));
    }
}
BENCHMARK(BM_BulkModulusAtVolume)->DenseRange(0, 3)->ArgName("type");

void BM_BulkModulusDerivativeAtVolume(benchmark::State& state) {
    const EosModel model = modelOf(types[state.range(0)]);
    double V = 8.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(V);
        benchmark::DoNotOptimize(bulkModulusDerivativeAtVolume(model, V));
    }
}
BENCHMARK(BM_BulkModulusDerivativeAtVolume)->DenseRange(0, 3)->ArgName("type");

// The numerical forms evaluate the pressure at V -+ h (K) and at the six volumes of K'.
std::vector<double> differenceVolumes(double V, bool derivative) {
    const double h = V * 9.999999747378752e-05;
    if (!derivative) {
        return {V - h, V + h};
    }
    const double Vm = V - h;
    const double Vp = V + h;
    const double hm = Vm * 9.999999747378752e-05;
    const double hp = Vp * 9.999999747378752e-05;
    return {Vm - hm, Vm + hm, Vp - hp, Vp + hp, Vm, Vp};
}

void floorOfModulus(benchmark::State& state, bool derivative) {
    const EosType type = types[state.range(0)];
    double V = 8.0;
    if (type == EosType::Vinet || type == EosType::NaturalStrain) {
        floorOfPressures(state, type, differenceVolumes(V, derivative));
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(V);
        double sum = 0.0;
        if (type == EosType::BirchMurnaghan) {
            const double f = (std::pow(10.0 / V, 0.6666666865348816) - 1.0) * 0.5;
            sum = derivative ? f : std::pow(f * 2.0 + 1.0, 2.5);
        } else if (!derivative) {
            sum = std::exp(V - V) + elementaryCallsOfForm(type, 10.0, V);
        }
        benchmark::DoNotOptimize(sum);
    }
}

void Floor_BulkModulusAtVolume(benchmark::State& state) {
    floorOfModulus(state, false);
}
BENCHMARK(Floor_BulkModulusAtVolume)->DenseRange(0, 3)->ArgName("type");

void Floor_BulkModulusDerivativeAtVolume(benchmark::State& state) {
    floorOfModulus(state, true);
}
BENCHMARK(Floor_BulkModulusDerivativeAtVolume)->DenseRange(0, 3)->ArgName("type");

} // namespace
} // namespace isoberg

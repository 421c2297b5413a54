// The thermal state's costs in one run: V(P, T) of periclase with the Mie-Grueneisen-Debye
// thermal pressure on BM3 and Vinet isotherms (goal: under 2 us a solve), beside the isothermal
// precise solve at the same pressure; P(V, T) beside the isothermal P(V), as a ratio; and one
// Debye function, the unit of the thermal pressure's cost, beside GSL's (which the engine used
// before, and which the WebAssembly build cannot link), at one x and over the x of the fits.
#include "engine/precise_volume.h"
#include "engine/pressure_volume.h"
#include "engine/thermal_state.h"

#include <benchmark/benchmark.h>
#include <gsl/gsl_sf_debye.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace isoberg {
namespace {

constexpr double goalNs = 2000.0;

// MgO, Speziale et al. (2001), J. Geophys. Res. 106, 515, in A^3 per cell of Z = 4 (n = 2).
ThermalEosModel periclase(EosType type) {
    ThermalEosModel model;
    model.isotherm.parameters = defaultEosParameters;
    model.isotherm.parameters.V0 = 74.698;
    model.isotherm.parameters.K0 = 160.2;
    model.isotherm.parameters.Kp0 = 3.99;
    model.isotherm.parameters.Tref = 300.0;
    model.isotherm.eosType = type;
    model.isotherm.eosOrder = 3;
    applyImpliedParameters(model.isotherm);
    model.thermal.kind = ThermalKind::MieGrueneisenDebye;
    model.thermal.theta0 = 773.0;
    model.thermal.gamma0 = 1.524;
    model.thermal.q0 = 1.65;
    model.units = {VolumeUnit::CubicAngstrom, PressureUnit::GPa, 4.0, 2.0};
    return model;
}

void solveAt(benchmark::State& state, EosType type) {
    const ThermalEosModel model = periclase(type);
    double P = 30.0;
    double T = 2000.0;
    int steps = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(P);
        benchmark::DoNotOptimize(T);
        const VolumeSolution s = solveThermalVolume(model, P, T);
        steps = s.steps;
        benchmark::DoNotOptimize(s.volume);
    }
    state.counters["evaluations"] = steps;
}

void BM_ThermalVolume_MGD_BM3(benchmark::State& s) {
    solveAt(s, EosType::BirchMurnaghan);
}
void BM_ThermalVolume_MGD_Vinet3(benchmark::State& s) {
    solveAt(s, EosType::Vinet);
}

// Pressures 0 to 120 GPa at 300 to 3000 K, one solve each per iteration.
void BM_ThermalVolume_MGD_BM3Spread(benchmark::State& state) {
    const ThermalEosModel model = periclase(EosType::BirchMurnaghan);
    std::vector<std::pair<double, double>> points;
    for (const double P : {0.0, 5.0, 30.0, 120.0}) {
        for (const double T : {300.0, 1000.0, 2000.0, 3000.0}) {
            points.emplace_back(P, T);
        }
    }
    for (auto _ : state) {
        for (const auto& [P, T] : points) {
            benchmark::DoNotOptimize(solveThermalVolume(model, P, T).volume);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
}

// The isothermal precise solve of the same isotherm at the same pressure.
void BM_PreciseVolume_BM3(benchmark::State& state) {
    const ThermalEosModel model = periclase(EosType::BirchMurnaghan);
    double P = 30.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(P);
        benchmark::DoNotOptimize(solveVolumePrecisely(model.isotherm, P, 300.0).volume);
    }
}

void BM_ThermalPressure_MGD_BM3(benchmark::State& state) {
    const ThermalEosModel model = periclase(EosType::BirchMurnaghan);
    double V = 0.9 * 74.698;
    double T = 2000.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(V);
        benchmark::DoNotOptimize(T);
        benchmark::DoNotOptimize(pressureAtVolumeAndTemperature(model, V, T));
    }
}

void BM_Pressure_BM3(benchmark::State& state) {
    const ThermalEosModel model = periclase(EosType::BirchMurnaghan);
    double V = 0.9 * 74.698;
    for (auto _ : state) {
        benchmark::DoNotOptimize(V);
        benchmark::DoNotOptimize(pressureAtVolume(model.isotherm, V, 300.0));
    }
}

void BM_ThermalState_MGD_BM3(benchmark::State& state) {
    const ThermalEosModel model = periclase(EosType::BirchMurnaghan);
    double V = 0.9 * 74.698;
    double T = 2000.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(V);
        benchmark::DoNotOptimize(T);
        benchmark::DoNotOptimize(thermalStateAtVolume(model, V, T).alpha);
    }
}

void BM_Debye3(benchmark::State& state) {
    double x = 0.45;
    for (auto _ : state) {
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(debyeFunction3(x));
    }
}

void BM_Debye3Gsl(benchmark::State& state) {
    double x = 0.45;
    for (auto _ : state) {
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(gsl_sf_debye_3(x));
    }
}

// theta / T of the fits: 0.1 to 10 (a Debye temperature of 800 K from 8000 K to 80 K), where
// the series, the tail and GSL's Chebyshev pieces all take their turns.
template <class Function> void debyeSpread(benchmark::State& state, Function function) {
    std::vector<double> xs;
    xs.reserve(64);
    for (int i = 0; i < 64; ++i) {
        xs.push_back(0.1 * std::pow(100.0, i / 63.0));
    }
    for (auto _ : state) {
        for (const double x : xs) {
            benchmark::DoNotOptimize(function(x));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(xs.size()));
}
void BM_Debye3Spread(benchmark::State& s) {
    debyeSpread(s, debyeFunction3);
}
void BM_Debye3GslSpread(benchmark::State& s) {
    debyeSpread(s, gsl_sf_debye_3);
}

BENCHMARK(BM_ThermalVolume_MGD_BM3);
BENCHMARK(BM_ThermalVolume_MGD_Vinet3);
BENCHMARK(BM_ThermalVolume_MGD_BM3Spread);
BENCHMARK(BM_PreciseVolume_BM3);
BENCHMARK(BM_ThermalPressure_MGD_BM3);
BENCHMARK(BM_Pressure_BM3);
BENCHMARK(BM_ThermalState_MGD_BM3);
BENCHMARK(BM_Debye3);
BENCHMARK(BM_Debye3Gsl);
BENCHMARK(BM_Debye3Spread);
BENCHMARK(BM_Debye3GslSpread);

// The console report, keeping each benchmark's CPU time per iteration (or per item) for the
// ratios: on a machine shared with other work the wall time counts their turns too.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                const auto items = run.counters.find("items_per_second");
                ns[run.benchmark_name()] = items == run.counters.end() ? run.GetAdjustedCPUTime()
                                                                       : 1e9 / items->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> ns;
};

} // namespace
} // namespace isoberg

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    isoberg::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& ns = reporter.ns;
    for (const char* name : {"BM_ThermalVolume_MGD_BM3", "BM_ThermalVolume_MGD_Vinet3",
                             "BM_ThermalVolume_MGD_BM3Spread"}) {
        const auto found = ns.find(name);
        if (found != ns.end()) {
            std::printf("%-32s %7.1f ns a solve against a goal of %.0f ns: %s\n", name,
                        found->second, isoberg::goalNs,
                        found->second < isoberg::goalNs ? "met" : "missed");
        }
    }
    const auto ratio = [&](const char* a, const char* b, const char* what) {
        const auto x = ns.find(a);
        const auto y = ns.find(b);
        if (x != ns.end() && y != ns.end() && y->second > 0.0) {
            std::printf("ratio %-40s %6.2fx\n", what, x->second / y->second);
        }
    };
    ratio("BM_ThermalPressure_MGD_BM3", "BM_Pressure_BM3", "P(V,T) MGD-BM3 / isothermal P(V)");
    ratio("BM_ThermalVolume_MGD_BM3", "BM_PreciseVolume_BM3", "V(P,T) MGD-BM3 / precise V(P)");
    ratio("BM_Debye3", "BM_Debye3Gsl", "D3(0.45) / GSL's");
    ratio("BM_Debye3Spread", "BM_Debye3GslSpread", "D3 over 0.1..10 / GSL's");
    benchmark::Shutdown();
    return 0;
}

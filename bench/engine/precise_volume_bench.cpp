// The precise volume solve beside the calculator's search, in one run: a typical solve (BM3,
// V0 10, K0 100, K'0 4 at P 100), Vinet and natural strain at the same pressure, and a spread
// of pressures. After the run it prints search/precise for each pair and the typical precise
// solve against 555 ns (a Python EoS library's BM3 volume at 11.1 us per call, divided by 20).
#include "engine/precise_volume.h"
#include "engine/pressure_volume.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace isoberg {
namespace {

constexpr double Tref = 298.0;
constexpr double peerBudgetNs = 11100.0 / 20.0;

EosModel modelOf(EosType type) {
    EosModel model;
    model.parameters = defaultEosParameters;
    model.eosType = type;
    model.eosOrder = 3;
    applyImpliedParameters(model);
    return model;
}

template <typename Solve>
void solveAt(benchmark::State& state, EosType type, double P, Solve solve) {
    const EosModel model = modelOf(type);
    double pressure = P;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pressure);
        benchmark::DoNotOptimize(solve(model, pressure, Tref));
    }
}

// Pressures from 1e-3 to 1e3 K0 and tension to -15, one solve each per iteration.
template <typename Solve> void solveSpread(benchmark::State& state, Solve solve) {
    const EosModel model = modelOf(EosType::BirchMurnaghan);
    std::vector<double> pressures{-15.0, -5.0, -1.0};
    for (double P = 0.1; P < 1e5; P *= 1.5) {
        pressures.push_back(P);
    }
    for (auto _ : state) {
        for (const double P : pressures) {
            benchmark::DoNotOptimize(solve(model, P, Tref));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pressures.size()));
}

const auto precise = [](const EosModel& m, double P, double T) {
    return solveVolumePrecisely(m, P, T).volume;
};
const auto search = [](const EosModel& m, double P, double T) {
    return solveVolumeAtPressure(m, P, T).volume;
};

void BM_Precise_BM3(benchmark::State& s) {
    solveAt(s, EosType::BirchMurnaghan, 100.0, precise);
}
void BM_Search_BM3(benchmark::State& s) {
    solveAt(s, EosType::BirchMurnaghan, 100.0, search);
}
void BM_Precise_Vinet3(benchmark::State& s) {
    solveAt(s, EosType::Vinet, 100.0, precise);
}
void BM_Search_Vinet3(benchmark::State& s) {
    solveAt(s, EosType::Vinet, 100.0, search);
}
void BM_Precise_NaturalStrain3(benchmark::State& s) {
    solveAt(s, EosType::NaturalStrain, 100.0, precise);
}
void BM_Search_NaturalStrain3(benchmark::State& s) {
    solveAt(s, EosType::NaturalStrain, 100.0, search);
}
void BM_Precise_BM3Spread(benchmark::State& s) {
    solveSpread(s, precise);
}
void BM_Search_BM3Spread(benchmark::State& s) {
    solveSpread(s, search);
}
// One pressure evaluation, the unit both solves are made of.
void BM_Pressure_BM3(benchmark::State& state) {
    const EosModel model = modelOf(EosType::BirchMurnaghan);
    double V = 6.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(V);
        benchmark::DoNotOptimize(pressureAtVolume(model, V, Tref));
    }
}

BENCHMARK(BM_Precise_BM3);
BENCHMARK(BM_Search_BM3);
BENCHMARK(BM_Precise_Vinet3);
BENCHMARK(BM_Search_Vinet3);
BENCHMARK(BM_Precise_NaturalStrain3);
BENCHMARK(BM_Search_NaturalStrain3);
BENCHMARK(BM_Precise_BM3Spread);
BENCHMARK(BM_Search_BM3Spread);
BENCHMARK(BM_Pressure_BM3);

// The console report, keeping each benchmark's CPU time per iteration for the ratios (CPU
// time: on a machine shared with other work the wall time counts their turns too).
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                ns[run.benchmark_name()] = run.GetAdjustedCPUTime();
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
    for (const char* form : {"BM3", "Vinet3", "NaturalStrain3", "BM3Spread"}) {
        const std::string name(form);
        const auto p = reporter.ns.find("BM_Precise_" + name);
        const auto s = reporter.ns.find("BM_Search_" + name);
        if (p != reporter.ns.end() && s != reporter.ns.end() && p->second > 0.0) {
            std::printf("ratio search/precise %-16s %6.2fx (goal at least 5x for BM3)\n", form,
                        s->second / p->second);
        }
    }
    const auto typical = reporter.ns.find("BM_Precise_BM3");
    if (typical != reporter.ns.end()) {
        std::printf("precise BM3 solve %.1f ns against a budget of %.0f ns (11.1 us / 20): %s\n",
                    typical->second, isoberg::peerBudgetNs,
                    typical->second < isoberg::peerBudgetNs ? "met" : "missed");
    }
    benchmark::Shutdown();
    return 0;
}

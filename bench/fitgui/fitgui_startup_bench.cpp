#include "child_run.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

// Start-up of the fit window against the calculator window: both started as processes on the
// offscreen platform, in turn, and timed until their first window is painted (the calculator's
// start-up probe ends each). The ratio is the figure to watch; the ratio of the CPU time each
// process took, to its end just after that paint, is the one that a busy machine moves least.
// A main window of the fit window's shape made of Qt's and QCustomPlot's parts alone is timed in
// the same turns: the floor of what the fit window can reach.
namespace {

using startup::ChildRun;
using startup::median;
using startup::runChild;

void BM_FitWindowStartupToFirstPaint(benchmark::State& state) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The settings of a scratch home, so a stored window size does not change the figure.
    setenv("XDG_CONFIG_HOME", "/tmp/isoberg-fitgui-bench-config", 1);
    runChild({FITGUI_STARTUP_PROGRAM});
    runChild({ISOBERG_STARTUP_PROGRAM});
    runChild({BARE_MAIN_WINDOW_PROGRAM});
    std::vector<double> fitgui, calculator, bare, fitguiCpu, calculatorCpu, bareCpu;
    for (auto _ : state) {
        const ChildRun fit = runChild({FITGUI_STARTUP_PROGRAM});
        const ChildRun isoberg = runChild({ISOBERG_STARTUP_PROGRAM});
        const ChildRun floor = runChild({BARE_MAIN_WINDOW_PROGRAM});
        fitgui.push_back(fit.seconds);
        calculator.push_back(isoberg.seconds);
        bare.push_back(floor.seconds);
        fitguiCpu.push_back(fit.cpuSeconds);
        calculatorCpu.push_back(isoberg.cpuSeconds);
        bareCpu.push_back(floor.cpuSeconds);
        state.SetIterationTime(fit.seconds);
    }
    state.counters["fitgui_ms"] = 1e3 * median(fitgui);
    state.counters["isoberg_ms"] = 1e3 * median(calculator);
    state.counters["startup_ratio"] = median(fitgui) / median(calculator);
    state.counters["fitgui_cpu_ms"] = 1e3 * median(fitguiCpu);
    state.counters["isoberg_cpu_ms"] = 1e3 * median(calculatorCpu);
    state.counters["startup_cpu_ratio"] = median(fitguiCpu) / median(calculatorCpu);
    state.counters["bare_ms"] = 1e3 * median(bare);
    state.counters["bare_ratio"] = median(bare) / median(calculator);
    state.counters["bare_cpu_ratio"] = median(bareCpu) / median(calculatorCpu);
}
BENCHMARK(BM_FitWindowStartupToFirstPaint)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

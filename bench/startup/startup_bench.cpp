#include "child_run.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

// Start-up of the isoberg window against an empty Qt dialog of the same size: both programs are
// started as processes on the offscreen platform and timed until their first window is
// painted; peak memory is the child's maximum resident set. The ratios are the figures to
// watch: the machine's speed cancels out of them.
namespace {

using startup::ChildRun;
using startup::median;
using startup::runChild;

void BM_StartupToFirstPaint(benchmark::State& state) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The bare dialog takes the size that the calculator window has on this machine.
    const ChildRun first = runChild({ISOBERG_STARTUP_PROGRAM});
    std::string size = first.line.substr(8);
    const std::string width = size.substr(0, size.find(' '));
    const std::string height = size.substr(size.find(' ') + 1);
    runChild({BARE_DIALOG_PROGRAM, width, height});

    runChild({BARE_DIALOG_PROGRAM, width, height, "text"});

    std::vector<double> isobergSeconds, bareSeconds, textSeconds;
    std::vector<double> isobergPeak, barePeak, textPeak;
    for (auto _ : state) {
        const ChildRun isoberg = runChild({ISOBERG_STARTUP_PROGRAM});
        const ChildRun bare = runChild({BARE_DIALOG_PROGRAM, width, height});
        const ChildRun text = runChild({BARE_DIALOG_PROGRAM, width, height, "text"});
        state.SetIterationTime(isoberg.seconds);
        isobergSeconds.push_back(isoberg.seconds);
        bareSeconds.push_back(bare.seconds);
        textSeconds.push_back(text.seconds);
        isobergPeak.push_back(isoberg.peakMiB);
        barePeak.push_back(bare.peakMiB);
        textPeak.push_back(text.peakMiB);
    }
    const double isobergTime = median(isobergSeconds);
    const double bareTime = median(bareSeconds);
    state.counters["isoberg_ms"] = 1e3 * isobergTime;
    state.counters["bare_ms"] = 1e3 * bareTime;
    state.counters["startup_ratio"] = isobergTime / bareTime;
    state.counters["isoberg_peak_MiB"] = median(isobergPeak);
    state.counters["bare_peak_MiB"] = median(barePeak);
    state.counters["memory_ratio"] = median(isobergPeak) / median(barePeak);
    // Against a dialog that shows one line of text: what the calculator's own window costs.
    state.counters["text_ms"] = 1e3 * median(textSeconds);
    state.counters["text_peak_MiB"] = median(textPeak);
    state.counters["startup_ratio_vs_text"] = isobergTime / median(textSeconds);
    state.counters["memory_ratio_vs_text"] = median(isobergPeak) / median(textPeak);
}
BENCHMARK(BM_StartupToFirstPaint)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

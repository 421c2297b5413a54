#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// Start-up of the fit window against the calculator window: both started as processes on the
// offscreen platform, in turn, and timed until their first window is painted (the calculator's
// start-up probe ends each). The ratio is the figure to watch; the ratio of the CPU time each
// process took, to its end just after that paint, is the one that a busy machine moves least.
// A main window of the fit window's shape made of Qt's and QCustomPlot's parts alone is timed in
// the same turns: the floor of what the fit window can reach.
namespace {

struct Startup {
    double seconds = 0.0;    // from the start of the process to its report of the first paint
    double cpuSeconds = 0.0; // user and system time of the whole process
};

Startup startToFirstPaint(const char* program) {
    int out[2];
    if (pipe(out) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv{const_cast<char*>(program), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ) != 0) {
        std::perror(program);
        std::exit(1);
    }
    close(out[1]);
    std::string line;
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') {
        line.push_back(c);
    }
    Startup run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    close(out[0]);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || line.rfind("painted ", 0) != 0) {
        std::fprintf(stderr, "%s did not paint a window\n", program);
        std::exit(1);
    }
    const auto toSeconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + 1e-6 * static_cast<double>(time.tv_usec);
    };
    run.cpuSeconds = toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

void BM_FitWindowStartupToFirstPaint(benchmark::State& state) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The settings of a scratch home, so a stored window size does not change the figure.
    setenv("XDG_CONFIG_HOME", "/tmp/isoberg-fitgui-bench-config", 1);
    startToFirstPaint(FITGUI_STARTUP_PROGRAM);
    startToFirstPaint(ISOBERG_STARTUP_PROGRAM);
    startToFirstPaint(BARE_MAIN_WINDOW_PROGRAM);
    std::vector<double> fitgui, calculator, bare, fitguiCpu, calculatorCpu, bareCpu;
    for (auto _ : state) {
        const Startup fit = startToFirstPaint(FITGUI_STARTUP_PROGRAM);
        const Startup isoberg = startToFirstPaint(ISOBERG_STARTUP_PROGRAM);
        const Startup floor = startToFirstPaint(BARE_MAIN_WINDOW_PROGRAM);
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

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// Start-up of the fit window against the calculator window: both started as processes on the
// offscreen platform, in turn, and timed until their first window is painted (the calculator's
// start-up probe ends each). The ratio is the figure to watch.
namespace {

double secondsToFirstPaint(const char* program) {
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
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    close(out[0]);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || line.rfind("painted ", 0) != 0) {
        std::fprintf(stderr, "%s did not paint a window\n", program);
        std::exit(1);
    }
    return seconds;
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
    secondsToFirstPaint(FITGUI_STARTUP_PROGRAM);
    secondsToFirstPaint(ISOBERG_STARTUP_PROGRAM);
    std::vector<double> fitgui, calculator;
    for (auto _ : state) {
        const double fitSeconds = secondsToFirstPaint(FITGUI_STARTUP_PROGRAM);
        calculator.push_back(secondsToFirstPaint(ISOBERG_STARTUP_PROGRAM));
        fitgui.push_back(fitSeconds);
        state.SetIterationTime(fitSeconds);
    }
    state.counters["fitgui_ms"] = 1e3 * median(fitgui);
    state.counters["isoberg_ms"] = 1e3 * median(calculator);
    state.counters["startup_ratio"] = median(fitgui) / median(calculator);
}
BENCHMARK(BM_FitWindowStartupToFirstPaint)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

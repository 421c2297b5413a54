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

// Start-up of the isoberg window against an empty Qt dialog of the same size: both programs are
// started as processes on the offscreen platform and timed until their first window is
// painted; peak memory is the child's maximum resident set. The ratios are the figures to
// watch: the machine's speed cancels out of them.
namespace {

struct ChildRun {
    double seconds = 0.0;
    double peakMiB = 0.0;
    std::string line; // what the child printed: "painted <width> <height>"
};

ChildRun runChild(const std::vector<std::string>& arguments) {
    int out[2];
    if (pipe(out) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // Qt's warnings about the session (no runtime directory and the like) are not ours to show.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    ChildRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::perror(argv[0]);
        std::exit(1);
    }
    close(out[1]);
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') {
        run.line.push_back(c);
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    close(out[0]);
    posix_spawn_file_actions_destroy(&actions);

    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || run.line.rfind("painted ", 0) != 0) {
        std::fprintf(stderr, "%s did not paint a window\n", argv[0]);
        std::exit(1);
    }
    run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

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

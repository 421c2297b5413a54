// The isoberg program run as a user starts it: its options, its refusals and a missing display.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program. The list ends with a null pointer.
extern char** environ;

namespace {

// What one run left behind. A program ended by a signal it was not sent from here gets 128 plus
// the signal number, so an abort (signal 6) shows as 134 and cannot pass for an ordinary exit code
// of 0, 1 or 2.
struct ProgramRun {
    int status = -1; // the exit status, or -1 when the program did not exit by itself
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as empty text, the same as a program that wrote nothing.
std::string contentsOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The environment of this test with the display variables dropped and `extra` added.
std::vector<std::string> environmentWith(const std::vector<std::string>& extra) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (!text.starts_with("DISPLAY=") && !text.starts_with("WAYLAND_DISPLAY=") &&
            !text.starts_with("QT_QPA_PLATFORM=")) {
            result.push_back(text);
        }
    }
    // The three display variables are already gone, so a value given here for one of them is its
    // sole entry.
    result.insert(result.end(), extra.begin(), extra.end());
    return result;
}

// Builds the null-terminated array that posix_spawn expects. The pointers borrow from `texts`,
// which must outlive them and stay unchanged: adding or altering a string may move its characters.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Runs the built program with the arguments and environment. When `stopAfter` is given, a
// program still running then is stopped and its status left at -1.
ProgramRun runIsoberg(std::vector<std::string> arguments, std::vector<std::string> environment,
                      std::chrono::milliseconds stopAfter = std::chrono::milliseconds::zero()) {
    // mkdtemp overwrites the six X characters in place, so the string must be writable and the two
    // output paths can be built only after the call.
    std::string scratch =
        (std::filesystem::temp_directory_path() / "isoberg-command-XXXXXX").string();
    EXPECT_NE(mkdtemp(scratch.data()), nullptr);
    const std::string outPath = scratch + "/out";
    const std::string errPath = scratch + "/err";

    // The program path goes in as argv[0] before any pointers are taken, since the insertion moves
    // the strings.
    arguments.insert(arguments.begin(), ISOBERG_EXECUTABLE);
    std::vector<char*> argv = pointersTo(arguments);
    std::vector<char*> envp = pointersTo(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is empty, so the program cannot wait on the terminal of whoever runs the
    // tests. Output goes to files, not pipes, so a long message cannot block the program while
    // nobody reads.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT, 0600);
    pid_t pid = 0;
    // posix_spawn returns an error number instead of setting errno, and takes argv[0] as a path
    // without searching PATH.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0) << "cannot start " << argv[0];

    ProgramRun run;
    int waitStatus = 0;
    if (spawned == 0) {
        if (stopAfter > std::chrono::milliseconds::zero()) {
            std::this_thread::sleep_for(stopAfter);
            // With WNOHANG a result of 0 means the program is still running. It is then killed and
            // waited for again so that no zombie remains, and the -1 keeps that SIGKILL from being
            // reported as 137. A program that ended early falls through with its real status.
            if (waitpid(pid, &waitStatus, WNOHANG) == 0) {
                kill(pid, SIGKILL);
                waitpid(pid, &waitStatus, 0);
                waitStatus = -1;
            }
        } else {
            waitpid(pid, &waitStatus, 0);
        }
        if (waitStatus != -1 && WIFEXITED(waitStatus)) {
            run.status = WEXITSTATUS(waitStatus);
        } else if (waitStatus != -1) {
            run.status = 128 + WTERMSIG(waitStatus);
        }
    }
    // Both files are read once the program has ended, when its output is complete, and before the
    // directory is removed.
    run.out = contentsOf(outPath);
    run.err = contentsOf(errPath);
    std::filesystem::remove_all(scratch);
    return run;
}

// The first newline must also be the last character: "a\n" passes, "a" and "a\nb\n" do not. The
// empty check matters because size() - 1 would wrap round to npos and equal the failed find.
bool isOneLine(const std::string& text) {
    return !text.empty() && text.find('\n') == text.size() - 1;
}

TEST(CommandLine, HelpIsPrintedAndTheProgramEnds) {
    for (const char* option : {"--help", "-h"}) {
        const ProgramRun run = runIsoberg({option}, environmentWith({}));
        EXPECT_EQ(run.status, 0) << option;
        EXPECT_TRUE(run.out.starts_with("Usage: isoberg [OPTION]\n")) << run.out;
        EXPECT_NE(run.out.find("--version"), std::string::npos) << run.out;
        EXPECT_EQ(run.err, "") << option;
    }
}

TEST(CommandLine, VersionIsPrintedAndTheProgramEnds) {
    const ProgramRun run = runIsoberg({"--version"}, environmentWith({}));
    EXPECT_EQ(run.status, 0);
    // The version macro must expand to a string literal, as it is joined to its neighbours at
    // compile time.
    EXPECT_EQ(run.out, "isoberg " ISOBERG_VERSION "\n");
    EXPECT_EQ(run.err, "");
}

TEST(CommandLine, HelpThatCannotBeWrittenIsAFailure) {
    std::vector<std::string> arguments{ISOBERG_EXECUTABLE, "--help"};
    std::vector<char*> argv = pointersTo(arguments);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Every write to /dev/full fails with "no space left". Output to something other than a
    // terminal is usually buffered, so the failure may surface only at the flush. runIsoberg
    // always sends output to files, hence the separate spawn here.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int waitStatus = 0;
    ASSERT_EQ(waitpid(pid, &waitStatus, 0), pid);
    ASSERT_TRUE(WIFEXITED(waitStatus));
    EXPECT_EQ(WEXITSTATUS(waitStatus), 1);
}

// Every argument but the two options is refused in one line naming it, before any window.
TEST(CommandLine, UnknownArgumentsAreRefusedInOneLine) {
    // The last case shows that a valid option does not win over a bad one after it: nothing of the
    // help may be printed.
    const std::vector<std::vector<std::string>> refused{
        {"--bogus"}, {"-x"}, {"data.csv"}, {"-platform", "offscreen"}, {"--help", "--bogus"}};
    for (const std::vector<std::string>& arguments : refused) {
        // A usable platform is supplied so that a missing display, which ends with status 1,
        // cannot be what stops the program.
        const ProgramRun run =
            runIsoberg(arguments, environmentWith({"QT_QPA_PLATFORM=offscreen"}));
        // The message is expected to name the last argument, as in '--bogus' after --help, except
        // for the -platform pair, where the first of the two is already unknown.
        const std::string& named =
            arguments.back() == "offscreen" ? arguments[0] : arguments.back();
        EXPECT_EQ(run.status, 2) << named;
        EXPECT_EQ(run.out, "") << named;
        EXPECT_TRUE(isOneLine(run.err)) << run.err;
        EXPECT_TRUE(run.err.starts_with("isoberg: ")) << run.err;
        EXPECT_NE(run.err.find("'" + named + "'"), std::string::npos) << run.err;
    }
}

// With nowhere to show the window the program says so in one line instead of aborting.
TEST(CommandLine, NoDisplayIsToldInOneLine) {
    // The first environment leaves the choice of platform to Qt with no display set; the second
    // forces xcb towards display :97, where no X server may be listening.
    const std::vector<std::vector<std::string>> environments{
        environmentWith({}), environmentWith({"DISPLAY=:97", "QT_QPA_PLATFORM=xcb"})};
    for (const std::vector<std::string>& environment : environments) {
        const ProgramRun run = runIsoberg({}, environment);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(isOneLine(run.err)) << run.err;
        EXPECT_NE(run.err.find("no display"), std::string::npos) << run.err;
    }
}

// Without arguments the window opens and waits for the user, silently.
TEST(CommandLine, NoArgumentsOpensTheWindow) {
    const ProgramRun run = runIsoberg({}, environmentWith({"QT_QPA_PLATFORM=offscreen"}),
                                      std::chrono::milliseconds(1500));
    // Here -1 is the success: the program was still running after 1.5 seconds and had to be
    // stopped. A failed start also leaves -1, but runIsoberg reports that itself.
    EXPECT_EQ(run.status, -1) << "the program ended: " << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
}

} // namespace

#include "run_fit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace isoberg::test {

namespace {

// A fresh empty file in the temporary directory, unique across parallel test processes.
std::string makeTemporaryFile(const std::string& suffix) {
    std::string path =
        (std::filesystem::temp_directory_path() / ("isoberg-fit-XXXXXX" + suffix)).string();
    const int fd = mkstemps(path.data(), static_cast<int>(suffix.size()));
    EXPECT_GE(fd, 0) << "cannot create " << path;
    if (fd >= 0) {
        close(fd);
    }
    return path;
}

} // namespace

std::string contentsOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TemporaryFile::TemporaryFile(const std::string& text, const std::string& suffix)
    : path_(makeTemporaryFile(suffix)) {
    std::ofstream(path_, std::ios::binary) << text;
}

TemporaryFile::~TemporaryFile() {
    std::remove(path_.c_str());
}

Invocation runFit(const std::vector<std::string>& arguments, const std::string& input) {
    return runProgram(ISOBERG_FIT_EXECUTABLE, arguments, input);
}

Invocation runProgram(std::string program, const std::vector<std::string>& arguments,
                      const std::string& input) {
    const TemporaryFile in(input, "");
    const TemporaryFile out("", "");
    const TemporaryFile err("", "");
    std::vector<char*> argv;
    std::vector<std::string> texts = arguments;
    argv.push_back(program.data());
    for (std::string& text : texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.path().c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.path().c_str(), O_WRONLY | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.path().c_str(), O_WRONLY | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);

    Invocation result{-1, {}, {}};
    int waitStatus = 0;
    EXPECT_EQ(spawned, 0) << "cannot start " << program;
    if (spawned == 0 && waitpid(pid, &waitStatus, 0) == pid && WIFEXITED(waitStatus)) {
        result.status = WEXITSTATUS(waitStatus);
    }
    result.out = contentsOf(out.path());
    result.err = contentsOf(err.path());
    return result;
}

} // namespace isoberg::test

#pragma once

#include <string>
#include <vector>

namespace isoberg::test {

// What one run of the isoberg-fit executable gave.
struct Invocation {
    int status;
    std::string out;
    std::string err;
};

// Runs the built executable with the arguments and `input` as its standard input, and
// captures its standard output and standard error.
Invocation runFit(const std::vector<std::string>& arguments, const std::string& input = "");

// The same for another executable of the project.
Invocation runProgram(std::string program, const std::vector<std::string>& arguments,
                      const std::string& input = "");

// A file in the temporary directory holding `text`, removed when the object goes.
class TemporaryFile {
  public:
    explicit TemporaryFile(const std::string& text, const std::string& suffix = ".csv");
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

std::string contentsOf(const std::string& path);

} // namespace isoberg::test

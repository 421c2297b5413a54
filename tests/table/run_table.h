#pragma once

#include <string>
#include <vector>

namespace isoberg::test {

// What one run of the isoberg-table executable gave.
struct Invocation {
    int status;
    std::string out;
    std::string err;
};

// Runs the built executable with the arguments, input as its standard input, and captures its
// standard output (or sends it to stdoutPath when one is given) and standard error.
Invocation runTable(const std::vector<std::string>& arguments, const std::string& input = "",
                    const char* stdoutPath = nullptr);

// A new file in the temporary directory holding contents; the caller removes it.
std::string writeTemporaryFile(const std::string& contents);

// The lines of a text, without their newlines.
std::vector<std::string> linesOf(const std::string& text);

// The fields of one CSV line.
std::vector<std::string> fieldsOf(const std::string& line, char separator = ',');

} // namespace isoberg::test

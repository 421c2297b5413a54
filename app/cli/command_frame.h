#pragma once

#include "engine/thermal_model.h"

#include <CLI/CLI.hpp>

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// The frame of a command-line program: its CLI11 set-up, the one line on standard error that
// tells a problem, and the exit statuses every program uses.
namespace isoberg::cli {

// The exit statuses of every program.
inline constexpr int exitDone = 0;
inline constexpr int exitOutputFailed = 1; // standard output or a file could not be written
inline constexpr int exitBadInput = 2; // the command line or the input is wrong; nothing written
inline constexpr int exitFailed = 3;   // the input is right but has no result (a fit that failed)

class CommandFrame {
  public:
    /// A program named `program` with a one-paragraph description, its --version text and a
    /// footer for --help. Unknown arguments and repeated options are collected, to be told in
    /// the program's own words by extrasProblem.
    CommandFrame(std::string_view program, const std::string& description,
                 const std::string& version, const std::string& footer);

    CLI::App& app() { return app_; }
    std::string_view program() const { return program_; }

    /// Adds an option of one value, shown in --help as `typeName`, or a flag where typeName is
    /// null, which readValues reads into `value` (which must live until then). A value left out
    /// is not CLI11's error: readValues tells it.
    void addOption(const std::string& name, const char* typeName, const std::string& help,
                   std::optional<std::string>& value);

    /// After parse, what each option of addOption holds, into its value: untouched when the
    /// option is not given, "" for a flag, else its value. The first problem when a flag was
    /// given a value or an option none.
    std::optional<std::string> readValues() const;

    /// Options given after construction take every repeat, for extrasProblem to refuse.
    void collectRepeats();

    /// Parses the command line. Nothing when the program goes on; otherwise the exit status,
    /// help or version written to out, or the problem told on err: `missingText` when a
    /// required argument is missing.
    std::optional<int> parse(int argc, const char* const* argv, std::ostream& out,
                             std::ostream& err, std::string_view missingText);

    /// The first unknown option or stray argument ("... (see PROGRAM --help)", or
    /// "unexpected argument ...: " and `strayText`), else the first option given twice.
    std::optional<std::string> extrasProblem(std::string_view strayText) const;

    /// Writes "PROGRAM: message" on err and returns status.
    int fail(std::ostream& err, int status, std::string_view message) const;

    /// Writes "PROGRAM: note: message" (or another kind) on err.
    void note(std::ostream& err, std::string_view kind, std::string_view message) const;

  private:
    struct AddedOption {
        const CLI::Option* option;
        std::string name;
        bool flag;
        std::optional<std::string>* value;
    };

    std::string program_;
    CLI::App app_;
    std::vector<AddedOption> added_;
};

/// "option: problem", the form of every problem that one option causes.
std::string optionProblem(std::string_view option, std::string_view problem);

/// The problem of a unit that a thermal model of `kind` needs and that the command line did not
/// give: "--natoms: required: ..." for the keyword "natoms" of the model's check, "--z: ..." for
/// "z"; nothing for another keyword. The check's own words are for a value given wrong.
std::optional<std::string> missingUnitProblem(std::string_view keyword, ThermalKind kind);

/// Reads what one option holds into `value`: untouched when the option is not given, "" for a
/// flag, else its value. The problem when a flag was given a value or an option none.
std::optional<std::string> readOptionValue(const CLI::Option& option, std::string_view name,
                                           bool flag, std::optional<std::string>& value);

/// Reads a data file, or `in` where the file is "-", into text. The one-line reason when it
/// cannot be read, naming the file (or standard input).
std::optional<std::string> readFileOrInput(const std::string& file, std::istream& in,
                                           std::string& text);

/// The items of a comma list, empty ones kept: "1,,2" is "1", "", "2".
std::vector<std::string_view> splitList(std::string_view text);

/// Reads all of `in` into text. The reason when it cannot be read (a directory, a closed
/// standard input), which a file's stream buffer reports by throwing rather than by a state.
std::optional<std::string> readWhole(std::istream& in, std::string& text);

} // namespace isoberg::cli

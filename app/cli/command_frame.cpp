#include "command_frame.h"

#include "model/number_text.h"
#include "model/parameters.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace isoberg::cli {

std::optional<std::string> readOptionValue(const CLI::Option& option, std::string_view name,
                                           bool flag, std::optional<std::string>& value) {
    if (option.count() == 0) {
        return std::nullopt;
    }
    const std::vector<std::string>& results = option.results();
    if (flag) {
        if (results.size() != 1 || results.front() != "true") {
            return optionProblem(name, "takes no value");
        }
    } else if (results.empty() || results.front().empty()) {
        return optionProblem(name, "needs a value");
    }
    value = results.empty() ? std::string() : results.front();
    return std::nullopt;
}

CommandFrame::CommandFrame(std::string_view program, const std::string& description,
                           const std::string& version, const std::string& footer)
    : program_(program), app_(description, std::string(program)) {
    app_.footer(footer);
    app_.set_version_flag("--version", program_ + " " + version);
    app_.allow_extras();
}

void CommandFrame::collectRepeats() {
    for (CLI::Option* option : app_.get_options()) {
        if (option->get_name() != "--help" && option->get_name() != "--version") {
            option->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        }
    }
}

std::optional<int> CommandFrame::parse(int argc, const char* const* argv, std::ostream& out,
                                       std::ostream& err, std::string_view missingText) {
    try {
        app_.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app_.help();
        out.flush();
        return out ? exitDone : exitOutputFailed;
    } catch (const CLI::CallForVersion& version) {
        out << version.what() << '\n';
        out.flush();
        return out ? exitDone : exitOutputFailed;
    } catch (const CLI::RequiredError&) {
        return fail(err, exitBadInput, missingText);
    } catch (const CLI::ParseError&) {
        return fail(err, exitBadInput,
                    "the command line cannot be read (see " + program_ + " --help)");
    }
    return std::nullopt;
}

std::optional<std::string> CommandFrame::extrasProblem(std::string_view strayText) const {
    const std::vector<std::string> extras = app_.remaining();
    if (!extras.empty()) {
        const std::string& extra = extras.front();
        if (extra.size() > 1 && extra.front() == '-') {
            return "unknown option " + quotedText(extra.substr(0, extra.find('='))) + " (see " +
                   program_ + " --help)";
        }
        return "unexpected argument " + quotedText(extra) + ": " + std::string(strayText);
    }
    for (const CLI::Option* option : app_.get_options()) {
        if (option->count() > 1) {
            return optionProblem(option->get_name().empty() ? std::string("FILE")
                                                            : option->get_name(),
                                 "given more than once");
        }
    }
    return std::nullopt;
}

void CommandFrame::addOption(const std::string& name, const char* typeName, const std::string& help,
                             std::optional<std::string>& value) {
    const bool flag = typeName == nullptr;
    CLI::Option* option =
        flag ? app_.add_flag(name)->description(help)
             : app_.add_option(name)->description(help)->type_name(typeName)->expected(0, 1);
    added_.push_back({option, name, flag, &value});
}

std::optional<std::string> CommandFrame::readValues() const {
    for (const AddedOption& added : added_) {
        if (auto problem = readOptionValue(*added.option, added.name, added.flag, *added.value)) {
            return problem;
        }
    }
    return std::nullopt;
}

int CommandFrame::fail(std::ostream& err, int status, std::string_view message) const {
    err << program_ << ": " << message << '\n';
    return status;
}

void CommandFrame::note(std::ostream& err, std::string_view kind, std::string_view message) const {
    err << program_ << ": " << kind << ": " << message << '\n';
}

std::string optionProblem(std::string_view option, std::string_view problem) {
    return std::string(option) + ": " + std::string(problem);
}

std::optional<std::string> missingUnitProblem(std::string_view keyword, ThermalKind kind) {
    if (keyword == "natoms") {
        return optionProblem("--natoms",
                             "required: " + std::string(thermalKindInfo(kind).longName) +
                                 " needs the atoms per formula unit");
    }
    if (keyword == "z") {
        return optionProblem("--z", "required: a volume per cell (A3 or bohr3) needs Z, the "
                                    "formula units per cell");
    }
    return std::nullopt;
}

std::optional<std::string> readWhole(std::istream& in, std::string& text) {
    try {
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure& failure) {
        return failure.code().message();
    }
    if (in.bad()) {
        return std::string("read error");
    }
    return std::nullopt;
}

std::vector<std::string_view> splitList(std::string_view text) {
    std::vector<std::string_view> items;
    while (true) {
        const std::size_t comma = text.find(',');
        items.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos) {
            return items;
        }
        text.remove_prefix(comma + 1);
    }
}

std::optional<std::string> readFileOrInput(const std::string& file, std::istream& in,
                                           std::string& text) {
    if (file == "-") {
        if (const auto reason = readWhole(in, text)) {
            return "cannot read standard input: " + *reason;
        }
        return std::nullopt;
    }
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        return "cannot read " + quotedText(file) + ": " + std::strerror(errno);
    }
    if (const auto reason = readWhole(stream, text)) {
        return "cannot read " + quotedText(file) + ": " + *reason;
    }
    return std::nullopt;
}

} // namespace isoberg::cli

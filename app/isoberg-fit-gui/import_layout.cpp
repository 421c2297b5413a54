#include "import_layout.h"

#include "fit/cell_data.h"
#include "fit/data_table.h"
#include "fit/energy_data.h"
#include "fit/pv_data.h"
#include "model/number_text.h"

#include <algorithm>
#include <array>

namespace isoberg::fitgui {
namespace {

bool startsWith(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

char separatorOf(Delimiter delimiter) {
    switch (delimiter) {
    case Delimiter::Semicolon:
        return ';';
    case Delimiter::Tab:
        return '\t';
    case Delimiter::Comma:
        return ',';
    case Delimiter::Blanks:
        break;
    }
    return ' ';
}

bool allNumbers(const std::vector<std::string>& fields) {
    return !fields.empty() &&
           std::all_of(fields.begin(), fields.end(), [](const std::string& field) {
               return field.empty() || parseNumber(field).has_value();
           });
}

} // namespace

std::vector<std::string_view> dataLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        const std::string_view bare = trimmed(line);
        if (!bare.empty() && bare.front() != '#') {
            lines.push_back(line);
        }
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::vector<std::string> splitLine(std::string_view line, const ImportLayout& layout) {
    std::vector<std::string> fields;
    if (layout.delimiter == Delimiter::Blanks) {
        std::size_t at = 0;
        while (at < line.size()) {
            const std::size_t start = line.find_first_not_of(" \t\r", at);
            if (start == std::string_view::npos) {
                break;
            }
            const std::size_t end = std::min(line.find_first_of(" \t\r", start), line.size());
            fields.emplace_back(line.substr(start, end - start));
            at = end;
        }
    } else {
        const char separator = separatorOf(layout.delimiter);
        while (true) {
            const std::size_t end = line.find(separator);
            fields.emplace_back(trimmed(line.substr(0, end)));
            if (end == std::string_view::npos) {
                break;
            }
            line.remove_prefix(end + 1);
        }
    }
    if (layout.decimalComma) {
        for (std::string& field : fields) {
            // Only a field that is a number with its comma: a name keeps its commas.
            std::string pointed = field;
            std::replace(pointed.begin(), pointed.end(), ',', '.');
            if (parseNumber(pointed)) {
                field = pointed;
            }
        }
    }
    return fields;
}

std::vector<std::string> headerOf(std::string_view text, const ImportLayout& layout) {
    const std::vector<std::string_view> lines = dataLines(text);
    if (!layout.headerLine || *layout.headerLine >= lines.size()) {
        return {};
    }
    return splitLine(lines[*layout.headerLine], layout);
}

std::optional<Column> roleOfName(std::string_view name) {
    const std::string bare = asciiLowercase(trimmed(splitHeaderName(name).name));
    if (const auto column = pvColumnFromName(bare)) {
        for (const auto& [file, table] :
             {std::pair{PvColumn::P, Column::P}, std::pair{PvColumn::SigP, Column::SigP},
              std::pair{PvColumn::V, Column::V}, std::pair{PvColumn::SigV, Column::SigV},
              std::pair{PvColumn::T, Column::T}, std::pair{PvColumn::SigT, Column::SigT}}) {
            if (*column == file) {
                return table;
            }
        }
        return std::nullopt;
    }
    if (const auto cell = cellColumnFromName(bare)) {
        return columnOf(*cell);
    }
    // A sigma by its prefix or suffix, then the quantity by its word.
    std::string quantity = bare;
    bool sigma = false;
    for (const std::string_view mark : {"sigma", "sig", "err", "esd", "d", "\u03c3"}) {
        if (startsWith(quantity, mark) && quantity.size() > mark.size()) {
            quantity = std::string(trimmed(quantity.substr(mark.size())));
            sigma = true;
            break;
        }
    }
    for (const std::string_view mark : {" error", " err", " sigma", " esd", "err", "sigma"}) {
        if (!sigma && quantity.size() > mark.size() &&
            quantity.compare(quantity.size() - mark.size(), mark.size(), mark) == 0) {
            quantity = std::string(trimmed(quantity.substr(0, quantity.size() - mark.size())));
            sigma = true;
        }
    }
    while (!quantity.empty() && (quantity.front() == '_' || quantity.front() == '(')) {
        quantity.erase(0, 1);
    }
    const auto is = [&quantity](std::initializer_list<std::string_view> words) {
        return std::any_of(words.begin(), words.end(), [&quantity](std::string_view word) {
            return quantity == word || (word.size() > 2 && startsWith(quantity, word));
        });
    };
    // A cell's parameter by its file name or its Greek letter: "err_c", "σβ".
    for (const CellParameter parameter : allCellParameters) {
        const std::string_view greek = std::array<std::string_view, cellParameterCount>{
            "", "", "", "\u03b1", "\u03b2", "\u03b3"}[static_cast<std::size_t>(parameter)];
        if (quantity == cellParameterName(parameter) || (!greek.empty() && quantity == greek)) {
            return columnOf(sigma ? isoberg::sigmaColumnOf(parameter)
                                  : isoberg::valueColumnOf(parameter));
        }
    }
    if (is({"p", "press", "pressure"})) {
        return sigma ? Column::SigP : Column::P;
    }
    if (is({"v", "vol", "volume"})) {
        return sigma ? Column::SigV : Column::V;
    }
    if (is({"t", "temp", "temperature"})) {
        return sigma ? Column::SigT : Column::T;
    }
    return std::nullopt;
}

ImportLayout guessLayout(std::string_view text) {
    ImportLayout layout;
    const std::vector<std::string_view> lines = dataLines(text);
    const auto holds = [&lines](char c) {
        return std::any_of(lines.begin(), lines.end(), [c](std::string_view line) {
            return line.find(c) != std::string_view::npos;
        });
    };
    layout.delimiter = holds('\t')  ? Delimiter::Tab
                       : holds(';') ? Delimiter::Semicolon
                       : holds(',') ? Delimiter::Comma
                                    : Delimiter::Blanks;
    layout.decimalComma = layout.delimiter != Delimiter::Comma && holds(',');
    if (lines.empty()) {
        return layout;
    }
    const std::vector<std::string> first = splitLine(lines.front(), layout);
    layout.headerLine = allNumbers(first) ? std::nullopt : std::optional<std::size_t>(0);
    std::vector<Column> taken;
    for (std::size_t c = 0; c < first.size(); ++c) {
        std::optional<Column> role;
        if (layout.headerLine) {
            role = roleOfName(first[c]);
        } else if (c < 2) {
            // Numbers alone: P then V, as the table's first columns.
            role = c == 0 ? Column::P : Column::V;
        }
        if (role && std::ranges::find(taken, *role) != taken.end()) {
            role.reset();
        }
        if (role) {
            taken.push_back(*role);
        }
        layout.roles.push_back(role);
    }
    if (layout.headerLine) {
        RawTable named;
        named.header = first;
        named.comments = splitTable(text).comments;
        const auto [pressure, volume] = unitsOfTable(named);
        layout.pressureUnit = pressure;
        layout.volumeUnit = volume;
        // A unit after a name the library does not know: "Pressure (GPa)".
        for (std::size_t c = 0; c < first.size(); ++c) {
            const std::string unit(splitHeaderName(first[c]).unit);
            if (layout.roles[c] == Column::P && layout.pressureUnit.empty()) {
                layout.pressureUnit = unit;
            } else if (layout.roles[c] == Column::V && layout.volumeUnit.empty()) {
                layout.volumeUnit = unit;
            }
        }
    }
    return layout;
}

std::string layoutProblem(const ImportLayout& layout) {
    const auto has = [&layout](Column column) {
        return std::ranges::find(layout.roles, std::optional(column)) != layout.roles.end();
    };
    for (std::size_t c = 0; c < layout.roles.size(); ++c) {
        if (layout.roles[c] &&
            std::count(layout.roles.begin(), layout.roles.end(), layout.roles[c]) > 1) {
            return std::string(columnName(*layout.roles[c])) + " is given to two columns";
        }
    }
    // A cell's parameters give V, as in a data file.
    const bool cells = std::any_of(
        layout.roles.begin(), layout.roles.end(), [](const std::optional<Column>& role) {
            const auto cell = role ? cellColumnOf(*role) : std::nullopt;
            return cell && static_cast<std::size_t>(*cell) < cellParameterCount;
        });
    if (!has(Column::V) && !cells) {
        return "no column is V (or a cell's a, b, c, ...)";
    }
    if (!has(Column::P) && !has(Column::Gauge)) {
        return "no column is P (or a gauge's reading)";
    }
    return {};
}

SheetBlock blockOfLayout(std::string_view text, const ImportLayout& layout) {
    SheetBlock block;
    for (const std::optional<Column>& role : layout.roles) {
        if (role) {
            block.columns.push_back(*role);
        }
    }
    const std::vector<std::string_view> lines = dataLines(text);
    for (std::size_t l = 0; l < lines.size(); ++l) {
        if (layout.headerLine && l <= *layout.headerLine) {
            continue;
        }
        const std::vector<std::string> fields = splitLine(lines[l], layout);
        DataRow row;
        for (std::size_t c = 0; c < fields.size() && c < layout.roles.size(); ++c) {
            if (const auto& role = layout.roles[c]) {
                row.cells[static_cast<std::size_t>(*role)] = fields[c];
            }
        }
        block.rows.push_back(std::move(row));
    }
    block.pressureUnit = layout.pressureUnit;
    block.volumeUnit = layout.volumeUnit;
    RawTable named;
    named.header = headerOf(text, layout);
    named.comments = splitTable(text).comments;
    block.header = dataFileHeaderOf(named);
    // The volume unit as the dialog gives it, where the header's own words name none.
    if (!block.header.volumeUnit) {
        block.header.volumeUnit = volumeUnitOfText(layout.volumeUnit);
    }
    return block;
}

bool isEnergyVolumeHeader(const std::vector<std::string>& header) {
    bool energy = false;
    bool volume = false;
    for (const std::string& name : header) {
        if (pvColumnFromName(name) == PvColumn::P) {
            return false;
        }
        const auto column = energyColumnFromName(name);
        energy = energy || column == EnergyColumn::E;
        volume = volume || column == EnergyColumn::V;
    }
    return energy && volume;
}

} // namespace isoberg::fitgui

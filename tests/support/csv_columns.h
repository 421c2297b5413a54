#pragma once

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace isoberg::test {

/// The text of a CSV data file without the named columns, its '#' lines kept: a file of cells
/// without the refinement's V, say. The header line names the columns.
inline std::string withoutColumns(const std::string& text,
                                  const std::vector<std::string>& dropped) {
    std::istringstream lines(text);
    std::string out;
    std::vector<bool> keep;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line.front() == '#') {
            out += line + "\n";
            continue;
        }
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, ',');) {
            cells.push_back(field);
        }
        if (!line.empty() && line.back() == ',') {
            cells.emplace_back();
        }
        if (keep.empty()) {
            for (const std::string& cell : cells) {
                keep.push_back(std::find(dropped.begin(), dropped.end(), cell) == dropped.end());
            }
        }
        std::string kept;
        for (std::size_t i = 0; i < cells.size() && i < keep.size(); ++i) {
            if (keep[i]) {
                kept += (kept.empty() ? "" : ",") + cells[i];
            }
        }
        out += kept + "\n";
    }
    return out;
}

} // namespace isoberg::test

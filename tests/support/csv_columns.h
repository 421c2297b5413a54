#pragma once

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace isoberg::test {

/// The cells of a CSV line (an empty last cell after a trailing comma kept).
inline std::vector<std::string> csvCells(const std::string& line) {
    std::vector<std::string> cells;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, ',');) {
        cells.push_back(field);
    }
    if (!line.empty() && line.back() == ',') {
        cells.emplace_back();
    }
    return cells;
}

/// The rows of a CSV text, the header first, without its empty and '#' lines.
inline std::vector<std::vector<std::string>> csvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.front() != '#') {
            rows.push_back(csvCells(line));
        }
    }
    return rows;
}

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
        const std::vector<std::string> cells = csvCells(line);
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

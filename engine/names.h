#pragma once

#include <algorithm>
#include <string_view>

// Names of the catalogues (forms, scales, tables, measures) as options and files give them.
namespace isoberg {

/// Whether two names are the same without regard to the case of their ASCII letters, whatever
/// the locale. The four-iterator std::equal, since the WebAssembly build's C++ library has no
/// ranges algorithms.
inline bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return lower(x) == lower(y); });
}

} // namespace isoberg

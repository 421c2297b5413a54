#pragma once

#include <ostream>

namespace isoberg::test {

/// Prints a table case as its name in test listings and failure messages. A test file brings it
/// into its own namespace with `using test::PrintTo;`, where GoogleTest finds it.
template <typename Case>
requires requires(const Case& c) {
    c.name;
}
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

} // namespace isoberg::test

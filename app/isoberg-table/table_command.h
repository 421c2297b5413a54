#pragma once

#include <istream>
#include <ostream>

namespace isoberg {

// Runs isoberg-table on argv as main receives it: values given as "-" are read from in, the
// table goes to out, a message to err. Returns the exit status: 0 on success; 2 for bad input,
// told in one line on err with nothing written to out; 1 when out could not be written.
int runTableCommand(int argc, const char* const* argv, std::istream& in, std::ostream& out,
                    std::ostream& err);

} // namespace isoberg

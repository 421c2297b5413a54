#pragma once

#include <istream>
#include <ostream>

namespace isoberg {

/// Runs isoberg-fit with its command line: reads the data (a file, or standard input for "-"),
/// fits, and writes the report to out; errors as one line on err. Returns the exit status:
/// 0 done, 1 output not written, 2 bad input, 3 the fit failed.
int runFitCommand(int argc, const char* const* argv, std::istream& in, std::ostream& out,
                  std::ostream& err);

} // namespace isoberg

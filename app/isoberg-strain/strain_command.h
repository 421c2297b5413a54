#pragma once

#include <istream>
#include <ostream>

namespace isoberg {

/// isoberg-strain: the strain tensors from a reference cell to each cell of a data file, with
/// their principal values and directions and the esd's of the principal strains. Returns the
/// exit status.
int runStrainCommand(int argc, const char* const* argv, std::istream& in, std::ostream& out,
                     std::ostream& err);

} // namespace isoberg

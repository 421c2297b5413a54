#include "isoberg-table/table_output.h"
#include "support/print_case.h"

#include <gtest/gtest.h>

#include <ostream>

#include <charconv>
#include <cmath>
#include <limits>

namespace isoberg {
namespace {

using test::PrintTo;

} // namespace
} // namespace isoberg

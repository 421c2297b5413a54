// The P-V data reader on arbitrary text: it never crashes, and what it accepts is a data set
// the fit can take (every point a measurement, rows in order, the used ones marked).
#include "fit/pv_data.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "fit reader property failed: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The first byte, when there is one, picks the reading options.
    isoberg::PvReadOptions options;
    if (size > 0 && (data[0] & 1U) != 0) {
        options.columnNames = {{isoberg::PvColumn::P, "p"}, {isoberg::PvColumn::SigV, "dv"}};
    }
    if (size > 0 && (data[0] & 2U) != 0) {
        options.excludedRows = {1, 2};
    }
    if (size > 0 && (data[0] & 4U) != 0) {
        options.temperature = 300.0;
    }
    isoberg::PvReadError error;
    const auto read = isoberg::readPvData(text, options, error);
    if (!read) {
        if (error.message.empty() || error.message.find('\n') != std::string::npos) {
            fail("a refusal without a one-line reason");
        }
        return 0;
    }
    if (read->points.empty()) {
        fail("an accepted data set without points");
    }
    std::size_t previousRow = 0;
    for (const isoberg::PvPoint& point : read->points) {
        if (!isoberg::pointProblem(point).empty() || !(point.V > 0.0) || point.sigP < 0.0 ||
            point.sigV < 0.0 || !std::isfinite(point.P)) {
            fail("an accepted point that is not a measurement");
        }
        if (point.row <= previousRow || point.line == 0) {
            fail("rows out of order");
        }
        previousRow = point.row;
    }
    return 0;
}

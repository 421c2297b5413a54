#include "fuzz/value_text_property.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string failure = isoberg::fuzzing::checkValueText(data, size);
    if (!failure.empty()) {
        std::fprintf(stderr, "value text property failed: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}

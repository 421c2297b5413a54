#include "calculator/copy_values.h"

#include "engine/eos_catalogue.h"
#include "engine/float_chars.h"

#include <charconv>

namespace isoberg {

namespace {

void appendNumber(std::string& line, double value) {
    char buffer[32];
    const auto written = floatToChars(buffer, buffer + sizeof buffer, value);
    line += '\t';
    line.append(buffer, written.ptr);
}

} // namespace

std::string allValuesText(const CalculatorState& state) {
    const EosParameters& p = state.model.parameters;
    const EosState& s = state.shown;
    std::string text = "EoS\torder\tV0\tK0\tK'0\tK''0\tP\tV\tV/V0\tf\tF\tK\tK'\n";
    text += eosFormOf(state.model.eosType).displayName;
    text += '\t';
    text += std::to_string(state.model.eosOrder);
    for (double value : {p.V0, p.K0, p.Kp0, p.Kpp0, s.P, s.V, s.ratio, s.f, s.F, s.K, s.Kp}) {
        appendNumber(text, value);
    }
    text += '\n';
    return text;
}

} // namespace isoberg

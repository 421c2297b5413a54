#include "calculator/box_notes.h"

#include "engine/float_chars.h"
#include "engine/single_precision.h"

#include <charconv>
#include <cmath>

namespace isoberg {

namespace {

bool isBlankText(std::string_view text) {
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

std::string followerText(char c) {
    switch (c) {
    case ',':
        return "a comma separates values; use a point for decimals";
    case ' ':
    case '\t':
        return "a blank ends the number";
    case '/':
        return "a slash ends the entry";
    default:
        return std::string("the rest, from \"") + c + "\", is ignored";
    }
}

} // namespace

std::string usedValueText(double value) {
    char buffer[32];
    std::to_chars_result written{};
    if (value == single_precision::parameterFloor) {
        written = floatToChars(buffer, buffer + sizeof buffer, static_cast<float>(value));
    } else {
        written = floatToChars(buffer, buffer + sizeof buffer, value);
    }
    return std::string(buffer, written.ptr);
}

BoxNote unreadNote(std::string_view text, std::string_view name, double stillUsed) {
    // A fresh variable tells an overflowing number (left as an infinity) from a non-number.
    double scratch = 0.0;
    readNumber(text, scratch);
    const char* headline = isBlankText(text)     ? "Empty"
                           : std::isinf(scratch) ? "Too large for a number"
                                                 : "Not a number";
    BoxNote note;
    addToNote(note, std::string(headline) + ": " + std::string(name) + " = " +
                        usedValueText(stillUsed) + " is still used");
    return note;
}

BoxNote readNote(std::string_view text, const NumberReading& reading, std::string_view name,
                 double readValue) {
    BoxNote note;
    if (reading.nullEntry) {
        addToNote(note, "A null entry: " + std::string(name) + " = " + usedValueText(readValue) +
                            " is used");
        return note;
    }
    const std::size_t next = text.find_first_not_of(" \t", reading.end);
    if (next != std::string_view::npos) {
        // The character that ended the item is the one to explain, blank or not.
        const char ender = reading.end < text.size() ? text[reading.end] : text[next];
        addToNote(note, "Read as " + usedValueText(readValue) + ": " + followerText(ender));
    }
    return note;
}

void addToNote(BoxNote& note, std::string_view line) {
    note.warning = true;
    if (!note.tooltip.empty()) {
        note.tooltip += '\n';
    }
    note.tooltip += line;
}

void showNote(DialogRecord& dialog, int controlId, const BoxNote& note) {
    const ControlRecord* control = findControl(dialog, controlId);
    if (control == nullptr) {
        return;
    }
    if (control->warning != note.warning) {
        setControlWarning(dialog, controlId, note.warning);
    }
    if (control->tooltip != note.tooltip) {
        setControlTooltip(dialog, controlId, note.tooltip);
    }
}

void showComputed(DialogRecord& dialog, int controlId, double value, int width,
                  NoVolumeReason reason) {
    showValue(value, width, dialog, controlId);
    BoxNote note;
    if (std::isnan(value)) {
        note.tooltip = reason != NoVolumeReason::None
                           ? std::string(noVolumeReasonText(reason))
                           : std::string("not a number: the form has no value here");
    }
    showNote(dialog, controlId, note);
}

} // namespace isoberg

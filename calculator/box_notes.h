#pragma once

#include "calculator/value_text.h"
#include "dialog/dialog.h"
#include "engine/pressure_volume.h"

#include <string>
#include <string_view>

// What a box tells beyond its text: a warning mark with a tooltip when the calculator uses
// something other than what the box shows, and why a computed box shows NaN.
namespace isoberg {

// A box's mark and tooltip; no warning and an empty tooltip is a plain box.
struct BoxNote {
    bool warning = false;
    std::string tooltip;
};

/// The number as the tooltips write it: the shortest text that reads back as the same double,
/// the parameter floor as the single-precision 0.001 that it is. Not locale-dependent.
std::string usedValueText(double value);

/// The note of a box that did not read (`text` empty, not a number or too large): `name`
/// (as "K0") and the value still in use.
BoxNote unreadNote(std::string_view text, std::string_view name, double stillUsed);

/// The note of a box that read as `reading` says, with `readValue` what it read: a null entry
/// names the value used instead, and something after the first item says what was read and
/// what ended it. Empty when the whole text is one item.
BoxNote readNote(std::string_view text, const NumberReading& reading, std::string_view name,
                 double readValue);

/// Adds a line to a note and marks it.
void addToNote(BoxNote& note, std::string_view line);

/// Puts the note on the box; the dialog is told only what changes.
void showNote(DialogRecord& dialog, int controlId, const BoxNote& note);

/// Shows a computed value in a box: a NaN gets the reason as its tooltip (the solve's reason
/// when there is one), and any mark the box had goes, since it now shows what is used.
void showComputed(DialogRecord& dialog, int controlId, double value, int width,
                  NoVolumeReason reason);

} // namespace isoberg

#include "dialog/dialog.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace isoberg {

namespace {

// The window system chosen for this process; empty means that dialogs run without a window.
DialogWindowFactory& windowFactory() {
    static DialogWindowFactory factory;
    return factory;
}

// A call that names a control or selector the dialog does not have is a programming error. With
// ISOBERG_DIALOG_CHECKS (every build but a release one) it stops the program at the call, saying
// which; in a release build the call does nothing.
void check([[maybe_unused]] bool holds, [[maybe_unused]] const char* what,
           [[maybe_unused]] int value) {
#ifdef ISOBERG_DIALOG_CHECKS
    if (!holds) {
        std::fprintf(stderr, "dialog layer: %s %d\n", what, value);
        std::abort();
    }
#endif
}

bool knownSelector(ControlSelector selector) {
    switch (selector) {
    case ControlSelector::Absent:
    case ControlSelector::ENABLED:
    case ControlSelector::STATE:
    case ControlSelector::RANGE_MAX:
    case ControlSelector::POSITION:
    case ControlSelector::RANGE_MIN:
        return true;
    }
    return false;
}

// Longest text that a get hands out, as the calculator's entry buffer holds no more.
constexpr std::size_t textBufferLength = 256;

// What a get or set addresses once the selector and the control's kind are taken together.
enum class Attribute {
    Text,
    Checked,
    Enabled,
    Position,
    RangeMin,
    RangeMax,
};

Attribute resolveAttribute(const ControlRecord& control, ControlSelector selector) {
    switch (selector) {
    case ControlSelector::ENABLED:
        return Attribute::Enabled;
    case ControlSelector::STATE:
        return Attribute::Checked;
    case ControlSelector::RANGE_MAX:
        return Attribute::RangeMax;
    case ControlSelector::POSITION:
        return Attribute::Position;
    case ControlSelector::RANGE_MIN:
        return Attribute::RangeMin;
    case ControlSelector::Absent:
        break;
    }
    switch (control.kind) {
    case ControlKind::Edit:
        return Attribute::Text;
    case ControlKind::RadioButton:
        return Attribute::Checked;
    case ControlKind::UpDown:
        return Attribute::Position;
    default:
        return Attribute::Enabled;
    }
}

ControlEvent defaultEvent(ControlKind kind) {
    if (kind == ControlKind::Edit || kind == ControlKind::UpDown) {
        return ControlEvent::CHANGED;
    }
    return ControlEvent::CLICKED;
}

std::uint32_t styleOf(const ControlRecord& control) {
    return control.source != nullptr ? control.source->style : 0;
}

// Texts are UTF-8; the caret and the buffer length count characters, not bytes.
int characterCount(std::string_view text) {
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0u) != 0x80u;
    }));
}

std::string_view firstCharacters(std::string_view text, std::size_t count) {
    // A text of no more bytes than that has no more characters either.
    if (text.size() <= count) {
        return text;
    }
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0u) != 0x80u) {
            if (seen == count) {
                return text.substr(0, i);
            }
            ++seen;
        }
    }
    return text;
}

// The caret stays where it was, limited to the text; a caret at the start needs no count.
void keepCaretInText(ControlRecord& control) {
    control.caret = control.caret > 0 ? std::min(control.caret, characterCount(control.text)) : 0;
}

std::size_t indexOf(const DialogRecord& dialog, const ControlRecord& control) {
    return static_cast<std::size_t>(&control - dialog.controls.data());
}

// The edit box that an auto-buddy up-down serves: the control just before it in template order.
ControlRecord* buddyOf(DialogRecord& dialog, const ControlRecord& upDown) {
    const std::size_t index = indexOf(dialog, upDown);
    if ((styleOf(upDown) & UDS_AUTOBUDDY) == 0 || index == 0) {
        return nullptr;
    }
    ControlRecord& buddy = dialog.controls[index - 1];
    return buddy.kind == ControlKind::Edit ? &buddy : nullptr;
}

ControlRecord* upDownServing(DialogRecord& dialog, const ControlRecord& edit) {
    const std::size_t next = indexOf(dialog, edit) + 1;
    if (next >= dialog.controls.size() || dialog.controls[next].kind != ControlKind::UpDown) {
        return nullptr;
    }
    return buddyOf(dialog, dialog.controls[next]) == &edit ? &dialog.controls[next] : nullptr;
}

// One write puts every attribute of the control on screen; the back end sets an up-down's
// range before its position, so the position is never held to an old range.
void writeToWindow(DialogRecord& dialog, ControlRecord& control) {
    control.dirty = false;
    if (!dialog.window) {
        return;
    }
    const bool wasUpdating = dialog.updating;
    dialog.updating = true;
    dialog.window->writeControl(control);
    dialog.updating = wasUpdating;
}

// A value changed by the program: inside a handler it waits for the handler to return, outside
// one it goes to the window at once (before the window exists it is only stored).
void changed(DialogRecord& dialog, ControlRecord& control) {
    if (dialog.handlerDepth > 0) {
        control.dirty = true;
    } else {
        writeToWindow(dialog, control);
    }
}

void writeCommandToWindow(DialogRecord& dialog) {
    dialog.commandDirty = false;
    if (!dialog.window) {
        return;
    }
    const bool wasUpdating = dialog.updating;
    dialog.updating = true;
    dialog.window->writeCommand(dialog.command);
    dialog.updating = wasUpdating;
}

void flushDirtyControls(DialogRecord& dialog) {
    for (ControlRecord& control : dialog.controls) {
        if (control.dirty) {
            writeToWindow(dialog, control);
        }
    }
    if (dialog.commandDirty) {
        writeCommandToWindow(dialog);
    }
}

// Runs work as one handler call: sets made during it are written together at the end of the
// outermost one.
template <typename Work> void asHandlerCall(DialogRecord& dialog, Work work) {
    ++dialog.handlerDepth;
    work();
    if (--dialog.handlerDepth == 0) {
        flushDirtyControls(dialog);
    }
}

void runHandler(DialogRecord& dialog, ControlRecord& control, ControlEvent event) {
    const ControlEvent wanted = control.handlerEvent == ControlEvent::Absent
                                    ? defaultEvent(control.kind)
                                    : control.handlerEvent;
    if (!control.handler || wanted != event) {
        return;
    }
    // A copy, so that a handler may replace its own attachment while it runs.
    const ControlHandler handler = control.handler;
    const int id = control.id;
    handler(dialog, id, event);
}

void storeText(DialogRecord& dialog, ControlRecord& control, std::string_view text) {
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    control.text.assign(text);
    keepCaretInText(control);
    changed(dialog, control);
}

// Radio buttons form groups in template order: a control with WS_GROUP starts a new one.
void clearOtherRadiosOfGroup(DialogRecord& dialog, const ControlRecord& radio) {
    const std::size_t index = indexOf(dialog, radio);
    std::size_t first = index;
    while (first > 0 && (styleOf(dialog.controls[first]) & WS_GROUP) == 0) {
        --first;
    }
    std::size_t end = index + 1;
    while (end < dialog.controls.size() && (styleOf(dialog.controls[end]) & WS_GROUP) == 0) {
        ++end;
    }
    for (std::size_t i = first; i < end; ++i) {
        ControlRecord& other = dialog.controls[i];
        if (i != index && other.kind == ControlKind::RadioButton && other.checked) {
            other.checked = false;
            changed(dialog, other);
        }
    }
}

void storeChecked(DialogRecord& dialog, ControlRecord& control, bool checked) {
    control.checked = checked;
    changed(dialog, control);
    if (checked && control.kind == ControlKind::RadioButton) {
        clearOtherRadiosOfGroup(dialog, control);
    }
}

std::string decimalText(int value) {
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// UDS_SETBUDDYINT: the buddy edit box shows the up-down's position as a decimal integer.
void storePosition(DialogRecord& dialog, ControlRecord& upDown, int position) {
    upDown.position = position;
    changed(dialog, upDown);
    if ((styleOf(upDown) & UDS_SETBUDDYINT) == 0) {
        return;
    }
    if (ControlRecord* buddy = buddyOf(dialog, upDown)) {
        storeText(dialog, *buddy, decimalText(position));
    }
}

void storeInteger(DialogRecord& dialog, ControlRecord& control, Attribute attribute, int value) {
    switch (attribute) {
    case Attribute::Text:
        storeText(dialog, control, decimalText(value));
        break;
    case Attribute::Checked:
        storeChecked(dialog, control, value != 0);
        break;
    case Attribute::Enabled:
        control.enabled = value != 0;
        changed(dialog, control);
        break;
    case Attribute::Position:
        storePosition(dialog, control, value);
        break;
    case Attribute::RangeMin:
        control.rangeMin = value;
        changed(dialog, control);
        break;
    case Attribute::RangeMax:
        control.rangeMax = value;
        changed(dialog, control);
        break;
    }
}

// The position an up-down steps from: the buddy's text when it holds an integer, as the user
// may have typed one since the last step, else the stored position.
int currentPosition(DialogRecord& dialog, ControlRecord& upDown, int low, int high) {
    int position = upDown.position;
    if (ControlRecord* buddy = buddyOf(dialog, upDown)) {
        const std::string& text = buddy->text;
        int typed = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), typed);
        if (result.ec == std::errc{} && result.ptr == text.data() + text.size()) {
            position = typed;
        } else if (result.ec == std::errc::result_out_of_range) {
            position = text.front() == '-' ? low : high;
        }
    }
    return std::clamp(position, low, high);
}

// Fills the identifier table that findControl uses. Where controls share an identifier the
// first one in template order is entered.
void indexControls(DialogRecord& dialog) {
    if (dialog.controls.empty()) {
        return;
    }
    const auto [lowest, highest] = std::minmax_element(
        dialog.controls.begin(), dialog.controls.end(),
        [](const ControlRecord& a, const ControlRecord& b) { return a.id < b.id; });
    dialog.lowestControlId = lowest->id;
    dialog.controlIndexById.assign(static_cast<std::size_t>(highest->id - lowest->id) + 1, -1);
    for (std::size_t i = dialog.controls.size(); i-- > 0;) {
        const auto offset = static_cast<std::size_t>(dialog.controls[i].id - lowest->id);
        dialog.controlIndexById[offset] = static_cast<int>(i);
    }
}

// The control that an operation addresses; nullptr (after the check) when there is none.
ControlRecord* controlFor(DialogRecord& dialog, int controlId) {
    ControlRecord* control = findControl(dialog, controlId);
    check(control != nullptr, "no control with identifier", controlId);
    return control;
}

bool checkSelector(ControlSelector selector) {
    const bool known = knownSelector(selector);
    check(known, "no selector", static_cast<int>(selector));
    return known;
}

} // namespace

void setDialogWindowFactory(DialogWindowFactory factory) {
    windowFactory() = std::move(factory);
}

ControlRecord* findControl(DialogRecord& dialog, int controlId) {
    // In unsigned arithmetic an identifier below the lowest one is out of range as well.
    const std::size_t offset =
        static_cast<unsigned>(controlId) - static_cast<unsigned>(dialog.lowestControlId);
    if (offset >= dialog.controlIndexById.size() || dialog.controlIndexById[offset] < 0) {
        return nullptr;
    }
    return &dialog.controls[static_cast<std::size_t>(dialog.controlIndexById[offset])];
}

bool loadDialog(int templateId, DialogRecord& dialog) {
    const DialogTemplate* found = findDialogTemplate(templateId);
    if (found == nullptr) {
        return false;
    }
    dialog = DialogRecord{};
    dialog.dialogTemplate = found;
    dialog.controls.reserve(found->controls.size());
    for (const ControlTemplate& source : found->controls) {
        ControlRecord control;
        control.source = &source;
        control.id = source.id;
        control.kind = source.kind;
        control.text.assign(source.text);
        dialog.controls.push_back(std::move(control));
    }
    indexControls(dialog);
    return true;
}

void setControlHandler(DialogRecord& dialog, int controlId, ControlHandler handler,
                       ControlEvent event) {
    if (ControlRecord* control = controlFor(dialog, controlId)) {
        control->handler = std::move(handler);
        control->handlerEvent = event;
    }
}

void setControlInteger(DialogRecord& dialog, int controlId, int value, ControlSelector selector) {
    ControlRecord* control = controlFor(dialog, controlId);
    if (control == nullptr || !checkSelector(selector)) {
        return;
    }
    storeInteger(dialog, *control, resolveAttribute(*control, selector), value);
}

void setControlLogical(DialogRecord& dialog, int controlId, bool value, ControlSelector selector) {
    ControlRecord* control = controlFor(dialog, controlId);
    if (control == nullptr || !checkSelector(selector)) {
        return;
    }
    const Attribute attribute = resolveAttribute(*control, selector);
    check(attribute != Attribute::Text, "a logical value cannot be the text of edit box",
          controlId);
    if (attribute != Attribute::Text) {
        storeInteger(dialog, *control, attribute, value ? 1 : 0);
    }
}

void setControlText(DialogRecord& dialog, int controlId, std::string_view text,
                    ControlSelector selector) {
    ControlRecord* control = controlFor(dialog, controlId);
    // A text is written whole: no selector addresses a part of it.
    check(selector == ControlSelector::Absent, "a text takes no selector, given",
          static_cast<int>(selector));
    if (control != nullptr && selector == ControlSelector::Absent) {
        storeText(dialog, *control, text);
    }
}

std::string getControlText(DialogRecord& dialog, int controlId) {
    ControlRecord* control = controlFor(dialog, controlId);
    if (control == nullptr) {
        return {};
    }
    return std::string(firstCharacters(control->text, textBufferLength));
}

bool getControlLogical(DialogRecord& dialog, int controlId, ControlSelector selector) {
    ControlRecord* control = controlFor(dialog, controlId);
    if (control == nullptr || !checkSelector(selector)) {
        return false;
    }
    switch (resolveAttribute(*control, selector)) {
    case Attribute::Text:
        return !control->text.empty();
    case Attribute::Checked:
        return control->checked;
    case Attribute::Enabled:
        return control->enabled;
    case Attribute::Position:
        return control->position != 0;
    case Attribute::RangeMin:
        return control->rangeMin != 0;
    case Attribute::RangeMax:
        return control->rangeMax != 0;
    }
    return false;
}

void setControlTooltip(DialogRecord& dialog, int controlId, std::string_view text) {
    ControlRecord* control = controlFor(dialog, controlId);
    if (control == nullptr) {
        return;
    }
    control->tooltip.assign(text);
    changed(dialog, *control);
}

void setControlWarning(DialogRecord& dialog, int controlId, bool warning) {
    ControlRecord* control = controlFor(dialog, controlId);
    if (control == nullptr) {
        return;
    }
    control->warning = warning;
    changed(dialog, *control);
}

void setDialogCommand(DialogRecord& dialog, std::string label, std::string shortcut,
                      std::function<std::string(DialogRecord&)> clipboardText) {
    dialog.command = DialogCommand{std::move(label), std::move(shortcut), std::move(clipboardText)};
    if (dialog.handlerDepth > 0) {
        dialog.commandDirty = true;
    } else {
        writeCommandToWindow(dialog);
    }
}

bool openDialogWindow(DialogRecord& dialog) {
    if (!windowFactory()) {
        return false;
    }
    dialog.window = windowFactory()(dialog);
    if (!dialog.window) {
        return false;
    }
    dialog.ended = false;
    // Everything stored so far reaches the new window; the updating flag keeps these writes
    // from calling a handler.
    for (ControlRecord& control : dialog.controls) {
        writeToWindow(dialog, control);
    }
    writeCommandToWindow(dialog);
    return true;
}

int runDialogModal(DialogRecord& dialog) {
    if (!openDialogWindow(dialog)) {
        return -1;
    }
    const int windowResult = dialog.window->runModal();
    dialog.window.reset();
    return dialog.ended ? dialog.result : windowResult;
}

void releaseDialog(DialogRecord& dialog) {
    dialog = DialogRecord{};
}

void userEditedText(DialogRecord& dialog, int controlId, std::string_view text, int caret) {
    ControlRecord* control = controlFor(dialog, controlId);
    // A grayed or read-only box takes no input.
    if (dialog.updating || control == nullptr || control->kind != ControlKind::Edit ||
        !control->enabled || (styleOf(*control) & ES_READONLY) != 0) {
        return;
    }
    control->text.assign(text);
    control->caret = caret;
    keepCaretInText(*control);
    asHandlerCall(dialog, [&] { runHandler(dialog, *control, ControlEvent::CHANGED); });
}

void userClickedRadio(DialogRecord& dialog, int controlId) {
    ControlRecord* control = controlFor(dialog, controlId);
    if (dialog.updating || control == nullptr || control->kind != ControlKind::RadioButton ||
        !control->enabled) {
        return;
    }
    asHandlerCall(dialog, [&] {
        storeChecked(dialog, *control, true);
        runHandler(dialog, *control, ControlEvent::CLICKED);
    });
}

void userSteppedUpDown(DialogRecord& dialog, int upDownId, int delta) {
    ControlRecord* upDown = controlFor(dialog, upDownId);
    if (dialog.updating || upDown == nullptr || upDown->kind != ControlKind::UpDown ||
        !upDown->enabled) {
        return;
    }
    const int low = std::min(upDown->rangeMin, upDown->rangeMax);
    const int high = std::max(upDown->rangeMin, upDown->rangeMax);
    const int from = currentPosition(dialog, *upDown, low, high);
    const long long target = static_cast<long long>(from) + delta;
    const int to = static_cast<int>(std::clamp<long long>(target, low, high));
    ControlRecord* buddy = buddyOf(dialog, *upDown);
    if (buddy != nullptr ? buddy->text == decimalText(to) : upDown->position == to) {
        // At the end of the range the step changes nothing that is shown: no notification.
        upDown->position = to;
        return;
    }
    asHandlerCall(dialog, [&] {
        storePosition(dialog, *upDown, to);
        if (buddy != nullptr) {
            runHandler(dialog, *buddy, ControlEvent::CHANGED);
        }
        runHandler(dialog, *upDown, ControlEvent::CHANGED);
    });
}

void userPressedButton(DialogRecord& dialog, int controlId) {
    ControlRecord* control = controlFor(dialog, controlId);
    if (dialog.updating || control == nullptr || control->kind != ControlKind::PushButton ||
        !control->enabled) {
        return;
    }
    if (control->handler) {
        asHandlerCall(dialog, [&] { runHandler(dialog, *control, ControlEvent::CLICKED); });
        return;
    }
    dialog.result = control->id;
    dialog.ended = true;
    if (dialog.window) {
        dialog.window->endModal(control->id);
    }
}

void userPressedKey(DialogRecord& dialog, int focusControlId, DialogKey key) {
    ControlRecord* focus = controlFor(dialog, focusControlId);
    if (dialog.updating || focus == nullptr) {
        return;
    }
    switch (key) {
    case DialogKey::Enter:
    case DialogKey::Space:
        // Enter and Space press the push button with the focus; Space also selects a radio
        // button. Enter anywhere else, like Escape, does not end the dialog.
        if (focus->kind == ControlKind::PushButton) {
            userPressedButton(dialog, focus->id);
        } else if (key == DialogKey::Space && focus->kind == ControlKind::RadioButton) {
            userClickedRadio(dialog, focus->id);
        }
        break;
    case DialogKey::Up:
    case DialogKey::Down:
        if (focus->kind == ControlKind::Edit) {
            ControlRecord* upDown = upDownServing(dialog, *focus);
            if (upDown != nullptr && (styleOf(*upDown) & UDS_ARROWKEYS) != 0) {
                userSteppedUpDown(dialog, upDown->id, key == DialogKey::Up ? 1 : -1);
            }
        }
        break;
    case DialogKey::Escape:
        break;
    }
}

void userClosedWindow(DialogRecord&) {
    // The close box and the system menu's Close leave the dialog open: only a push button ends it.
}

std::string userRanDialogCommand(DialogRecord& dialog) {
    if (dialog.updating || dialog.command.label.empty() || !dialog.command.clipboardText) {
        return {};
    }
    // Run as a handler, so that whatever the command sets is written when it returns. A copy,
    // so that it may replace the command while it runs.
    const auto clipboardText = dialog.command.clipboardText;
    std::string text;
    asHandlerCall(dialog, [&] { text = clipboardText(dialog); });
    return text;
}

} // namespace isoberg

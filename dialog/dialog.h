#pragma once

#include "resources/dialog_template.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The dialog layer: the only code that knows that a window toolkit exists. The calculator
// reads and writes its controls through the operations below; a window back end (for example
// the Qt one) shows the record and reports what the user does through the "user..." calls,
// which are also how the tests drive a dialog with no window at all.
namespace isoberg {

// What a get or set addresses. Absent: an edit box's text, a radio button's checked state,
// an up-down's position, otherwise the enabled state.
enum class ControlSelector : std::int32_t {
    Absent = 0,
    ENABLED = -3,
    STATE = -5,
    RANGE_MAX = -8,
    POSITION = -9,
    RANGE_MIN = -16,
};

// The event a handler is attached to. Absent: the kind's default (CLICKED for buttons,
// CHANGED for edit boxes and up-downs).
enum class ControlEvent : std::int32_t {
    Absent = 0,
    CLICKED = -4,
    CHANGED = -6,
};

struct DialogRecord;

using ControlHandler = std::function<void(DialogRecord& dialog, int controlId, ControlEvent event)>;

// Keys the layer gives a meaning to; the back end reports them for the control with the focus.
enum class DialogKey {
    Enter,
    Escape,
    Space,
    Up,
    Down,
};

struct ControlRecord {
    const ControlTemplate* source = nullptr;
    int id = 0;
    ControlKind kind = ControlKind::StaticText;
    std::string text;
    bool enabled = true;
    bool checked = false;
    int rangeMin = 0;
    int rangeMax = 100;
    int position = 0;
    int caret = 0;        // edit boxes: the caret of the user's last edit, in characters
    std::string tooltip;  // empty: none
    bool warning = false; // drawn in the warning colour: what it shows is not what is used
    ControlHandler handler;
    ControlEvent handlerEvent = ControlEvent::Absent;
    bool dirty = false;
};

// A command of the whole dialog: offered in the context menu of every edit box and on a
// keyboard shortcut; running it puts the text that clipboardText gives on the clipboard.
struct DialogCommand {
    std::string label;    // empty: no command
    std::string shortcut; // in the portable form "Ctrl+Shift+C"; empty: none
    std::function<std::string(DialogRecord& dialog)> clipboardText;
};

// A window that shows a dialog record. Implemented by the toolkit back end and by test fakes.
class DialogWindow {
  public:
    virtual ~DialogWindow() = default;
    // Puts the control's text, enabled and checked state, range, position, tooltip and warning
    // on screen. The record is the one source of truth, so a window is never read back: it
    // reports every change the user makes through the "user..." calls. Writing an edit box
    // keeps the caret the window has now (the user may have moved it since the last edit),
    // limited to the new text, with nothing selected.
    virtual void writeControl(const ControlRecord& control) = 0;
    // Offers the dialog's command (or withdraws it, when its label is empty).
    virtual void writeCommand(const DialogCommand& command) = 0;
    // Shows the window and handles events until endModal is called; returns its result.
    virtual int runModal() = 0;
    virtual void endModal(int result) = 0;
};

// Makes the window for a loaded record; an empty factory (or a null window) means no window.
using DialogWindowFactory = std::function<std::unique_ptr<DialogWindow>(DialogRecord& dialog)>;

// Chooses the windowing system for runDialogModal in this process.
void setDialogWindowFactory(DialogWindowFactory factory);

struct DialogRecord {
    const DialogTemplate* dialogTemplate = nullptr;
    std::vector<ControlRecord> controls; // template order
    // Where the first control with each identifier sits in `controls`, at identifier minus
    // lowestControlId (-1: no control), so that the lookup every get and set makes is one
    // step. Filled by loadDialog; template identifiers are 16-bit, which bounds its size.
    int lowestControlId = 0;
    std::vector<int> controlIndexById;
    DialogCommand command;
    bool commandDirty = false; // set inside a handler, written when it returns
    std::unique_ptr<DialogWindow> window;
    int result = 0;
    bool ended = false;
    bool updating = false; // set while the layer writes to the window: notifications are dropped
    int handlerDepth = 0;  // > 0 while a handler runs: sets are stored and marked dirty
};

// The operations the calculator uses. Each reads and writes the record; naming a control or a
// selector that the dialog does not have is a programming error, which stops the program in
// every build but a release one (where the call does nothing).
bool loadDialog(int templateId, DialogRecord& dialog);
void setControlHandler(DialogRecord& dialog, int controlId, ControlHandler handler,
                       ControlEvent event = ControlEvent::Absent);
void setControlInteger(DialogRecord& dialog, int controlId, int value,
                       ControlSelector selector = ControlSelector::Absent);
void setControlLogical(DialogRecord& dialog, int controlId, bool value,
                       ControlSelector selector = ControlSelector::Absent);
void setControlText(DialogRecord& dialog, int controlId, std::string_view text,
                    ControlSelector selector = ControlSelector::Absent);
// The control's text, cut to 256 characters.
std::string getControlText(DialogRecord& dialog, int controlId);
bool getControlLogical(DialogRecord& dialog, int controlId,
                       ControlSelector selector = ControlSelector::Absent);
/// The control's tooltip; an empty text removes it.
void setControlTooltip(DialogRecord& dialog, int controlId, std::string_view text);
/// Marks the control as showing something other than what is used: the window draws it in a
/// warning colour and tells assistive tools so.
void setControlWarning(DialogRecord& dialog, int controlId, bool warning);
/// Gives the dialog one command (see DialogCommand); a later call replaces it.
void setDialogCommand(DialogRecord& dialog, std::string label, std::string shortcut,
                      std::function<std::string(DialogRecord&)> clipboardText);
// Creates the window, runs it modally and returns the identifier of the push button that ended
// it, or -1 when no window could be made.
int runDialogModal(DialogRecord& dialog);
// Creates the window and puts the whole record on it, for a window whose events come from an
// event loop that is not ours to run (a browser page): the user's actions then come in through
// the "user..." calls, and endModal tells the window that the dialog has ended. False when no
// window could be made.
bool openDialogWindow(DialogRecord& dialog);
void releaseDialog(DialogRecord& dialog);

// The one path by which user actions come in, from a window back end or a test.
void userEditedText(DialogRecord& dialog, int controlId, std::string_view text, int caret);
void userClickedRadio(DialogRecord& dialog, int controlId);
void userSteppedUpDown(DialogRecord& dialog, int upDownId, int delta);
void userPressedButton(DialogRecord& dialog, int controlId);
void userPressedKey(DialogRecord& dialog, int focusControlId, DialogKey key);
void userClosedWindow(DialogRecord& dialog);
/// The user ran the dialog's command: the text for the clipboard (empty when there is none).
std::string userRanDialogCommand(DialogRecord& dialog);

// The control record with this identifier (the first one, for the shared -1), or nullptr.
ControlRecord* findControl(DialogRecord& dialog, int controlId);

} // namespace isoberg

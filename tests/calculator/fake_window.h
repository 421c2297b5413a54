#pragma once

#include "dialog/dialog.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace isoberg::testing {

// Characters of a UTF-8 text, as a window counts its caret.
inline int characterCount(const std::string& text) {
    int count = 0;
    for (const char c : text) {
        count += (static_cast<unsigned char>(c) & 0xC0u) != 0x80u ? 1 : 0;
    }
    return count;
}

// What a fake window shows, kept outside the window so that a test can look at it after the
// modal run has ended and the window is gone.
struct FakeScreen {
    struct Shown {
        std::string text;
        bool enabled = true;
        bool checked = false;
        int rangeMin = 0;
        int rangeMax = 0;
        int position = 0;
        int caret = 0;
        std::string tooltip;
        bool warning = false;
        int writes = 0;
    };
    std::vector<Shown> controls; // template order
    std::vector<int> writeLog;   // control identifiers in the order they were written
    int writesWhileNotUpdating = 0;
    int endModalCalls = 0;
    int endResult = 0;
    bool echoWrites = false;  // a toolkit that reports the program's own writes as changes
    std::string commandLabel; // the dialog command offered, empty when none
    std::string commandShortcut;
    std::string clipboard; // what the last run of the dialog command put there

    Shown& at(const DialogRecord& dialog, int controlId) {
        for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
            if (dialog.controls[i].id == controlId) {
                return controls[i];
            }
        }
        return controls.at(dialog.controls.size());
    }
};

// A window that shows a record on a FakeScreen. runModal plays a script of user actions and
// returns the result given to endModal (or -2 when the script did not end the run).
class FakeWindow : public DialogWindow {
  public:
    using Script = std::function<void(DialogRecord&, FakeScreen&)>;

    FakeWindow(DialogRecord& dialog, FakeScreen& screen, Script script)
        : dialog_(dialog), screen_(screen), script_(std::move(script)) {
        screen_.controls.assign(dialog.controls.size(), FakeScreen::Shown{});
    }

    void writeControl(const ControlRecord& control) override {
        if (!dialog_.updating) {
            ++screen_.writesWhileNotUpdating;
        }
        FakeScreen::Shown& shown = screen_.controls[indexOf(control)];
        shown.text = control.text;
        shown.enabled = control.enabled;
        shown.checked = control.checked;
        shown.rangeMin = control.rangeMin;
        shown.rangeMax = control.rangeMax;
        shown.position = control.position;
        // As a real window does, it keeps its own caret, limited to the new text.
        shown.caret = std::min(shown.caret, characterCount(control.text));
        shown.tooltip = control.tooltip;
        shown.warning = control.warning;
        ++shown.writes;
        screen_.writeLog.push_back(control.id);
        if (screen_.echoWrites && control.kind == ControlKind::Edit) {
            userEditedText(dialog_, control.id, control.text, control.caret);
        }
    }

    void writeCommand(const DialogCommand& command) override {
        screen_.commandLabel = command.label;
        screen_.commandShortcut = command.shortcut;
    }

    int runModal() override {
        if (script_) {
            script_(dialog_, screen_);
        }
        return screen_.endModalCalls > 0 ? screen_.endResult : -2;
    }

    void endModal(int result) override {
        ++screen_.endModalCalls;
        screen_.endResult = result;
    }

  private:
    std::size_t indexOf(const ControlRecord& control) const {
        return static_cast<std::size_t>(&control - dialog_.controls.data());
    }

    DialogRecord& dialog_;
    FakeScreen& screen_;
    Script script_;
};

// Installs FakeWindow as the process's window system for one test and removes it afterwards.
class FakeWindowSystem {
  public:
    FakeWindowSystem(FakeScreen& screen, const FakeWindow::Script& script) {
        setDialogWindowFactory([&screen, script](DialogRecord& dialog) {
            return std::make_unique<FakeWindow>(dialog, screen, script);
        });
    }
    ~FakeWindowSystem() { setDialogWindowFactory({}); }
    FakeWindowSystem(const FakeWindowSystem&) = delete;
    FakeWindowSystem& operator=(const FakeWindowSystem&) = delete;
};

// The user types into an edit box: the window's text changes, then the layer hears of it. A
// read-only box takes no typing.
inline void typeInto(DialogRecord& dialog, FakeScreen& screen, int controlId,
                     const std::string& text, int caret) {
    const ControlRecord* control = findControl(dialog, controlId);
    if (control != nullptr && control->source != nullptr &&
        (control->source->style & ES_READONLY) != 0) {
        return;
    }
    FakeScreen::Shown& shown = screen.at(dialog, controlId);
    shown.text = text;
    shown.caret = caret;
    userEditedText(dialog, controlId, text, caret);
}

// The user runs the dialog command from a box's context menu or its shortcut: what it gives
// goes to the clipboard. Nothing happens when the window offers no command.
inline void runDialogCommand(DialogRecord& dialog, FakeScreen& screen) {
    if (!screen.commandLabel.empty()) {
        screen.clipboard = userRanDialogCommand(dialog);
    }
}

} // namespace isoberg::testing

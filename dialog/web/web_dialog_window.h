#pragma once

#include "dialog/dialog.h"

#include <emscripten/val.h>

#include <functional>

// The dialog layer's window on a browser page's DOM, for a program compiled to WebAssembly.
namespace isoberg {

// What the page around the dialog is told.
struct WebWindowHooks {
    // After each user action that the window has handed to the dialog layer, with the control
    // it concerned (0 for the dialog's command), once every box shows its new value.
    std::function<void(int controlId)> afterUserAction;
    // The dialog has ended (a push button without a handler, such as Exit), with its result.
    std::function<void(int result)> ended;
};

// Builds the dialog inside the element `container`: every control of the template becomes an
// element in template order, which is the tab order, and the element of a named control has
// the control's name as its id ("IDC_PRESSURE"). Keys, typing and clicks go to the dialog
// layer's "user..." calls. A page cannot block, so the window is opened with openDialogWindow;
// runModal returns at once. A page shows one dialog at a time.
DialogWindowFactory webDialogWindowFactory(emscripten::val container, WebWindowHooks hooks = {});

} // namespace isoberg

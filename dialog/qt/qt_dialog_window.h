#pragma once

#include "dialog/dialog.h"

#include <string>

// The dialog layer's window on Qt 6 Widgets. A QApplication must exist while its windows live.
namespace isoberg {

DialogWindowFactory qtDialogWindowFactory();

// The object name of a control's widget, "control" and its identifier ("control1000"), by which
// tools and tests find it. The items that nobody addresses share the name "control-1".
std::string controlObjectName(int controlId);

} // namespace isoberg

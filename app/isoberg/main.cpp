#include "calculator/calculator_state.h"
#include "dialog/qt/qt_dialog_window.h"

#include <QApplication>

// The desktop calculator. It takes no arguments: Qt is given only the program's name, so
// nothing on the command line changes what it does.
int main(int, char** argv) {
    int qtArgumentCount = 1;
    char* qtArguments[] = {argv[0], nullptr};
    QApplication application(qtArgumentCount, qtArguments);
    QApplication::setApplicationName(QStringLiteral("isoberg"));
    QApplication::setDesktopFileName(QStringLiteral("isoberg"));
    isoberg::setDialogWindowFactory(isoberg::qtDialogWindowFactory());
    isoberg::runCalculator();
    return 0;
}

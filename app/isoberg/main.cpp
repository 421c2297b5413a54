#include "calculator/calculator_state.h"
#include "dialog/qt/qt_dialog_window.h"

#include <QApplication>

// The desktop calculator. It takes no arguments: Qt is given only the program's name, so
// nothing on the command line changes what it does.
int main(int, char** argv) {
    // Nothing is logged: Qt's own diagnostics (a missing session directory, a font fallback)
    // are dropped, so the failure line is the only text the program can write.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    int qtArgumentCount = 1;
    char* qtArguments[] = {argv[0], nullptr};
    QApplication application(qtArgumentCount, qtArguments);
    QApplication::setApplicationName(QStringLiteral("isoberg"));
    QApplication::setDesktopFileName(QStringLiteral("isoberg"));
    isoberg::setDialogWindowFactory(isoberg::qtDialogWindowFactory());
    isoberg::runCalculator();
    return 0;
}

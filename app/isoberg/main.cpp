#include "calculator/calculator.h"
#include "dialog/qt/qt_dialog_window.h"

#include <QApplication>

#include <cstdio>

// The desktop calculator. It takes no arguments: Qt is given only the program's name, so
// nothing on the command line changes what it does.
int main(int, char** argv) {
    // Nothing is logged: Qt's own diagnostics (a missing session directory, a font fallback)
    // are dropped. Only a failure that stops the program before it can show its window, such
    // as no display to show it on, is told on standard error.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "%s\n", qPrintable(message));
        }
    });
    int qtArgumentCount = 1;
    char* qtArguments[] = {argv[0], nullptr};
    QApplication application(qtArgumentCount, qtArguments);
    QApplication::setApplicationName(QStringLiteral("isoberg"));
    QApplication::setDesktopFileName(QStringLiteral("isoberg"));
    isoberg::setDialogWindowFactory(isoberg::qtDialogWindowFactory());
    return isoberg::runCalculator();
}

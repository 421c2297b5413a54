#include "calculator/calculator.h"
#include "dialog/qt/qt_dialog_window.h"
#include "first_paint_probe.h"

#include <QApplication>

// The isoberg program as it starts, with a probe that ends it at the first painted window.
int main(int, char** argv) {
    // As in isoberg: Qt's own diagnostics are dropped.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    int qtArgumentCount = 1;
    char* qtArguments[] = {argv[0], nullptr};
    QApplication application(qtArgumentCount, qtArguments);
    FirstPaintProbe probe;
    application.installEventFilter(&probe);
    QApplication::setApplicationName(QStringLiteral("isoberg"));
    QApplication::setDesktopFileName(QStringLiteral("isoberg"));
    isoberg::setDialogWindowFactory(isoberg::qtDialogWindowFactory());
    isoberg::runCalculator();
    return 0;
}

#include "first_paint_probe.h"
#include "fit_window.h"

#include <QApplication>
#include <QLocale>

// The isoberg-fit-gui program as it starts without a file, with the probe that ends it at the
// first painted window.
int main(int argc, char** argv) {
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QApplication application(argc, argv);
    FirstPaintProbe probe;
    application.installEventFilter(&probe);
    QApplication::setApplicationName(QStringLiteral("isoberg-fit-gui"));
    QApplication::setOrganizationName(QStringLiteral("Isoberg"));
    QApplication::setDesktopFileName(QStringLiteral("isoberg-fit-gui"));
    QLocale::setDefault(QLocale::c());
    isoberg::fitgui::FitWindow window;
    window.show();
    return QApplication::exec();
}

#include "fit_window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLocale>
#include <QTimer>

#include <cstdio>

// The fit window: `isoberg-fit-gui [FILE]` opens a data file or a project at start.
int main(int argc, char** argv) {
    // Only a failure that stops the program before it can show its window, such as no display
    // to show it on, is told on standard error; Qt's other diagnostics are dropped.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "%s\n", qPrintable(message));
        }
    });
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("isoberg-fit-gui"));
    QApplication::setApplicationDisplayName(QStringLiteral("Isoberg Fit"));
    QApplication::setOrganizationName(QStringLiteral("Isoberg"));
    QApplication::setDesktopFileName(QStringLiteral("isoberg-fit-gui"));
    // Numbers on screen and in files are in the C notation, whatever the desktop's locale.
    QLocale::setDefault(QLocale::c());

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Fits an isothermal equation of state to pressure-volume data."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("A data file or an Isoberg Fit project to open."),
                                 QStringLiteral("[file]"));
    parser.process(application);

    isoberg::fitgui::FitWindow window;
    window.show();
    const QStringList files = parser.positionalArguments();
    if (!files.isEmpty()) {
        const QString& path = files.front();
        QTimer::singleShot(0, &window, [&window, path] { window.openPath(path); });
    }
    return QApplication::exec();
}

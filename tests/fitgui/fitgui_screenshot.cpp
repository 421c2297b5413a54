#include "fit_window.h"

#include "support/framed_window.h"

#include <QApplication>
#include <QImage>
#include <QLocale>
#include <QTemporaryDir>

#include <cstdio>

// Renders the fit window with a data file open into a PNG file, for the README:
//   isoberg-fit-gui-screenshot <data file> <file.png>
// The offscreen platform draws no window frame, so the picture gets a title bar drawn by the
// widget style, as it draws one for a window inside a window.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: isoberg-fit-gui-screenshot <data file> <file.png>\n", stderr);
        return 2;
    }
    // A fresh window: no stored size, splitters or recent files of the user.
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
    QApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Isoberg Fit"));
    QLocale::setDefault(QLocale::c());
    isoberg::fitgui::FitWindow window;
    window.resize(1360, 820);
    window.show();
    if (!window.openPath(QString::fromLocal8Bit(argv[1]))) {
        return 1;
    }
    QApplication::processEvents();
    window.refitNow();
    QApplication::processEvents();
    return isoberg::test::framedWindowPicture(window).save(QString::fromLocal8Bit(argv[2]), "PNG")
               ? 0
               : 1;
}

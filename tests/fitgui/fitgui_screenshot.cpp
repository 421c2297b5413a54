#include "fit_window.h"

#include <QApplication>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTemporaryDir>

#include <cstdio>

// Renders the fit window with a data file open into a PNG file, for the README:
//   isoberg-fit-gui-screenshot <data file> <file.png>
// The offscreen platform draws no window frame, so the picture gets a title bar drawn by the
// widget style, as it draws one for a window inside a window.
namespace {

QImage framed(QWidget& window) {
    const QImage client = window.grab().toImage();
    QStyleOptionTitleBar bar;
    bar.initFrom(&window);
    bar.text = window.windowTitle().replace(QStringLiteral("[*]"), QString());
    bar.icon = window.windowIcon();
    bar.titleBarFlags = window.windowFlags();
    bar.titleBarState = Qt::WindowActive;
    bar.state |= QStyle::State_Active;
    bar.subControls = QStyle::SC_All;
    QStyle* style = window.style();
    const int border = 1;
    const int barHeight = style->pixelMetric(QStyle::PM_TitleBarHeight, &bar, &window);
    bar.rect = QRect(border, border, window.width(), barHeight);
    // At the screen's pixel ratio, so QT_SCALE_FACTOR=2 gives a sharp picture twice the size.
    const qreal ratio = client.devicePixelRatio();
    const QSize size(window.width() + 2 * border, barHeight + window.height() + 2 * border);
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(window.palette().color(QPalette::Dark));
    QPainter painter(&image);
    style->drawComplexControl(QStyle::CC_TitleBar, &bar, &painter, &window);
    painter.drawImage(QPoint(border, border + barHeight), client);
    return image;
}

} // namespace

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
    return framed(window).save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
}

#include "calculator/calculator.h"
#include "dialog/qt/qt_dialog_window.h"
#include "resources/resource_ids.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTimer>

#include <cstdio>

// Renders the calculator window at its first display into a PNG file, for the README:
//   isoberg-screenshot <file.png>
// The offscreen platform needs no display but draws no window frame, so the picture gets a
// title bar drawn by the widget style, as it draws one for a window inside a window.
namespace {

QImage framed(QWidget& window) {
    const QImage client = window.grab().toImage();
    QStyleOptionTitleBar bar;
    bar.initFrom(&window);
    bar.text = window.windowTitle();
    bar.icon = window.windowIcon();
    bar.titleBarFlags = window.windowFlags();
    bar.titleBarState = Qt::WindowActive;
    bar.state |= QStyle::State_Active;
    bar.subControls = QStyle::SC_All;
    QStyle* style = window.style();
    const int border = 1;
    const int barHeight = style->pixelMetric(QStyle::PM_TitleBarHeight, &bar, &window);
    bar.rect = QRect(border, border, window.width(), barHeight);

    // Drawn in the window's own coordinates at the screen's pixel ratio, so a high-DPI
    // rendering (QT_SCALE_FACTOR=2) gives a sharp picture of twice the size.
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
    if (argc != 2) {
        std::fputs("usage: isoberg-screenshot <file.png>\n", stderr);
        return 2;
    }
    QApplication application(argc, argv);
    const QString path = QString::fromLocal8Bit(argv[1]);

    isoberg::DialogRecord dialog;
    isoberg::CalculatorState state;
    if (!isoberg::loadDialog(isoberg::IDD_CALCULATOR, dialog)) {
        return 1;
    }
    isoberg::prepareCalculator(dialog, state);
    isoberg::setDialogWindowFactory(isoberg::qtDialogWindowFactory());

    bool saved = false;
    QTimer::singleShot(0, [&] {
        QWidget* window = QApplication::activeModalWidget();
        if (window == nullptr) {
            return;
        }
        saved = framed(*window).save(path, "PNG");
        const auto exitName = QString::fromStdString(isoberg::controlObjectName(isoberg::ID_EXIT));
        window->findChild<QPushButton*>(exitName)->click();
    });
    isoberg::runDialogModal(dialog);
    isoberg::releaseDialog(dialog);
    return saved ? 0 : 1;
}

#pragma once

#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QWidget>

// The README's pictures come from the offscreen platform, which draws no window frame: the
// window gets a title bar drawn by the widget style, as it draws one for a window inside a
// window.
namespace isoberg::test {

/// The window's picture under a title bar, at the screen's pixel ratio, so a high-DPI
/// rendering (QT_SCALE_FACTOR=2) gives a sharp picture of twice the size.
inline QImage framedWindowPicture(QWidget& window) {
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

} // namespace isoberg::test

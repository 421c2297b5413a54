#pragma once

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

// Ends a start-up measurement: once the first window has been painted, prints
// "painted <width> <height>" on standard output and leaves at once, so the process that started
// this one can time the start-up and read its peak memory.
class FirstPaintProbe final : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!seen_ && event->type() == QEvent::Paint && widget != nullptr && widget->isWindow()) {
            seen_ = true;
            // The window's own paint comes first; its controls are painted and the result
            // flushed before the event loop runs this.
            QTimer::singleShot(0, [widget] {
                std::printf("painted %d %d\n", widget->width(), widget->height());
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return false;
    }

  private:
    bool seen_ = false;
};

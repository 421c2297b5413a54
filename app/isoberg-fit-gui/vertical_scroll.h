#pragma once

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace isoberg::fitgui {

// A panel that scrolls up and down where the screen is too short for it, and is always as wide
// as the panel asks: a dock's rows never push the window past the screen or the dock below
// over it, and never lose their right edge.
class VerticalScroll final : public QScrollArea {
  public:
    explicit VerticalScroll(QWidget* panel, const QString& name) {
        setObjectName(name);
        setWidget(panel);
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        panel->installEventFilter(this);
    }
    QSize minimumSizeHint() const override { return withPanelWidth(widget()->minimumSizeHint()); }
    QSize sizeHint() const override { return withPanelWidth(widget()->sizeHint()); }

  protected:
    // A panel whose rows change (a thermal model's shown) asks for another width: the dock
    // hears of it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget() && event->type() == QEvent::LayoutRequest) {
            updateGeometry();
        }
        return QScrollArea::eventFilter(watched, event);
    }

  private:
    QSize withPanelWidth(QSize panel) const {
        const QSize own = QScrollArea::minimumSizeHint();
        return {panel.width() + verticalScrollBar()->sizeHint().width() + 2 * frameWidth(),
                std::min(own.height(), panel.height())};
    }
};

} // namespace isoberg::fitgui

#include "dialog/qt/qt_dialog_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFontMetrics>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <qdrawutil.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace isoberg {

namespace {

// The property that ties a control's widget to its place in the record.
constexpr const char* templateIndexProperty = "isobergTemplateIndex";

// How far the up-down's arrows reach over the right border of their buddy, in pixels.
constexpr int buddyBorderOverlap = 2;

// The pixels of one dialog unit come from the dialog font, as on the system the template was
// made for: a horizontal unit is a quarter of the average width of the 52 letters, a vertical
// unit an eighth of the font's height. Layout thus follows the font actually used.
struct BaseUnits {
    int x;
    int y;
};

BaseUnits baseUnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(letters / 26 + 1) / 2, metrics.height()};
}

// value * numerator / denominator to the nearest integer; dialog units are never negative.
int scaled(int value, int numerator, int denominator) {
    return (value * numerator + denominator / 2) / denominator;
}

QRect pixelRect(BaseUnits units, int x, int y, int width, int height) {
    return {scaled(x, units.x, 4), scaled(y, units.y, 8), scaled(width, units.x, 4),
            scaled(height, units.y, 8)};
}

QString fromText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The dialog layer counts the caret in characters, Qt in UTF-16 code units.
int unitsOfCharacterAt(const QString& text, qsizetype position) {
    return text.at(position).isHighSurrogate() && position + 1 < text.size() ? 2 : 1;
}

int charactersBefore(const QString& text, int position) {
    int characters = 0;
    for (qsizetype i = 0; i < position && i < text.size(); i += unitsOfCharacterAt(text, i)) {
        ++characters;
    }
    return characters;
}

// A caret position limited to the text and never inside a character of two code units.
int caretWithin(const QString& text, int position) {
    const auto limited = std::min<qsizetype>(position, text.size());
    if (limited > 0 && limited < text.size() && text.at(limited).isLowSurrogate()) {
        return static_cast<int>(limited - 1);
    }
    return static_cast<int>(limited);
}

// Icons are kept as resources named by their number, as the template names them; Qt's own
// image plugin reads the icon file.
QIcon iconResource(std::string_view number) {
    return QIcon(QStringLiteral(":/icons/") + fromText(number) + QStringLiteral(".ico"));
}

// Only the dialog layer ends the run: the close box and Escape leave the frame open.
class DialogFrame final : public QDialog {
  public:
    explicit DialogFrame(DialogRecord& dialog) : dialog_(dialog) {}

    void reject() override {}

  protected:
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        if (!dialog_.updating) {
            userClosedWindow(dialog_);
        }
    }

  private:
    DialogRecord& dialog_;
};

// A group box as dialogs draw one: a frame whose top line runs through the middle of the
// caption. It takes no input, so clicks reach the controls that it frames.
class GroupFrame final : public QWidget {
  public:
    explicit GroupFrame(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setTitle(const QString& title) {
        title_ = title;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QFontMetrics metrics(font());
        qDrawShadeRect(&painter, rect().adjusted(0, metrics.height() / 2, 0, 0), palette(), true);
        if (title_.isEmpty()) {
            return;
        }
        const int gap = metrics.averageCharWidth() / 2;
        const QRect caption(metrics.averageCharWidth(), 0,
                            metrics.horizontalAdvance(title_) + 2 * gap, metrics.height());
        painter.fillRect(caption, palette().window());
        style()->drawItemText(&painter, caption, Qt::AlignCenter, palette(), isEnabled(), title_,
                              QPalette::WindowText);
    }

  private:
    QString title_;
};

// An automatic radio button whose checked state is set by the dialog layer alone, which knows
// the groups: a click only reports itself.
class LayerRadioButton final : public QRadioButton {
  public:
    using QRadioButton::QRadioButton;

  protected:
    void nextCheckState() override {}
};

// An edit box whose context menu offers the dialog's command after Qt's own editing actions.
class LayerLineEdit final : public QLineEdit {
  public:
    LayerLineEdit(QWidget* parent, QAction* command) : QLineEdit(parent), command_(command) {}

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        std::unique_ptr<QMenu> menu(createStandardContextMenu());
        if (command_->isVisible()) {
            menu->addSeparator();
            menu->addAction(command_);
        }
        menu->exec(event->globalPos());
    }

  private:
    QAction* command_; // the window's, hidden while the dialog offers no command
};

// Qt has no warning role in its palettes: a warning is the box's own base colour with a third
// of amber mixed in, a light amber on a light theme and a dark ochre on a dark one, so the
// text keeps its contrast either way.
QColor warningTint(const QColor& base) {
    const QColor amber(255, 170, 0);
    const auto mix = [](int from, int to) { return (2 * from + to + 1) / 3; };
    return QColor(mix(base.red(), amber.red()), mix(base.green(), amber.green()),
                  mix(base.blue(), amber.blue()));
}

// Digits only, as the keyboard may type them into an ES_NUMBER box. Shortcuts (select all,
// paste) and control characters (backspace) pass, so a pasted text still gets in.
bool refusedByNumberBox(const QKeyEvent& key) {
    if ((key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0) {
        return false;
    }
    for (const QChar c : key.text()) {
        if (c.isPrint() && (c < u'0' || c > u'9')) {
            return true;
        }
    }
    return false;
}

// Gives the keys the dialog layer decides on to it, for the control that has the focus.
class KeyFilter final : public QObject {
  public:
    explicit KeyFilter(DialogRecord& dialog) : dialog_(dialog) {}

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void report(int controlId, DialogKey key) {
        if (!dialog_.updating) {
            userPressedKey(dialog_, controlId, key);
        }
    }

    DialogRecord& dialog_;
};

bool KeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto* key = static_cast<const QKeyEvent*>(event);
    const QVariant index = watched->property(templateIndexProperty);
    if (!index.isValid()) {
        // The frame itself has the focus: Enter and Escape must not reach QDialog's defaults.
        return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
               key->key() == Qt::Key_Escape;
    }
    const ControlRecord& control = dialog_.controls[index.value<std::size_t>()];
    const bool edit = control.kind == ControlKind::Edit;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!key->isAutoRepeat()) {
            report(control.id, DialogKey::Enter);
        }
        return true;
    case Qt::Key_Escape:
        if (!key->isAutoRepeat()) {
            report(control.id, DialogKey::Escape);
        }
        return true;
    case Qt::Key_Space:
        if (edit) {
            break;
        }
        if (!key->isAutoRepeat()) {
            report(control.id, DialogKey::Space);
        }
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (edit) {
            report(control.id, key->key() == Qt::Key_Up ? DialogKey::Up : DialogKey::Down);
        }
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Qt would move the focus along the tab chain from a button; here arrows only move
        // the caret of an edit box.
        return !edit;
    default:
        break;
    }
    if (edit && (control.source->style & ES_NUMBER) != 0 && refusedByNumberBox(*key)) {
        QApplication::beep();
        return true;
    }
    return false;
}

class QtDialogWindow final : public DialogWindow {
  public:
    explicit QtDialogWindow(DialogRecord& dialog);

    void writeControl(const ControlRecord& control) override;
    void writeCommand(const DialogCommand& command) override;
    int runModal() override;
    void endModal(int result) override;

  private:
    struct ControlView {
        QWidget* widget = nullptr; // owned by the frame
        bool warning = false;      // drawn in the warning colour
    };

    QWidget* makeWidget(const ControlRecord& control);
    QWidget* makeUpDown(const ControlRecord& control);
    void attachUpDowns();
    ControlView* viewOf(const ControlRecord& control);
    void showWarning(ControlView& view, bool warning);
    void runCommand();

    DialogRecord& dialog_;
    KeyFilter keyFilter_; // outlives the frame that it watches
    std::unique_ptr<DialogFrame> frame_;
    BaseUnits units_{};
    std::vector<ControlView> views_;
    QAction* command_ = nullptr; // owned by the frame; hidden while the dialog offers none
};

QtDialogWindow::QtDialogWindow(DialogRecord& dialog)
    : dialog_(dialog), keyFilter_(dialog), frame_(std::make_unique<DialogFrame>(dialog)) {
    const DialogTemplate& source = *dialog.dialogTemplate;
    QFont font(fromText(source.fontName), source.fontPointSize);
    font.setStyleHint(QFont::SansSerif);
    frame_->setFont(font);
    units_ = baseUnitsOf(frame_->font());

    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if ((source.style & WS_SYSMENU) != 0) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    }
    if ((source.style & WS_MINIMIZEBOX) != 0) {
        flags |= Qt::WindowMinimizeButtonHint;
    }
    frame_->setWindowFlags(flags);
    frame_->setWindowModality(Qt::ApplicationModal);
    frame_->setWindowTitle(fromText(source.title));
    if (!source.icon.empty()) {
        frame_->setWindowIcon(iconResource(source.icon));
    }
    const QRect client = pixelRect(units_, 0, 0, source.width, source.height);
    frame_->setFixedSize(client.size());
    frame_->installEventFilter(&keyFilter_);

    // The dialog's command, on a shortcut of the whole window and in every box's context menu.
    command_ = new QAction(frame_.get());
    command_->setShortcutContext(Qt::WindowShortcut);
    command_->setVisible(false);
    command_->setEnabled(false);
    QObject::connect(command_, &QAction::triggered, [this] { runCommand(); });
    frame_->addAction(command_);

    // A grayed box shows the face of the dialog behind its text, as grayed boxes always have.
    QPalette palette = frame_->palette();
    palette.setColor(QPalette::Disabled, QPalette::Base,
                     palette.color(QPalette::Active, QPalette::Window));
    frame_->setPalette(palette);

    // Created in template order, which makes it the tab order. The controls take the dialog
    // font from the frame, as children do; setting it again on each one would only resolve
    // and propagate the same font once more per control.
    views_.resize(dialog.controls.size());
    for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
        const ControlRecord& control = dialog.controls[i];
        QWidget* widget = makeWidget(control);
        const ControlTemplate& place = *control.source;
        widget->setGeometry(pixelRect(units_, place.x, place.y, place.width, place.height));
        widget->setObjectName(QString::fromStdString(controlObjectName(control.id)));
        widget->setProperty(templateIndexProperty, QVariant::fromValue(i));
        widget->installEventFilter(&keyFilter_);
        views_[i].widget = widget;
    }
    attachUpDowns();
}

QWidget* QtDialogWindow::makeWidget(const ControlRecord& control) {
    QWidget* parent = frame_.get();
    const int id = control.id;
    const std::uint32_t style = control.source->style;
    switch (control.kind) {
    case ControlKind::PushButton: {
        auto* button = new QPushButton(parent);
        button->setFocusPolicy((style & WS_TABSTOP) != 0 ? Qt::StrongFocus : Qt::ClickFocus);
        QObject::connect(button, &QPushButton::clicked, [this, id] {
            if (!dialog_.updating) {
                userPressedButton(dialog_, id);
            }
        });
        return button;
    }
    case ControlKind::RadioButton: {
        auto* radio = new LayerRadioButton(parent);
        radio->setAutoExclusive(false);
        radio->setFocusPolicy((style & WS_TABSTOP) != 0 ? Qt::StrongFocus : Qt::ClickFocus);
        QObject::connect(radio, &QRadioButton::clicked, [this, id] {
            if (!dialog_.updating) {
                userClickedRadio(dialog_, id);
            }
        });
        return radio;
    }
    case ControlKind::Edit: {
        auto* edit = new LayerLineEdit(parent, command_);
        edit->setFrame((style & WS_BORDER) != 0);
        // A read-only box keeps its tab stop, its selection and Copy.
        edit->setReadOnly((style & ES_READONLY) != 0);
        edit->setFocusPolicy((style & WS_TABSTOP) != 0 ? Qt::StrongFocus : Qt::ClickFocus);
        QObject::connect(edit, &QLineEdit::textEdited, [this, id, edit](const QString& text) {
            if (!dialog_.updating) {
                userEditedText(dialog_, id, text.toStdString(),
                               charactersBefore(text, edit->cursorPosition()));
            }
        });
        return edit;
    }
    case ControlKind::GroupBox:
        return new GroupFrame(parent);
    case ControlKind::Icon: {
        auto* icon = new QLabel(parent);
        icon->setPixmap(iconResource(control.source->text).pixmap(QSize(32, 32)));
        icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return icon;
    }
    case ControlKind::UpDown:
        return makeUpDown(control);
    case ControlKind::StaticText:
        break;
    }
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    const Qt::Alignment across = (style & SS_CENTER) != 0 ? Qt::AlignHCenter : Qt::AlignLeft;
    const Qt::Alignment down = (style & SS_CENTERIMAGE) != 0 ? Qt::AlignVCenter : Qt::AlignTop;
    label->setAlignment(across | down);
    if ((style & SS_SUNKEN) != 0) {
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setLineWidth(1);
    }
    return label;
}

// Two stacked arrow buttons that repeat while held; each step goes to the dialog layer, which
// moves the position and writes it into the buddy.
QWidget* QtDialogWindow::makeUpDown(const ControlRecord& control) {
    auto* upDown = new QWidget(frame_.get());
    upDown->setFocusPolicy(Qt::NoFocus);
    const int id = control.id;
    for (const int delta : {1, -1}) {
        auto* arrow = new QToolButton(upDown);
        arrow->setArrowType(delta > 0 ? Qt::UpArrow : Qt::DownArrow);
        arrow->setAutoRepeat(true);
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setObjectName(delta > 0 ? QStringLiteral("up") : QStringLiteral("down"));
        QObject::connect(arrow, &QToolButton::clicked, [this, id, delta] {
            if (!dialog_.updating) {
                userSteppedUpDown(dialog_, id, delta);
            }
        });
    }
    return upDown;
}

// UDS_AUTOBUDDY takes the control before the up-down as its buddy; UDS_ALIGNRIGHT narrows the
// buddy by the up-down's width and puts the arrows at its right edge, over its border.
void QtDialogWindow::attachUpDowns() {
    for (std::size_t i = 1; i < views_.size(); ++i) {
        const ControlRecord& control = dialog_.controls[i];
        if (control.kind != ControlKind::UpDown) {
            continue;
        }
        QWidget* upDown = views_[i].widget;
        const std::uint32_t style = control.source->style;
        if ((style & UDS_AUTOBUDDY) != 0 && (style & UDS_ALIGNRIGHT) != 0 &&
            dialog_.controls[i - 1].kind == ControlKind::Edit) {
            QWidget* buddy = views_[i - 1].widget;
            QRect buddyRect = buddy->geometry();
            const int width = upDown->width();
            buddyRect.setWidth(buddyRect.width() - width + buddyBorderOverlap);
            buddy->setGeometry(buddyRect);
            upDown->setGeometry(buddyRect.right() + 1 - buddyBorderOverlap, buddyRect.top(), width,
                                buddyRect.height());
        }
        const int half = upDown->height() / 2;
        upDown->findChild<QToolButton*>(QStringLiteral("up"))
            ->setGeometry(0, 0, upDown->width(), half);
        upDown->findChild<QToolButton*>(QStringLiteral("down"))
            ->setGeometry(0, half, upDown->width(), upDown->height() - half);
    }
}

QtDialogWindow::ControlView* QtDialogWindow::viewOf(const ControlRecord& control) {
    const std::ptrdiff_t index = &control - dialog_.controls.data();
    if (index < 0 || static_cast<std::size_t>(index) >= views_.size()) {
        return nullptr;
    }
    return &views_[static_cast<std::size_t>(index)];
}

void QtDialogWindow::writeControl(const ControlRecord& control) {
    ControlView* view = viewOf(control);
    if (view == nullptr) {
        return;
    }
    QWidget* widget = view->widget;
    const QString text = fromText(control.text);
    switch (control.kind) {
    case ControlKind::PushButton:
        static_cast<QPushButton*>(widget)->setText(text);
        break;
    case ControlKind::RadioButton: {
        auto* radio = static_cast<QRadioButton*>(widget);
        radio->setText(text);
        radio->setChecked(control.checked);
        break;
    }
    case ControlKind::Edit: {
        // The caret stays where the user left it, limited to the new text, with nothing
        // selected; the record's caret is that of the last edit and may be older.
        auto* edit = static_cast<QLineEdit*>(widget);
        const int caret = edit->cursorPosition();
        edit->setText(text);
        edit->setCursorPosition(caretWithin(text, caret));
        break;
    }
    case ControlKind::GroupBox:
        static_cast<GroupFrame*>(widget)->setTitle(text);
        break;
    case ControlKind::StaticText:
        static_cast<QLabel*>(widget)->setText(text);
        break;
    case ControlKind::UpDown:
    case ControlKind::Icon:
        break;
    }
    widget->setEnabled(control.enabled);
    const QString tooltip = fromText(control.tooltip);
    if (widget->toolTip() != tooltip) {
        widget->setToolTip(tooltip);
    }
    if (view->warning != control.warning) {
        showWarning(*view, control.warning);
    }
    // Assistive tools read the tooltip as the description; a warning says so first.
    widget->setAccessibleDescription(control.warning ? QStringLiteral("Warning: ") + tooltip
                                                     : QString());
}

// The box's background (an edit box's base, another control's face) takes the warning tint in
// the active and inactive states; a grayed control keeps the look of a grayed one.
void QtDialogWindow::showWarning(ControlView& view, bool warning) {
    view.warning = warning;
    QWidget* widget = view.widget;
    if (!warning) {
        widget->setPalette(QPalette());
        widget->setAutoFillBackground(false);
        return;
    }
    const QPalette::ColorRole role = widget->backgroundRole();
    const QColor tint = warningTint(frame_->palette().color(QPalette::Active, role));
    QPalette palette;
    palette.setColor(QPalette::Active, role, tint);
    palette.setColor(QPalette::Inactive, role, tint);
    widget->setPalette(palette);
    widget->setAutoFillBackground(qobject_cast<QLineEdit*>(widget) == nullptr);
}

void QtDialogWindow::writeCommand(const DialogCommand& command) {
    command_->setText(fromText(command.label));
    command_->setShortcut(QKeySequence(fromText(command.shortcut), QKeySequence::PortableText));
    const bool offered = !command.label.empty();
    command_->setVisible(offered);
    command_->setEnabled(offered);
}

void QtDialogWindow::runCommand() {
    if (dialog_.updating) {
        return;
    }
    const std::string text = userRanDialogCommand(dialog_);
    if (!text.empty()) {
        QApplication::clipboard()->setText(fromText(text));
    }
}

int QtDialogWindow::runModal() {
    // The focus starts on the first tab stop that can take it.
    for (std::size_t i = 0; i < views_.size(); ++i) {
        const ControlRecord& control = dialog_.controls[i];
        if ((control.source->style & WS_TABSTOP) != 0 && control.enabled) {
            views_[i].widget->setFocus(Qt::TabFocusReason);
            break;
        }
    }
    return frame_->exec();
}

void QtDialogWindow::endModal(int result) {
    frame_->done(result);
}

} // namespace

std::string controlObjectName(int controlId) {
    return "control" + std::to_string(controlId);
}

DialogWindowFactory qtDialogWindowFactory() {
    return [](DialogRecord& dialog) -> std::unique_ptr<DialogWindow> {
        if (dialog.dialogTemplate == nullptr) {
            return nullptr;
        }
        return std::make_unique<QtDialogWindow>(dialog);
    };
}

} // namespace isoberg

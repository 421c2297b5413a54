#include "dialog/dialog.h"
#include "dialog/qt/qt_dialog_window.h"
#include "resources/resource_ids.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// The dialog layer's Qt window on its own, with no calculator behind it: what the layer stores
// must reach the widgets, and what the user does to them must come back as the layer's events.
namespace isoberg {
namespace {

// Runs a loaded record in the Qt window and calls `drive` once it is shown; ends it with Exit.
void runQtDialog(DialogRecord& dialog, const std::function<void(QWidget& window)>& drive) {
    setDialogWindowFactory(qtDialogWindowFactory());
    QTimer::singleShot(0, [&] {
        QWidget* window = QApplication::activeModalWidget();
        if (window == nullptr) {
            ADD_FAILURE() << "no modal window is shown";
            return;
        }
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        drive(*window);
        window->findChild<QPushButton*>(QString::fromStdString(controlObjectName(ID_EXIT)))
            ->click();
    });
    EXPECT_EQ(runDialogModal(dialog), ID_EXIT);
    setDialogWindowFactory({});
}

QLineEdit* box(QWidget& window, int id) {
    auto* widget = window.findChild<QLineEdit*>(QString::fromStdString(controlObjectName(id)));
    EXPECT_NE(widget, nullptr) << "no edit box " << id;
    return widget;
}

QColor baseOf(const QLineEdit* edit) {
    return edit->palette().color(QPalette::Active, QPalette::Base);
}

TEST(QtDialogMarks, AWarningTintsTheBoxAndTellsAssistiveTools) {
    DialogRecord dialog;
    ASSERT_TRUE(loadDialog(IDD_CALCULATOR, dialog));
    setControlText(dialog, IDC_K0, "abc");
    setControlWarning(dialog, IDC_K0, true);
    setControlTooltip(dialog, IDC_K0, "Not a number: K0 = 160.2 is still used");
    runQtDialog(dialog, [&](QWidget& window) {
        QLineEdit* k0 = box(window, IDC_K0);
        const QLineEdit* v0 = box(window, IDC_V0);
        EXPECT_EQ(k0->toolTip(), QStringLiteral("Not a number: K0 = 160.2 is still used"));
        EXPECT_EQ(v0->toolTip(), QString());
        EXPECT_EQ(k0->accessibleDescription(),
                  QStringLiteral("Warning: Not a number: K0 = 160.2 is still used"));
        EXPECT_EQ(v0->accessibleDescription(), QString());
        // Amber mixed into the base: warmer than the plain box, and still unlike the face.
        const QColor plain = baseOf(v0);
        const QColor tinted = baseOf(k0);
        EXPECT_NE(tinted, plain);
        EXPECT_GT(tinted.red() - tinted.blue(), plain.red() - plain.blue() + 40);
        EXPECT_EQ(k0->text(), QStringLiteral("abc"));

        // The mark goes, and the box looks like every other one again.
        setControlWarning(dialog, IDC_K0, false);
        setControlTooltip(dialog, IDC_K0, "");
        EXPECT_EQ(baseOf(k0), plain);
        EXPECT_EQ(k0->toolTip(), QString());
        EXPECT_EQ(k0->accessibleDescription(), QString());
    });
    releaseDialog(dialog);
}

TEST(QtDialogReadOnly, AReadOnlyBoxIsATabStopThatCanBeSelectedAndCopiedButNotTyped) {
    DialogRecord dialog;
    ASSERT_TRUE(loadDialog(IDD_CALCULATOR, dialog));
    ControlRecord& result = *findControl(dialog, IDC_BULK_MODULUS);
    ControlTemplate readOnly = *result.source;
    readOnly.style |= ES_READONLY;
    result.source = &readOnly;
    int edits = 0;
    setControlHandler(dialog, IDC_BULK_MODULUS, [&](DialogRecord&, int, ControlEvent) { ++edits; });
    setControlText(dialog, IDC_BULK_MODULUS, "138.446");
    runQtDialog(dialog, [&](QWidget& window) {
        QLineEdit* k = box(window, IDC_BULK_MODULUS);
        EXPECT_TRUE(k->isReadOnly());
        EXPECT_FALSE(box(window, IDC_BULK_MODULUS_DERIV)->isReadOnly());
        // Tab reaches it from the box before it in template order.
        QLineEdit* before = box(window, IDC_NORM_PRESSURE);
        before->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), k);
        QTest::keyClicks(k, QStringLiteral("99"));
        QTest::keyClick(k, Qt::Key_Backspace);
        EXPECT_EQ(k->text(), QStringLiteral("138.446"));
        QTest::keyClick(k, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(k->selectedText(), QStringLiteral("138.446"));
        QTest::keyClick(k, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("138.446"));
    });
    EXPECT_EQ(edits, 0);
    EXPECT_EQ(findControl(dialog, IDC_BULK_MODULUS)->text, "138.446");
    releaseDialog(dialog);
}

void offerCopy(DialogRecord& dialog, int& runs) {
    setDialogCommand(dialog, "Copy all values", "Ctrl+Shift+C", [&runs](DialogRecord& record) {
        ++runs;
        return "P\tV\n" + getControlText(record, IDC_PRESSURE) + "\t" +
               getControlText(record, IDC_VOLUME);
    });
}

TEST(QtDialogCommand, TheShortcutPutsTheTextOnTheClipboard) {
    DialogRecord dialog;
    ASSERT_TRUE(loadDialog(IDD_CALCULATOR, dialog));
    int runs = 0;
    offerCopy(dialog, runs);
    runQtDialog(dialog, [&](QWidget& window) {
        QApplication::clipboard()->clear();
        QLineEdit* pressure = box(window, IDC_PRESSURE);
        QTest::mouseClick(pressure, Qt::LeftButton);
        QTest::keyClicks(pressure, QStringLiteral("12"));
        setControlText(dialog, IDC_VOLUME, "9.5");
        QTest::keyClick(pressure, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("P\tV\n12\t9.5"));
        // The shortcut belongs to the window: it works from a push button as well.
        auto* exitButton =
            window.findChild<QPushButton*>(QString::fromStdString(controlObjectName(ID_EXIT)));
        exitButton->setFocus(Qt::OtherFocusReason);
        QApplication::clipboard()->clear();
        QTest::keyClick(exitButton, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("P\tV\n12\t9.5"));
        EXPECT_EQ(box(window, IDC_PRESSURE)->text(), QStringLiteral("12"));
    });
    EXPECT_EQ(runs, 2);
    releaseDialog(dialog);
}

// Opens the box's context menu as a right click would and returns the texts of its actions;
// runs the action called `choose`, if any, else closes the menu.
QStringList contextMenuOf(QLineEdit* edit, const QString& choose) {
    QStringList texts;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            ADD_FAILURE() << "no context menu";
            return;
        }
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) {
                continue;
            }
            texts << action->text();
            if (!choose.isEmpty() && action->text() == choose) {
                chosen = action;
            }
        }
        if (chosen != nullptr) {
            menu->setActiveAction(chosen);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            menu->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4),
                            edit->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(edit, &event);
    return texts;
}

TEST(QtDialogCommand, EveryBoxOffersItInItsContextMenuAfterTheEditingActions) {
    DialogRecord dialog;
    ASSERT_TRUE(loadDialog(IDD_CALCULATOR, dialog));
    int runs = 0;
    runQtDialog(dialog, [&](QWidget& window) {
        // Not offered yet: the menu holds Qt's editing actions only.
        EXPECT_FALSE(contextMenuOf(box(window, IDC_V0), QString())
                         .contains(QStringLiteral("Copy all values")));
        offerCopy(dialog, runs);
        setControlText(dialog, IDC_PRESSURE, "1");
        setControlText(dialog, IDC_VOLUME, "2");
        for (const int id : {IDC_V0, IDC_VOLUME, IDC_PRECISION}) {
            QApplication::clipboard()->clear();
            const QStringList texts =
                contextMenuOf(box(window, id), QStringLiteral("Copy all values"));
            ASSERT_FALSE(texts.isEmpty()) << id;
            EXPECT_EQ(texts.back(), QStringLiteral("Copy all values")) << id;
            EXPECT_GT(texts.size(), 3) << "Qt's own actions come first";
            EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("P\tV\n1\t2")) << id;
        }
    });
    EXPECT_EQ(runs, 3);
    releaseDialog(dialog);
}

// Every way a user changes a box's text must reach the layer as that box's edit, or the record
// (which the window is never asked again) would hold a stale text.
TEST(QtDialogEdits, TypingUndoRedoCutPasteAndDropAllArriveAsUserEdits) {
    DialogRecord dialog;
    ASSERT_TRUE(loadDialog(IDD_CALCULATOR, dialog));
    std::vector<std::string> seen; // the record's text as each handler call finds it
    setControlHandler(dialog, IDC_PRESSURE, [&](DialogRecord& record, int, ControlEvent) {
        seen.push_back(getControlText(record, IDC_PRESSURE));
    });
    runQtDialog(dialog, [&](QWidget& window) {
        QLineEdit* pressure = box(window, IDC_PRESSURE);
        const auto expectEdit = [&](const char* action, const QString& shown) {
            EXPECT_EQ(pressure->text(), shown) << action;
            ASSERT_FALSE(seen.empty()) << action;
            EXPECT_EQ(seen.back(), shown.toStdString()) << action;
            EXPECT_EQ(findControl(dialog, IDC_PRESSURE)->text, shown.toStdString()) << action;
            EXPECT_EQ(findControl(dialog, IDC_PRESSURE)->caret, pressure->cursorPosition())
                << action;
            seen.clear();
        };
        QTest::mouseClick(pressure, Qt::LeftButton);
        QTest::keyClicks(pressure, QStringLiteral("12.5"));
        EXPECT_EQ(seen, (std::vector<std::string>{"1", "12", "12.", "12.5"}));
        QTest::keyClick(pressure, Qt::Key_Backspace);
        expectEdit("backspace", QStringLiteral("12."));

        QTest::keyClick(pressure, Qt::Key_Z, Qt::ControlModifier);
        expectEdit("undo", QStringLiteral("12.5"));
        QTest::keyClick(pressure, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        expectEdit("redo", QStringLiteral("12."));

        QTest::keyClick(pressure, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(pressure, Qt::Key_X, Qt::ControlModifier);
        expectEdit("cut", QString());
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("12."));

        QApplication::clipboard()->setText(QStringLiteral("3e2"));
        QTest::keyClick(pressure, Qt::Key_V, Qt::ControlModifier);
        expectEdit("paste", QStringLiteral("3e2"));
        QTest::keyClick(pressure, Qt::Key_Home);
        QTest::keyClick(pressure, Qt::Key_Insert, Qt::ShiftModifier);
        expectEdit("paste with Shift+Insert", QStringLiteral("3e23e2"));

        // A text dragged from elsewhere and dropped at the start of the box.
        QMimeData dragged;
        dragged.setText(QStringLiteral("-"));
        const QPoint start(pressure->contentsRect().left() + 1, pressure->height() / 2);
        QDragEnterEvent enter(start, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pressure, &enter);
        QDragMoveEvent move(start, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pressure, &move);
        QDropEvent drop(QPointF(start), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pressure, &drop);
        expectEdit("drop", QStringLiteral("-3e23e2"));

        // Undo from the box's context menu is the same edit.
        QStringList texts;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            for (QAction* action : menu->actions()) {
                if (action->text().startsWith(QStringLiteral("&Undo"))) {
                    menu->setActiveAction(action);
                    QTest::keyClick(menu, Qt::Key_Return);
                    return;
                }
            }
            menu->close();
            ADD_FAILURE() << "no Undo in the context menu";
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4),
                                pressure->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(pressure, &event);
        expectEdit("undo from the menu", QStringLiteral("3e23e2"));
    });
    releaseDialog(dialog);
}

// A write keeps the caret where the user left it, also when it was moved without an edit (which
// the layer never hears of), limited to the new text and with nothing selected.
TEST(QtDialogEdits, AWriteKeepsTheCaretTheUserLeft) {
    DialogRecord dialog;
    ASSERT_TRUE(loadDialog(IDD_CALCULATOR, dialog));
    setControlHandler(dialog, IDC_PRESSURE, [](DialogRecord& record, int, ControlEvent) {
        setControlText(record, IDC_VOLUME, "9.19019");
    });
    runQtDialog(dialog, [&](QWidget& window) {
        QLineEdit* volume = box(window, IDC_VOLUME);
        setControlText(dialog, IDC_VOLUME, "10.0000");
        QTest::mouseClick(volume, Qt::LeftButton);
        QTest::keyClick(volume, Qt::Key_End);
        QTest::keyClick(volume, Qt::Key_Left);
        QTest::keyClick(volume, Qt::Key_Left, Qt::ShiftModifier);
        ASSERT_EQ(volume->cursorPosition(), 5);
        QTest::keyClicks(box(window, IDC_PRESSURE), QStringLiteral("1"));
        EXPECT_EQ(volume->text(), QStringLiteral("9.19019"));
        EXPECT_EQ(volume->cursorPosition(), 5);
        EXPECT_FALSE(volume->hasSelectedText());
        // Limited to a shorter text.
        setControlText(dialog, IDC_VOLUME, "NaN");
        EXPECT_EQ(volume->cursorPosition(), 3);
    });
    releaseDialog(dialog);
}

} // namespace
} // namespace isoberg

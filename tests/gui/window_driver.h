#pragma once

#include "calculator/calculator.h"
#include "dialog/qt/qt_dialog_window.h"
#include "resources/resource_ids.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

// Drives the calculator's real window as a person would: key presses and mouse clicks go to the
// Qt widgets, and expectations are read back from the widgets.
namespace isoberg::test {

struct RunOutcome {
    int result = 0;
    bool endedByDrive = false; // the window was gone when `drive` returned
};

// Runs the calculator with the Qt window and calls `drive` once the window is shown. A run that
// `drive` leaves open is then ended with a click on Exit, so no test can hang.
inline RunOutcome runWindow(const std::function<void(QWidget& window)>& drive) {
    DialogRecord dialog;
    CalculatorState state;
    EXPECT_TRUE(loadDialog(IDD_CALCULATOR, dialog));
    prepareCalculator(dialog, state);
    setDialogWindowFactory(qtDialogWindowFactory());
    RunOutcome outcome;
    QTimer::singleShot(0, [&] {
        QWidget* window = QApplication::activeModalWidget();
        if (window == nullptr) {
            ADD_FAILURE() << "no modal window is shown";
            return;
        }
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        drive(*window);
        outcome.endedByDrive = !window->isVisible();
        if (!outcome.endedByDrive) {
            window->findChild<QPushButton*>(QString::fromStdString(controlObjectName(ID_EXIT)))
                ->click();
        }
    });
    outcome.result = runDialogModal(dialog);
    releaseDialog(dialog);
    setDialogWindowFactory({});
    return outcome;
}

template <typename Widget> Widget* control(QWidget& window, int id) {
    auto* widget = window.findChild<Widget*>(QString::fromStdString(controlObjectName(id)));
    EXPECT_NE(widget, nullptr) << "no widget for control " << id;
    return widget;
}

inline QLineEdit* edit(QWidget& window, int id) {
    return control<QLineEdit>(window, id);
}

inline std::string textOf(QWidget& window, int id) {
    return edit(window, id)->text().toStdString();
}

inline void click(QWidget& window, int id) {
    QTest::mouseClick(control<QWidget>(window, id), Qt::LeftButton);
}

// Replaces the whole text of an edit box, one key press per character.
inline void typeInto(QWidget& window, int id, const QString& keys) {
    QLineEdit* box = edit(window, id);
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, keys);
}

} // namespace isoberg::test

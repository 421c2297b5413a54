#include "calculator/calculator.h"
#include "dialog/qt/qt_dialog_window.h"
#include "resources/resource_ids.h"
#include "support/first_display.h"
#include "window_driver.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

// The calculator's real window, driven as a person would: key presses and mouse clicks go to
// the Qt widgets, and every expectation is read back from the widgets.
namespace isoberg {
namespace {

using test::click;
using test::control;
using test::edit;
using test::RunOutcome;
using test::runWindow;
using test::textOf;
using test::typeInto;

int focusedControl() {
    const QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr) {
        return 0;
    }
    const QString name = focus->objectName();
    return name.startsWith(QStringLiteral("control")) ? name.mid(7).toInt() : 0;
}

void clickArrow(QWidget& window, const char* which) {
    auto* upDown = control<QWidget>(window, IDC_PRECISION_SPIN);
    QTest::mouseClick(upDown->findChild<QToolButton*>(QString::fromLatin1(which)), Qt::LeftButton);
}

struct BoxText {
    int id;
    const char* text;
};

TEST(CalculatorWindow, FirstDisplayShowsTheDefaultsWithTheFocusOnExit) {
    const std::vector<std::pair<int, bool>> radios{
        {IDC_MURNAGHAN, false},      {IDC_BIRCH_MURNAGHAN, true}, {IDC_VINET, false},
        {IDC_NATURAL_STRAIN, false}, {IDC_ORDER2, false},         {IDC_ORDER3, true},
        {IDC_ORDER4, false},
    };
    runWindow([&](QWidget& window) {
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Isoberg v6.0"));
        EXPECT_EQ(focusedControl(), ID_EXIT);
        for (const test::BoxText& box : test::firstDisplay) {
            EXPECT_EQ(textOf(window, box.id), box.text) << "control " << box.id;
        }
        for (const auto& [id, checked] : radios) {
            auto* radio = control<QRadioButton>(window, id);
            EXPECT_EQ(radio->isChecked(), checked) << "control " << id;
            EXPECT_TRUE(radio->isEnabled()) << "control " << id;
        }
        EXPECT_TRUE(edit(window, IDC_KP0)->isEnabled());
        EXPECT_FALSE(edit(window, IDC_KPP0)->isEnabled());
        EXPECT_TRUE(edit(window, IDC_STRAIN)->isEnabled());
        EXPECT_TRUE(edit(window, IDC_NORM_PRESSURE)->isEnabled());
    });
}

TEST(CalculatorWindow, FrameIsFixedWithSystemMenuAndMinimiseBoxButNoMaximiseBox) {
    runWindow([](QWidget& window) {
        EXPECT_EQ(window.minimumSize(), window.maximumSize());
        const Qt::WindowFlags flags = window.windowFlags();
        EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
        EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
        EXPECT_FALSE(window.windowIcon().isNull());
    });
}

// Dialog units become pixels through the font the window really uses: a quarter of the average
// width of the 52 letters across, an eighth of the font height down.
TEST(CalculatorWindow, LayoutFollowsTheDialogFont) {
    runWindow([](QWidget& window) {
        const QFontMetrics metrics(window.font());
        const int letters = metrics.horizontalAdvance(
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        const double unitX = static_cast<int>(std::lround(letters / 52.0)) / 4.0;
        const double unitY = metrics.height() / 8.0;
        const auto px = [](int units, double unit) {
            return static_cast<int>(std::lround(units * unit));
        };
        const DialogTemplate& source = *findDialogTemplate(IDD_CALCULATOR);
        EXPECT_EQ(window.width(), px(source.width, unitX));
        EXPECT_EQ(window.height(), px(source.height, unitY));
        for (const ControlTemplate& item : source.controls) {
            if (item.id == IDC_STATIC || item.id == IDC_PRECISION ||
                item.id == IDC_PRECISION_SPIN) {
                continue; // shared identifiers; the up-down moves itself onto its buddy
            }
            const QWidget* widget = control<QWidget>(window, item.id);
            EXPECT_EQ(widget->geometry(), QRect(px(item.x, unitX), px(item.y, unitY),
                                                px(item.width, unitX), px(item.height, unitY)))
                << "control " << item.id;
        }
        // UDS_ALIGNRIGHT: the arrows sit at the right edge of the narrowed buddy.
        const QRect buddy = edit(window, IDC_PRECISION)->geometry();
        const QRect arrows = control<QWidget>(window, IDC_PRECISION_SPIN)->geometry();
        EXPECT_EQ(buddy.right(), px(223, unitX) + px(27, unitX) - 1 - arrows.width() + 2);
        EXPECT_LT(arrows.left(), buddy.right());
        EXPECT_EQ(arrows.top(), buddy.top());
        EXPECT_EQ(arrows.height(), buddy.height());
    });
}

TEST(CalculatorWindow, TypingIntoPressureUpdatesEveryOtherBoxOnEachKeystroke) {
    const std::vector<BoxText> afterTen{
        {IDC_PRESSURE, "10"},
        {IDC_VOLUME, "9.19019"},
        {IDC_VRATIO, "0.91902"},
        {IDC_STRAIN, "0.02896"},
        {IDC_NORM_PRESSURE, "100.000"},
        {IDC_BULK_MODULUS, "138.446"},
        {IDC_BULK_MODULUS_DERIV, "3.71911"},
    };
    runWindow([&](QWidget& window) {
        typeInto(window, IDC_PRESSURE, QStringLiteral("1"));
        const std::string volumeAtOne = textOf(window, IDC_VOLUME);
        EXPECT_NE(volumeAtOne, "10.0000");
        EXPECT_EQ(volumeAtOne.size(), 7u);
        QTest::keyClick(edit(window, IDC_PRESSURE), Qt::Key_0);
        for (const BoxText& box : afterTen) {
            EXPECT_EQ(textOf(window, box.id), box.text) << "control " << box.id;
        }
        EXPECT_EQ(textOf(window, IDC_V0), "10.000");
    });
}

struct TabCase {
    const char* name;
    std::vector<int> clicksFirst; // radio buttons clicked before tabbing
    std::vector<int> stops;       // from Exit, around and back to Exit
};

TEST(CalculatorWindow, TabVisitsTheTabStopsInTemplateOrderSkippingGrayedBoxes) {
    const std::vector<TabCase> cases{
        {"start-up, K''o grayed",
         {},
         {ID_EXIT, IDC_PRESSURE, IDC_VOLUME, IDC_VRATIO, IDC_V0, IDC_K0, IDC_KP0, IDC_PRECISION,
          IDC_STRAIN, IDC_NORM_PRESSURE, IDC_BULK_MODULUS, IDC_BULK_MODULUS_DERIV}},
        {"4th order, every box enabled",
         {IDC_ORDER4},
         {ID_EXIT, IDC_PRESSURE, IDC_VOLUME, IDC_VRATIO, IDC_V0, IDC_K0, IDC_KP0, IDC_KPP0,
          IDC_PRECISION, IDC_STRAIN, IDC_NORM_PRESSURE, IDC_BULK_MODULUS, IDC_BULK_MODULUS_DERIV}},
        {"2nd order, K'o grayed too",
         {IDC_ORDER2},
         {ID_EXIT, IDC_PRESSURE, IDC_VOLUME, IDC_VRATIO, IDC_V0, IDC_K0, IDC_PRECISION, IDC_STRAIN,
          IDC_NORM_PRESSURE, IDC_BULK_MODULUS, IDC_BULK_MODULUS_DERIV}},
        {"Murnaghan, strain boxes grayed",
         {IDC_MURNAGHAN},
         {ID_EXIT, IDC_PRESSURE, IDC_VOLUME, IDC_VRATIO, IDC_V0, IDC_K0, IDC_KP0, IDC_PRECISION,
          IDC_BULK_MODULUS, IDC_BULK_MODULUS_DERIV}},
    };
    for (const TabCase& c : cases) {
        SCOPED_TRACE(c.name);
        runWindow([&](QWidget& window) {
            for (int id : c.clicksFirst) {
                click(window, id);
            }
            control<QWidget>(window, ID_EXIT)->setFocus(Qt::OtherFocusReason);
            std::vector<int> forward;
            for (std::size_t i = 0; i < c.stops.size(); ++i) {
                forward.push_back(focusedControl());
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
            EXPECT_EQ(forward, c.stops);
            EXPECT_EQ(focusedControl(), ID_EXIT);
            std::vector<int> backward;
            for (std::size_t i = 0; i < c.stops.size(); ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
                backward.insert(backward.begin(), focusedControl());
            }
            EXPECT_EQ(backward, c.stops);
        });
    }
}

struct RadioCase {
    const char* name;
    std::vector<int> clicks;
    std::vector<int> checked; // every radio button not listed must be clear
};

TEST(CalculatorWindow, RadioClicksClearOnlyTheirOwnGroup) {
    const std::vector<int> allRadios{IDC_MURNAGHAN,      IDC_BIRCH_MURNAGHAN, IDC_VINET,
                                     IDC_NATURAL_STRAIN, IDC_ORDER2,          IDC_ORDER3,
                                     IDC_ORDER4};
    const std::vector<RadioCase> cases{
        {"a type click keeps the order", {IDC_VINET}, {IDC_VINET, IDC_ORDER3}},
        {"type after type", {IDC_NATURAL_STRAIN, IDC_MURNAGHAN}, {IDC_MURNAGHAN, IDC_ORDER3}},
        {"an order click keeps the type", {IDC_ORDER2}, {IDC_BIRCH_MURNAGHAN, IDC_ORDER2}},
        {"order then type", {IDC_ORDER4, IDC_NATURAL_STRAIN}, {IDC_NATURAL_STRAIN, IDC_ORDER4}},
        {"the checked button clicked again",
         {IDC_BIRCH_MURNAGHAN},
         {IDC_BIRCH_MURNAGHAN, IDC_ORDER3}},
    };
    for (const RadioCase& c : cases) {
        SCOPED_TRACE(c.name);
        runWindow([&](QWidget& window) {
            for (int id : c.clicks) {
                click(window, id);
            }
            for (int id : allRadios) {
                const bool expected =
                    std::find(c.checked.begin(), c.checked.end(), id) != c.checked.end();
                EXPECT_EQ(control<QRadioButton>(window, id)->isChecked(), expected)
                    << "control " << id;
            }
        });
    }
}

struct KeepOpenCase {
    const char* name;
    std::function<void(QWidget& window)> act;
};

TEST(CalculatorWindow, CloseBoxEscapeAndEnterInAnEditBoxLeaveTheWindowOpen) {
    const std::vector<KeepOpenCase> cases{
        {"Escape on Exit",
         [](QWidget& window) {
             QTest::keyClick(control<QWidget>(window, ID_EXIT), Qt::Key_Escape);
         }},
        {"Escape in Pressure",
         [](QWidget& window) { QTest::keyClick(edit(window, IDC_PRESSURE), Qt::Key_Escape); }},
        {"Enter in Pressure",
         [](QWidget& window) { QTest::keyClick(edit(window, IDC_PRESSURE), Qt::Key_Return); }},
        {"keypad Enter in Volume",
         [](QWidget& window) { QTest::keyClick(edit(window, IDC_VOLUME), Qt::Key_Enter); }},
        {"close box", [](QWidget& window) { window.close(); }},
    };
    for (const KeepOpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RunOutcome outcome = runWindow([&](QWidget& window) {
            c.act(window);
            QApplication::processEvents();
            EXPECT_TRUE(window.isVisible());
            EXPECT_EQ(textOf(window, IDC_VOLUME), "10.0000");
        });
        EXPECT_FALSE(outcome.endedByDrive);
        EXPECT_EQ(outcome.result, ID_EXIT);
    }
}

TEST(CalculatorWindow, ExitEndsTheRunWithItsIdentifier) {
    const std::vector<KeepOpenCase> cases{
        {"click", [](QWidget& window) { click(window, ID_EXIT); }},
        {"Enter", [](QWidget&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }},
        {"Space", [](QWidget&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); }},
    };
    for (const KeepOpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RunOutcome outcome = runWindow(c.act);
        EXPECT_TRUE(outcome.endedByDrive);
        EXPECT_EQ(outcome.result, ID_EXIT);
    }
}

struct StepCase {
    const char* name;
    std::function<void(QWidget& window)> step;
    int times;
    const char* precision;
    const char* volume; // the volume at that precision
};

TEST(CalculatorWindow, PrecisionStepsStayWithinTwoToEight) {
    const auto arrowUp = [](QWidget& window) { clickArrow(window, "up"); };
    const auto arrowDown = [](QWidget& window) { clickArrow(window, "down"); };
    const auto keyUp = [](QWidget& window) {
        QTest::keyClick(edit(window, IDC_PRECISION), Qt::Key_Up);
    };
    const auto keyDown = [](QWidget& window) {
        QTest::keyClick(edit(window, IDC_PRECISION), Qt::Key_Down);
    };
    const std::vector<StepCase> cases{
        {"arrow up once", arrowUp, 1, "8", "10.00000"},
        {"arrow up past the top", arrowUp, 3, "8", "10.00000"},
        {"arrow down once", arrowDown, 1, "6", "10.000"},
        {"arrow down to the bottom", arrowDown, 5, "2", "**"},
        {"arrow down past the bottom", arrowDown, 9, "2", "**"},
        {"Up key", keyUp, 1, "8", "10.00000"},
        {"Up key past the top", keyUp, 4, "8", "10.00000"},
        {"Down key", keyDown, 2, "5", "10.00"},
        {"Down key past the bottom", keyDown, 8, "2", "**"},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        runWindow([&](QWidget& window) {
            for (int i = 0; i < c.times; ++i) {
                c.step(window);
            }
            EXPECT_EQ(textOf(window, IDC_PRECISION), c.precision);
            EXPECT_EQ(textOf(window, IDC_VOLUME), c.volume);
        });
    }
}

TEST(CalculatorWindow, PrecisionBoxRefusesTypedLettersButTakesAPastedOne) {
    runWindow([](QWidget& window) {
        QLineEdit* precision = edit(window, IDC_PRECISION);
        typeInto(window, IDC_PRECISION, QStringLiteral("a-."));
        EXPECT_EQ(precision->text(), QStringLiteral("7"));
        QTest::keyClicks(precision, QStringLiteral("3"));
        EXPECT_EQ(precision->text(), QStringLiteral("3"));
        EXPECT_EQ(textOf(window, IDC_VOLUME), "10.");

        QGuiApplication::clipboard()->setText(QStringLiteral("x"));
        QTest::keyClick(precision, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(precision->text(), QStringLiteral("3x"));
        // The handler reads no number from "3x" and keeps the precision.
        EXPECT_EQ(textOf(window, IDC_VOLUME), "10.");
        // Stepping from a text that is no number starts from the position last set.
        clickArrow(window, "up");
        EXPECT_EQ(precision->text(), QStringLiteral("8"));
    });
}

struct CaretCase {
    const char* name;
    int box;
    int rightMoves; // from the start of the text
    QString typed;
    const char* shown;
    int caret;
};

// The box typed in keeps the characters typed and the caret; a box that the handler rewrites
// keeps its caret where it was.
TEST(CalculatorWindow, CaretStaysWhereItWasInTheBoxTypedInAndInARewrittenBox) {
    const std::vector<CaretCase> cases{
        {"Volume, digit inside", IDC_VOLUME, 2, QStringLiteral("5"), "105.0000", 3},
        {"Volume, digit at the front", IDC_VOLUME, 0, QStringLiteral("2"), "210.0000", 1},
        {"V/Vo, digit inside", IDC_VRATIO, 1, QStringLiteral("2"), "12.00000", 2},
        {"V/Vo, digit at the end", IDC_VRATIO, 7, QStringLiteral("0"), "1.000000", 8},
    };
    for (const CaretCase& c : cases) {
        SCOPED_TRACE(c.name);
        runWindow([&](QWidget& window) {
            QLineEdit* box = edit(window, c.box);
            QTest::mouseClick(box, Qt::LeftButton);
            QTest::keyClick(box, Qt::Key_Home);
            for (int i = 0; i < c.rightMoves; ++i) {
                QTest::keyClick(box, Qt::Key_Right);
            }
            QTest::keyClicks(box, c.typed);
            EXPECT_EQ(box->text().toStdString(), c.shown);
            EXPECT_EQ(box->cursorPosition(), c.caret);
            EXPECT_FALSE(box->hasSelectedText());
        });
    }
    runWindow([&](QWidget& window) {
        QLineEdit* volume = edit(window, IDC_VOLUME);
        QTest::mouseClick(volume, Qt::LeftButton);
        QTest::keyClick(volume, Qt::Key_Home);
        QTest::keyClick(volume, Qt::Key_Right);
        QTest::keyClick(volume, Qt::Key_Right);
        typeInto(window, IDC_PRESSURE, QStringLiteral("10"));
        EXPECT_EQ(volume->text().toStdString(), "9.19019");
        EXPECT_EQ(volume->cursorPosition(), 2);
    });
}

TEST(CalculatorWindow, GrayedBoxesLookGrayed) {
    runWindow([](QWidget& window) {
        const auto background = [&](int id) {
            QLineEdit* box = edit(window, id);
            return box->grab().toImage().pixelColor(box->width() - 4, box->height() / 2);
        };
        const auto ink = [&](int id) {
            QLineEdit* box = edit(window, id);
            return box->palette().color(box->isEnabled() ? QPalette::Active : QPalette::Disabled,
                                        QPalette::Text);
        };
        EXPECT_NE(background(IDC_KPP0), background(IDC_KP0));
        EXPECT_EQ(background(IDC_KPP0), window.palette().color(QPalette::Window));
        EXPECT_NE(ink(IDC_KPP0), ink(IDC_KP0));
        // Selecting 4th enables K''o, which then looks like the others.
        click(window, IDC_ORDER4);
        EXPECT_EQ(background(IDC_KPP0), background(IDC_KP0));
    });
}

} // namespace
} // namespace isoberg

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "calculator/value_text.h"
#include "engine/eos_catalogue.h"
#include "engine/pressure_volume.h"
#include "resources/resource_ids.h"
#include "support/eos_models.h"
#include "support/print_case.h"
#include "window_driver.h"

#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// What the user types stays where it was typed, a box that shows something other than what is
// used says so, and the results can be copied: all with real key presses on the window.
namespace isoberg {
namespace {

using test::click;
using test::edit;
using test::runWindow;
using test::textOf;
using test::typeInto;

std::string shownAt(double value, int width) {
    std::string text = formatValue(value, width);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// Types one character at a time into a box that starts empty; after each key the box holds
// exactly the characters typed so far.
void typeKeyByKey(QWidget& window, int id, const std::string& keys) {
    QLineEdit* box = edit(window, id);
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    std::string typed;
    for (char key : keys) {
        QTest::keyClicks(box, QString(QChar(key)));
        typed += key;
        EXPECT_EQ(box->text().toStdString(), typed);
        EXPECT_EQ(box->cursorPosition(), static_cast<int>(typed.size()));
    }
}

// Vinet, V0 67.850, K0 167, K'0 6.0: a volume of 60.5 gives P = 26.86423.
TEST(CalculatorTyping, ADecimalVolumeTypedKeyByKeyGivesItsOwnPressure) {
    runWindow([](QWidget& window) {
        click(window, IDC_VINET);
        typeInto(window, IDC_V0, QStringLiteral("67.850"));
        typeInto(window, IDC_K0, QStringLiteral("167"));
        typeInto(window, IDC_KP0, QStringLiteral("6.0"));
        typeInto(window, IDC_PRECISION, QStringLiteral("8"));
        typeKeyByKey(window, IDC_VOLUME, "60.5");
        EXPECT_EQ(textOf(window, IDC_PRESSURE), "26.86423");
        EXPECT_EQ(textOf(window, IDC_VRATIO), shownAt(60.5 / 67.85, 8));
    });
}

struct KeyCase {
    const char* name;
    int box;
    const char* keys;
    double volume; // what the keys give, at the start-up parameters
};

class CalculatorKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(CalculatorKeys, TheBoxKeepsTheKeysAndTheOthersFollow) {
    const KeyCase& c = GetParam();
    const EosModel startUp = test::modelOf(EosType::BirchMurnaghan, 3);
    runWindow([&](QWidget& window) {
        typeKeyByKey(window, c.box, c.keys);
        EXPECT_EQ(textOf(window, IDC_PRESSURE),
                  shownAt(pressureAtVolume(startUp, c.volume, test::Tref), 7));
        if (c.box != IDC_VOLUME) {
            EXPECT_EQ(textOf(window, IDC_VOLUME), shownAt(c.volume, 7));
        }
        if (c.box != IDC_VRATIO) {
            EXPECT_EQ(textOf(window, IDC_VRATIO), shownAt(c.volume / 10.0, 7));
        }
        EXPECT_FALSE(edit(window, c.box)->accessibleDescription().startsWith("Warning"));
    });
}

INSTANTIATE_TEST_SUITE_P(Table, CalculatorKeys,
                         ::testing::Values(KeyCase{"RatioOnePointZeroFive", IDC_VRATIO, "1.05",
                                                   10.5},
                                           KeyCase{"VolumeWithExponent", IDC_VOLUME, "9.2e0", 9.2},
                                           KeyCase{"VolumeDecimal", IDC_VOLUME, "9.25", 9.25}),
                         test::caseName<KeyCase>);

// A box whose text is not what is used is tinted and says what is used; the mark goes as soon
// as the text reads cleanly.
TEST(CalculatorMarks, ACommaInKoIsMarkedUntilTheTextReadsCleanly) {
    runWindow([](QWidget& window) {
        QLineEdit* k0 = edit(window, IDC_K0);
        const QColor plain = k0->palette().color(QPalette::Base);
        typeKeyByKey(window, IDC_K0, "160,2");
        EXPECT_EQ(k0->toolTip().toStdString(),
                  "Read as 160: a comma separates values; use a point for decimals");
        EXPECT_NE(k0->palette().color(QPalette::Base), plain);
        EXPECT_TRUE(k0->accessibleDescription().startsWith(QStringLiteral("Warning: ")));
        QTest::keyClick(k0, Qt::Key_Backspace);
        QTest::keyClick(k0, Qt::Key_Backspace);
        EXPECT_EQ(k0->text(), QStringLiteral("160"));
        EXPECT_EQ(k0->toolTip(), QString());
        EXPECT_EQ(k0->palette().color(QPalette::Base), plain);
    });
}

TEST(CalculatorMarks, AFlooredKoAndANaNVolumeSayWhy) {
    runWindow([](QWidget& window) {
        typeKeyByKey(window, IDC_K0, "0");
        EXPECT_EQ(edit(window, IDC_K0)->toolTip().toStdString(),
                  "Below the smallest allowed value: K0 = 0.001 is used");
        typeInto(window, IDC_K0, QStringLiteral("100"));
        typeKeyByKey(window, IDC_PRESSURE, "-20");
        EXPECT_EQ(textOf(window, IDC_VOLUME), "NaN");
        EXPECT_EQ(edit(window, IDC_VOLUME)->toolTip().toStdString(),
                  std::string(noVolumeReasonText(NoVolumeReason::TensionBeyondReach)));
        EXPECT_EQ(edit(window, IDC_BULK_MODULUS)->toolTip(), edit(window, IDC_VOLUME)->toolTip());
        EXPECT_EQ(edit(window, IDC_PRESSURE)->toolTip(), QString());
    });
}

// K(P) and K'(P) are results: the keyboard reaches them and selects and copies their text, but
// typing changes nothing.
TEST(CalculatorResults, KAndKpAreReadOnlyTabStopsThatCopy) {
    runWindow([](QWidget& window) {
        for (int id : {IDC_BULK_MODULUS, IDC_BULK_MODULUS_DERIV}) {
            QLineEdit* box = edit(window, id);
            EXPECT_TRUE(box->isReadOnly()) << id;
            EXPECT_TRUE(box->focusPolicy() & Qt::TabFocus) << id;
            const QString before = box->text();
            QTest::mouseClick(box, Qt::LeftButton);
            QTest::keyClicks(box, QStringLiteral("5"));
            EXPECT_EQ(box->text(), before) << id;
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
            EXPECT_EQ(QApplication::clipboard()->text(), before) << id;
        }
    });
}

// A K'0 typed by the user comes back after a visit to 2nd, which implies it.
TEST(CalculatorParameters, ATypedKpoSurvivesAVisitToSecondOrder) {
    runWindow([](QWidget& window) {
        typeInto(window, IDC_KP0, QStringLiteral("5.5"));
        click(window, IDC_ORDER2);
        EXPECT_EQ(textOf(window, IDC_KP0), "4.00000");
        EXPECT_FALSE(edit(window, IDC_KP0)->isEnabled());
        click(window, IDC_ORDER3);
        EXPECT_EQ(textOf(window, IDC_KP0), "5.5");
        EXPECT_TRUE(edit(window, IDC_KP0)->isEnabled());
        const EosModel typed = test::modelOf(EosType::BirchMurnaghan, 3, 5.5);
        EXPECT_EQ(textOf(window, IDC_BULK_MODULUS_DERIV), "5.50000");
        EXPECT_EQ(textOf(window, IDC_VOLUME), shownAt(volumeAtPressure(typed, 0.0, test::Tref), 7));
    });
}

// Ctrl+Shift+C puts a header line and one line of every value on the clipboard.
TEST(CalculatorCopy, CtrlShiftCCopiesAllValues) {
    runWindow([](QWidget& window) {
        QApplication::clipboard()->clear();
        typeInto(window, IDC_PRESSURE, QStringLiteral("10"));
        QTest::keyClick(edit(window, IDC_PRESSURE), Qt::Key_C,
                        Qt::ControlModifier | Qt::ShiftModifier);
        const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'));
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines[0].toStdString(), "EoS\torder\tV0\tK0\tK'0\tK''0\tP\tV\tV/V0\tf\tF\tK\tK'");
        const QStringList values = lines[1].split(QLatin1Char('\t'));
        ASSERT_EQ(values.size(), 13);
        EXPECT_EQ(values[0].toStdString(), eosFormOf(EosType::BirchMurnaghan).displayName);
        EXPECT_EQ(values[6], QStringLiteral("10"));
        // Full precision: the volume reads back as the solve's own.
        const EosModel startUp = test::modelOf(EosType::BirchMurnaghan, 3);
        EXPECT_EQ(values[7].toDouble(), volumeAtPressure(startUp, 10.0, test::Tref));
    });
}

} // namespace
} // namespace isoberg

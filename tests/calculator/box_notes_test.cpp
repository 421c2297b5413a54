#include "calculator/copy_values.h"
#include "calculator/value_text.h"
#include "calculator_fixture.h"
#include "engine/eos_catalogue.h"
#include "engine/pressure_volume.h"
#include "fake_window.h"
#include "resources/resource_ids.h"
#include "support/print_case.h"

#include <gtest/gtest.h>

#include <clocale>
#include <sstream>
#include <string>
#include <vector>

namespace isoberg {
namespace {

using test::Calculator;
using test::PrintTo;

// Where the first item of a text ends, by the free-format rule; the result and the value are
// readNumber's own.
struct ItemCase {
    const char* name;
    const char* text;
    bool read;
    bool nullEntry;
    std::size_t end;
};

class NumberItem : public ::testing::TestWithParam<ItemCase> {};

TEST_P(NumberItem, EndsWhereTheRuleEndsIt) {
    const ItemCase& c = GetParam();
    double item = 7.0;
    double plain = 7.0;
    const NumberReading reading = readNumberItem(c.text, item);
    EXPECT_EQ(reading.read, readNumber(c.text, plain));
    EXPECT_EQ(item, plain);
    EXPECT_EQ(reading.read, c.read);
    EXPECT_EQ(reading.nullEntry, c.nullEntry);
    EXPECT_EQ(reading.end, c.end);
}

INSTANTIATE_TEST_SUITE_P(Table, NumberItem,
                         ::testing::Values(ItemCase{"Whole", "160.2", true, false, 5},
                                           ItemCase{"BlanksAround", "  12  ", true, false, 4},
                                           ItemCase{"Comma", "160,2", true, false, 3},
                                           ItemCase{"Blank", "25 kbar", true, false, 2},
                                           ItemCase{"Slash", "1/2", true, false, 1},
                                           ItemCase{"Exponent", "9.2e0", true, false, 5},
                                           ItemCase{"ExponentLetterAlone", "9.2e", true, false, 4},
                                           ItemCase{"RepeatCount", "3*2.5", true, false, 5},
                                           ItemCase{"RepeatCountAlone", "3*", true, true, 2},
                                           ItemCase{"NullEntry", ",", true, true, 1},
                                           ItemCase{"NullEntryThenMore", " /5", true, true, 2},
                                           ItemCase{"Logical", "true 5", true, false, 4},
                                           ItemCase{"DottedLogical", ".T.", true, false, 3},
                                           ItemCase{"Pair", "(3,4) x", true, false, 5},
                                           ItemCase{"Letters", "abc", false, false, 3},
                                           ItemCase{"Empty", "", false, false, 0},
                                           ItemCase{"Overflow", "1e999", false, false, 5}),
                         test::caseName<ItemCase>);

// What a box says when its text is not what is used, after typing into it (and first into
// another box, where `before` names one).
struct NoteCase {
    const char* name;
    int beforeBox; // 0: none
    const char* beforeText;
    int box;
    const char* text;
    const char* tooltip; // "": a plain box
};

class CalculatorNote : public Calculator, public ::testing::WithParamInterface<NoteCase> {};

TEST_P(CalculatorNote, SaysWhatIsUsed) {
    const NoteCase& c = GetParam();
    if (c.beforeBox != 0) {
        type(c.beforeBox, c.beforeText);
    }
    type(c.box, c.text);
    EXPECT_EQ(tooltip(c.box), c.tooltip);
    EXPECT_EQ(warned(c.box), std::string(c.tooltip) != "");
    // The box keeps what was typed.
    EXPECT_EQ(text(c.box), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CalculatorNote,
    ::testing::Values(
        NoteCase{"Clean", 0, "", IDC_K0, "160.2", ""},
        NoteCase{"CleanWithBlanks", 0, "", IDC_K0, " 160.2 ", ""},
        NoteCase{"NotANumber", IDC_K0, "160.2", IDC_K0, "abc",
                 "Not a number: K0 = 160.2 is still used"},
        NoteCase{"Empty", IDC_K0, "160.2", IDC_K0, "", "Empty: K0 = 160.2 is still used"},
        NoteCase{"TooLarge", 0, "", IDC_K0, "1e999",
                 "Too large for a number: K0 = 100 is still used"},
        NoteCase{"Comma", 0, "", IDC_K0, "160,2",
                 "Read as 160: a comma separates values; use a point for decimals"},
        NoteCase{"CommaInPressure", 0, "", IDC_PRESSURE, "12,5",
                 "Read as 12: a comma separates values; use a point for decimals"},
        NoteCase{"Blank", 0, "", IDC_PRESSURE, "25 kbar", "Read as 25: a blank ends the number"},
        NoteCase{"Slash", 0, "", IDC_V0, "1/2", "Read as 1: a slash ends the entry"},
        NoteCase{"Parenthesis", 0, "", IDC_V0, "12)",
                 "Read as 12: the rest, from \")\", is ignored"},
        NoteCase{"Floor", 0, "", IDC_K0, "0",
                 "Below the smallest allowed value: K0 = 0.001 is used"},
        NoteCase{"NegativeFloor", 0, "", IDC_K0, "-160",
                 "Below the smallest allowed value: K0 = 0.001 is used"},
        NoteCase{"Kp0Floor", 0, "", IDC_KP0, "-0.0001",
                 "Closer to zero than the smallest allowed value: K'0 = 0.001 is used"},
        NoteCase{"CommaAndFloor", 0, "", IDC_V0, "0,5",
                 "Read as 0: a comma separates values; use a point for decimals\n"
                 "Below the smallest allowed value: V0 = 0.001 is used"},
        NoteCase{"NullEntry", IDC_V0, "12", IDC_K0, ",", "A null entry: K0 = 12 is used"},
        NoteCase{"NullEntryInPressure", IDC_PRESSURE, "10", IDC_PRESSURE, ",",
                 "A null entry: P = 10 is used"},
        NoteCase{"VolumeNotANumber", 0, "", IDC_VOLUME, "x", "Not a number: V = 10 is still used"},
        NoteCase{"VolumeNotAboveZero", 0, "", IDC_VOLUME, "-2",
                 "Not above zero: V = 10 is still used"},
        NoteCase{"RatioNotAboveZero", 0, "", IDC_VRATIO, "0",
                 "Not above zero: V/V0 = 1 is still used"},
        NoteCase{"PressureNotANumber", IDC_PRESSURE, "10", IDC_PRESSURE, "10 x y",
                 "Read as 10: a blank ends the number"},
        NoteCase{"StrainNotANumber", 0, "", IDC_STRAIN, "x", "Not a number: V = 0 is still used"},
        NoteCase{"NormalisedPressureComma", 0, "", IDC_NORM_PRESSURE, "120,5",
                 "Read as 120: a comma separates values; use a point for decimals"},
        NoteCase{"PrecisionAboveEight", 0, "", IDC_PRECISION, "12",
                 "Outside 1 to 8: precision = 8 is used"},
        NoteCase{"PrecisionNotWhole", 0, "", IDC_PRECISION, "6.9",
                 "Not a whole number: precision = 6 is used"},
        NoteCase{"PrecisionEmpty", 0, "", IDC_PRECISION, "", "Empty: precision = 7 is still used"}),
    test::caseName<NoteCase>);

TEST_F(Calculator, TheMarkGoesAsSoonAsTheTextReadsCleanly) {
    type(IDC_K0, "160,");
    EXPECT_TRUE(warned(IDC_K0));
    type(IDC_K0, "160");
    EXPECT_FALSE(warned(IDC_K0));
    EXPECT_EQ(tooltip(IDC_K0), "");
    type(IDC_VOLUME, "-");
    EXPECT_TRUE(warned(IDC_VOLUME));
    type(IDC_VOLUME, "-9");
    EXPECT_TRUE(warned(IDC_VOLUME));
    type(IDC_VOLUME, "9");
    EXPECT_FALSE(warned(IDC_VOLUME));
}

// A box the calculator writes shows what is used, so its mark goes.
TEST_F(Calculator, AWrittenBoxLosesItsMark) {
    type(IDC_VOLUME, "x");
    EXPECT_TRUE(warned(IDC_VOLUME));
    type(IDC_PRESSURE, "10");
    EXPECT_FALSE(warned(IDC_VOLUME));
    EXPECT_EQ(tooltip(IDC_VOLUME), "");
}

TEST_F(Calculator, TheImpliedNoteKeepsItsText) {
    type(IDC_K0, "abc");
    click(IDC_ORDER2);
    EXPECT_EQ(text(IDC_IMPLIED_NOTE), "Implied values in gray");
    EXPECT_FALSE(warned(IDC_IMPLIED_NOTE));
}

// Every box that shows NaN for a pressure without a volume says why; a solved pressure clears it.
struct ReasonCase {
    const char* name;
    const char* kp0;
    const char* pressure;
    NoVolumeReason reason;
};

class CalculatorNoVolume : public Calculator, public ::testing::WithParamInterface<ReasonCase> {};

TEST_P(CalculatorNoVolume, EveryNaNBoxSaysWhy) {
    const ReasonCase& c = GetParam();
    type(IDC_KP0, c.kp0);
    type(IDC_PRESSURE, c.pressure);
    const std::string why(noVolumeReasonText(c.reason));
    ASSERT_FALSE(why.empty());
    for (int id : {IDC_VOLUME, IDC_VRATIO, IDC_STRAIN, IDC_NORM_PRESSURE, IDC_BULK_MODULUS,
                   IDC_BULK_MODULUS_DERIV}) {
        EXPECT_EQ(text(id), "NaN") << id;
        EXPECT_EQ(tooltip(id), why) << id;
        EXPECT_FALSE(warned(id)) << id;
    }
    EXPECT_EQ(tooltip(IDC_PRESSURE), "");
    type(IDC_PRESSURE, "1");
    for (int id : {IDC_VOLUME, IDC_VRATIO, IDC_STRAIN, IDC_NORM_PRESSURE, IDC_BULK_MODULUS,
                   IDC_BULK_MODULUS_DERIV}) {
        EXPECT_NE(text(id), "NaN") << id;
        EXPECT_EQ(tooltip(id), "") << id;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CalculatorNoVolume,
                         ::testing::Values(ReasonCase{"TensionBeyondReach", "4", "-20",
                                                      NoVolumeReason::TensionBeyondReach},
                                           ReasonCase{"AboveTheSoftFormsPeak", "2", "60",
                                                      NoVolumeReason::BeyondSearchReach}),
                         test::caseName<ReasonCase>);

// A K'0 or K''0 typed by the user survives a visit to an order that implies it.
TEST_F(Calculator, ATypedKp0ComesBackAfterAnOrderThatImpliesIt) {
    type(IDC_KP0, "5.5");
    click(IDC_ORDER2);
    EXPECT_EQ(text(IDC_KP0), "4.00000");
    EXPECT_EQ(state.model.parameters.Kp0, 4.0);
    type(IDC_K0, "120"); // the implied K'0 is read back and replaced again meanwhile
    click(IDC_ORDER3);
    EXPECT_EQ(text(IDC_KP0), "5.5");
    EXPECT_EQ(state.model.parameters.Kp0, 5.5);
    EXPECT_TRUE(enabled(IDC_KP0));
    EXPECT_EQ(text(IDC_VOLUME), shown(volumeAtPressure(state.model, 0.0, 298.0)));
}

TEST_F(Calculator, ATypedKpp0ComesBackAfterAFormThatImpliesIt) {
    click(IDC_ORDER4);
    type(IDC_KPP0, "-0.02");
    click(IDC_VINET); // order 3, K''0 implied
    EXPECT_FALSE(enabled(IDC_KPP0));
    EXPECT_NE(state.model.parameters.Kpp0, -0.02);
    click(IDC_BIRCH_MURNAGHAN); // still order 3
    EXPECT_NE(text(IDC_KPP0), "-0.02");
    click(IDC_ORDER4);
    EXPECT_EQ(text(IDC_KPP0), "-0.02");
    EXPECT_EQ(state.model.parameters.Kpp0, -0.02);
}

TEST_F(Calculator, AFlooredKp0ComesBackWithItsMark) {
    type(IDC_KP0, "0");
    ASSERT_TRUE(warned(IDC_KP0));
    click(IDC_ORDER2);
    EXPECT_FALSE(warned(IDC_KP0));
    click(IDC_ORDER3);
    EXPECT_EQ(text(IDC_KP0), "0");
    EXPECT_TRUE(warned(IDC_KP0));
    EXPECT_EQ(tooltip(IDC_KP0),
              "Closer to zero than the smallest allowed value: K'0 = 0.001 is used");
    EXPECT_EQ(state.model.parameters.Kp0, 0.0010000000474974513);
}

// At start-up the values are known without the engine: V = V0 at P = 0, f = 0, F = K = K0,
// K' = K'0, and K''0 is -(35/9)/K0 with 35/9 in single precision.
TEST_F(Calculator, CopyAllValuesGivesAHeaderAndOneLineOfEveryValue) {
    EXPECT_EQ(userRanDialogCommand(dialog),
              "EoS\torder\tV0\tK0\tK'0\tK''0\tP\tV\tV/V0\tf\tF\tK\tK'\n"
              "Birch-Murnaghan\t3\t10\t100\t4\t-0.038888888359069826\t0\t10\t1\t0\t100\t100\t4\n");
}

TEST_F(Calculator, CopyAllValuesHasFullPrecisionAndTheTypedState) {
    click(IDC_VINET);
    type(IDC_V0, "67.850");
    type(IDC_K0, "167");
    type(IDC_KP0, "6.0");
    type(IDC_VOLUME, "60.5");
    std::istringstream lines(userRanDialogCommand(dialog));
    std::string header;
    std::string values;
    std::getline(lines, header);
    std::getline(lines, values);
    std::vector<std::string> fields;
    std::istringstream split(values);
    for (std::string field; std::getline(split, field, '\t');) {
        fields.push_back(field);
    }
    ASSERT_EQ(fields.size(), 13u);
    EXPECT_EQ(fields[0], eosFormOf(EosType::Vinet).displayName);
    EXPECT_EQ(fields[1], "3");
    EXPECT_EQ(fields[2], "67.85");
    EXPECT_EQ(fields[7], "60.5");
    // Every number reads back as the value in use.
    EXPECT_EQ(std::stod(fields[6]), state.shown.P);
    EXPECT_NEAR(state.shown.P, 26.86423, 5e-6);
    EXPECT_EQ(std::stod(fields[11]), state.shown.K);
}

TEST(CalculatorCommand, IsOfferedAsCopyAllValuesOnCtrlShiftC) {
    testing::FakeScreen screen;
    testing::FakeWindowSystem windows(screen, [](DialogRecord& dialog, testing::FakeScreen& shown) {
        EXPECT_EQ(shown.commandLabel, "Copy all values");
        EXPECT_EQ(shown.commandShortcut, "Ctrl+Shift+C");
        testing::runDialogCommand(dialog, shown);
        EXPECT_EQ(shown.clipboard.substr(0, 4), "EoS\t");
        userPressedKey(dialog, ID_EXIT, DialogKey::Enter);
    });
    std::ostringstream out;
    EXPECT_EQ(runCalculator(IDD_CALCULATOR, out), calculatorEnded);
}

} // namespace
} // namespace isoberg

#include "calculator/calculator_state.h"
#include "calculator/handlers.h"
#include "calculator/value_text.h"
#include "engine/bulk_modulus.h"
#include "engine/pressure_volume.h"
#include "engine/strain.h"
#include "fake_window.h"
#include "resources/resource_ids.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace isoberg {
namespace {

using testing::FakeScreen;
using testing::FakeWindowSystem;
using testing::typeInto;

constexpr double parameterFloor = 0.0010000000474974513;

using BoxTexts = std::map<int, std::string>;

// A box's text after showValue: the formatted field without its trailing blanks.
std::string shownAt(double value, int width) {
    std::string text = formatValue(value, width);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The calculator after start-up, driven through the dialog layer's user path with no window.
class Calculator : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(loadDialog(IDD_CALCULATOR, dialog));
        prepareCalculator(dialog, state);
    }

    std::string text(int id) { return getControlText(dialog, id); }
    bool enabled(int id) { return getControlLogical(dialog, id, ControlSelector::ENABLED); }
    bool checked(int id) { return getControlLogical(dialog, id); }
    void type(int id, const std::string& typed) {
        userEditedText(dialog, id, typed, static_cast<int>(typed.size()));
    }
    void click(int id) { userClickedRadio(dialog, id); }

    BoxTexts boxes() {
        BoxTexts texts;
        for (const ControlRecord& control : dialog.controls) {
            if (control.kind == ControlKind::Edit) {
                texts[control.id] = control.text;
            }
        }
        return texts;
    }

    // What the handlers show for a value at the current precision.
    std::string shown(double value) { return shownAt(value, state.precision); }

    double pressureAt(double V) { return pressureAtVolume(state.model, V, 298.0); }

    DialogRecord dialog;
    CalculatorState state;
};

const BoxTexts firstDisplay = {
    {IDC_V0, "10.000"},
    {IDC_K0, "100.00"},
    {IDC_KP0, "4.0000"},
    {IDC_KPP0, "-0.0389"},
    {IDC_PRESSURE, "0.0"},
    {IDC_VOLUME, "10.0000"},
    {IDC_VRATIO, "1.00000"},
    {IDC_STRAIN, "0.00000"},
    {IDC_NORM_PRESSURE, "100.000"},
    {IDC_BULK_MODULUS, "100.000"},
    {IDC_BULK_MODULUS_DERIV, "4.00000"},
    {IDC_PRECISION, "7"},
};

TEST_F(Calculator, FirstDisplay) {
    EXPECT_EQ(boxes(), firstDisplay);
    EXPECT_TRUE(checked(IDC_BIRCH_MURNAGHAN));
    EXPECT_FALSE(checked(IDC_MURNAGHAN) || checked(IDC_VINET) || checked(IDC_NATURAL_STRAIN));
    EXPECT_TRUE(checked(IDC_ORDER3));
    EXPECT_FALSE(checked(IDC_ORDER2) || checked(IDC_ORDER4));
    for (int id : {IDC_ORDER2, IDC_ORDER3, IDC_ORDER4, IDC_KP0, IDC_STRAIN, IDC_NORM_PRESSURE}) {
        EXPECT_TRUE(enabled(id)) << id;
    }
    EXPECT_FALSE(enabled(IDC_KPP0));
    const ControlRecord& spin = *findControl(dialog, IDC_PRECISION_SPIN);
    EXPECT_EQ(spin.rangeMin, 2);
    EXPECT_EQ(spin.rangeMax, 8);
    EXPECT_EQ(spin.position, 7);
    EXPECT_EQ(text(IDC_IMPLIED_NOTE), "Implied values in gray");
}

TEST_F(Calculator, StartUpState) {
    const EosParameters& p = state.model.parameters;
    EXPECT_EQ(p.V0, 10.0);
    EXPECT_EQ(p.K0, 100.0);
    EXPECT_EQ(p.Kp0, 4.0);
    EXPECT_EQ(p.Kpp0, -0.038888888359069826);
    EXPECT_EQ(p.alpha0, 0.0);
    EXPECT_EQ(p.alpha1, 0.0);
    EXPECT_EQ(p.dKdT, 0.0);
    EXPECT_EQ(p.Tref, 298.0);
    EXPECT_EQ(state.model.eosType, EosType::BirchMurnaghan);
    EXPECT_EQ(state.model.eosOrder, 3);
    EXPECT_EQ(state.precision, 7);
    EXPECT_EQ(state.enteredPressure, 0.0);
    EXPECT_EQ(state.currentVolume, 10.0);
    EXPECT_EQ(state.enteredVolumeRatio, 1.0);
    EXPECT_EQ(state.enteredStrain, 0.0);
    EXPECT_EQ(state.enteredNormalisedPressure, 0.0);
    EXPECT_EQ(state.lastStrainVolume, 0.0);
    EXPECT_EQ(state.enteredParameter, 0.0);
    EXPECT_EQ(state.enteredPrecision, 0.0f);
}

TEST(CalculatorState, EveryFieldIsZeroBeforeStartUp) {
    const CalculatorState state;
    EXPECT_EQ(state.model.parameters.V0, 0.0);
    EXPECT_EQ(state.model.parameters.Tref, 0.0);
    EXPECT_EQ(state.model.eosType, EosType{0});
    EXPECT_EQ(state.model.eosOrder, 0);
    EXPECT_EQ(state.precision, 0);
    EXPECT_EQ(state.currentVolume, 0.0);
    EXPECT_EQ(state.enteredVolumeRatio, 0.0);
    EXPECT_EQ(state.enteredPrecision, 0.0f);
}

const BoxTexts afterPressure10 = {
    {IDC_V0, "10.000"},
    {IDC_K0, "100.00"},
    {IDC_KP0, "4.0000"},
    {IDC_KPP0, "-0.0389"},
    {IDC_PRESSURE, "10"},
    {IDC_VOLUME, "9.19019"},
    {IDC_VRATIO, "0.91902"},
    {IDC_STRAIN, "0.02896"},
    {IDC_NORM_PRESSURE, "100.000"},
    {IDC_BULK_MODULUS, "138.446"},
    {IDC_BULK_MODULUS_DERIV, "3.71911"},
    {IDC_PRECISION, "7"},
};

TEST_F(Calculator, TypingAPressureFillsEveryOtherBox) {
    type(IDC_PRESSURE, "10");
    EXPECT_EQ(boxes(), afterPressure10);
    EXPECT_EQ(state.enteredPressure, 10.0);
    EXPECT_EQ(state.enteredVolumeRatio, state.currentVolume / 10.0);
}

TEST_F(Calculator, ThermalTermsNeverChangeAShownValue) {
    // Every engine call is at the reference temperature, where they have no effect.
    state.model.parameters.alpha0 = 3.0;
    state.model.parameters.alpha1 = 1.0;
    state.model.parameters.dKdT = -0.02;
    type(IDC_PRESSURE, "10");
    EXPECT_EQ(boxes(), afterPressure10);
}

TEST_F(Calculator, ANegativePressureIsAccepted) {
    type(IDC_PRESSURE, "-2");
    const double V = volumeAtPressure(state.model, -2.0, 298.0);
    EXPECT_GT(V, 10.0);
    EXPECT_EQ(text(IDC_PRESSURE), "-2");
    EXPECT_EQ(text(IDC_VOLUME), shown(V));
    EXPECT_EQ(text(IDC_VRATIO), shown(V / 10.0));
}

TEST_F(Calculator, APressureNoVolumeHasShowsNaN) {
    type(IDC_PRESSURE, "-20");
    for (int id : {IDC_VOLUME, IDC_VRATIO, IDC_STRAIN, IDC_NORM_PRESSURE, IDC_BULK_MODULUS,
                   IDC_BULK_MODULUS_DERIV}) {
        EXPECT_EQ(text(id), "NaN") << id;
    }
    EXPECT_EQ(text(IDC_PRESSURE), "-20");
}

TEST_F(Calculator, AnEmptyPressureBoxChangesNothing) {
    type(IDC_PRESSURE, "10");
    type(IDC_PRESSURE, "");
    BoxTexts expected = afterPressure10;
    expected[IDC_PRESSURE] = "";
    EXPECT_EQ(boxes(), expected);
    // A parameter change now only refreshes the implied K''0: the recomputation reads the
    // empty Pressure box and returns.
    type(IDC_K0, "200");
    expected[IDC_K0] = "200";
    expected[IDC_KPP0] = "-0.0194";
    EXPECT_EQ(boxes(), expected);
    EXPECT_EQ(state.model.parameters.K0, 200.0);
}

struct IgnoredEntry {
    int box;
    const char* typed;
};

class CalculatorIgnores : public Calculator, public ::testing::WithParamInterface<IgnoredEntry> {};

TEST_P(CalculatorIgnores, AVolumeOrRatioNotAboveZeroOrNotANumber) {
    const IgnoredEntry& c = GetParam();
    type(IDC_PRESSURE, "10");
    BoxTexts expected = boxes();
    const double volumeBefore = state.currentVolume;
    const double ratioBefore = state.enteredVolumeRatio;
    type(c.box, c.typed);
    expected[c.box] = c.typed;
    EXPECT_EQ(boxes(), expected);
    // Only the box's own entry variable may have taken the number.
    if (c.box != IDC_VOLUME) {
        EXPECT_EQ(state.currentVolume, volumeBefore);
    }
    if (c.box != IDC_VRATIO) {
        EXPECT_EQ(state.enteredVolumeRatio, ratioBefore);
    }
    if (c.box != IDC_PRESSURE) {
        EXPECT_EQ(state.enteredPressure, 10.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CalculatorIgnores,
    ::testing::Values(IgnoredEntry{IDC_VOLUME, "0"}, IgnoredEntry{IDC_VOLUME, "-2"},
                      IgnoredEntry{IDC_VRATIO, "0"}, IgnoredEntry{IDC_VRATIO, "-2"},
                      IgnoredEntry{IDC_VOLUME, "-"}, IgnoredEntry{IDC_VRATIO, "."},
                      IgnoredEntry{IDC_PRESSURE, "x"}, IgnoredEntry{IDC_PRESSURE, "NaN"},
                      IgnoredEntry{IDC_PRESSURE, "1e999"}, IgnoredEntry{IDC_VOLUME, "1e999"},
                      IgnoredEntry{IDC_VOLUME, "f"}, IgnoredEntry{IDC_VRATIO, "t"}));

TEST_F(Calculator, TypingAVolumeRewritesItsBoxFormatted) {
    type(IDC_VOLUME, "9");
    EXPECT_EQ(text(IDC_VOLUME), "9.00000");
    EXPECT_EQ(text(IDC_VRATIO), "0.90000");
    EXPECT_EQ(text(IDC_PRESSURE), shown(pressureAt(9.0)));
    EXPECT_EQ(text(IDC_STRAIN), shown(strainFromVolume(state.model, 9.0)));
    EXPECT_EQ(text(IDC_BULK_MODULUS), shown(bulkModulusAtVolume(state.model, 9.0)));
    EXPECT_EQ(state.currentVolume, 9.0);
}

TEST_F(Calculator, TypingARatioOfOneShowsV0) {
    type(IDC_VRATIO, "1");
    EXPECT_EQ(text(IDC_VOLUME), "10.0000");
    EXPECT_EQ(text(IDC_VRATIO), "1.00000");
    EXPECT_EQ(text(IDC_PRESSURE), shown(pressureAt(10.0)));
}

TEST_F(Calculator, TheRatioShownIsComputedBackFromTheVolume) {
    type(IDC_VRATIO, "0.93");
    EXPECT_EQ(state.enteredVolumeRatio, 0.93);
    EXPECT_EQ(state.currentVolume, 0.93 * 10.0);
    EXPECT_EQ(text(IDC_VRATIO), shown(0.93 * 10.0 / 10.0));
    EXPECT_EQ(text(IDC_VOLUME), "9.30000");
}

// In a window: the caret stays where it was in the rewritten Volume and V/Vo boxes.
TEST(CalculatorWindow, RewritesKeepTheCaret) {
    FakeScreen screen;
    FakeWindowSystem windows(screen, [](DialogRecord& dialog, FakeScreen& shown) {
        typeInto(dialog, shown, IDC_VOLUME, "9", 1);
        EXPECT_EQ(shown.at(dialog, IDC_VOLUME).text, "9.00000");
        EXPECT_EQ(shown.at(dialog, IDC_VOLUME).caret, 1);
        typeInto(dialog, shown, IDC_VOLUME, "9.500000", 3);
        EXPECT_EQ(shown.at(dialog, IDC_VOLUME).text, "9.50000");
        EXPECT_EQ(shown.at(dialog, IDC_VOLUME).caret, 3);
        typeInto(dialog, shown, IDC_VRATIO, "0.8", 3);
        EXPECT_EQ(shown.at(dialog, IDC_VRATIO).text, "0.80000");
        EXPECT_EQ(shown.at(dialog, IDC_VRATIO).caret, 3);
        EXPECT_EQ(shown.at(dialog, IDC_VOLUME).text, "8.00000");
        // A box that keeps its typed text keeps the caret too.
        typeInto(dialog, shown, IDC_PRESSURE, "10", 1);
        EXPECT_EQ(shown.at(dialog, IDC_PRESSURE).text, "10");
        EXPECT_EQ(shown.at(dialog, IDC_PRESSURE).caret, 1);
        userPressedKey(dialog, ID_EXIT, DialogKey::Enter);
    });
    std::ostringstream out;
    runCalculator(IDD_CALCULATOR, out);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(screen.endResult, ID_EXIT);
    EXPECT_EQ(screen.writesWhileNotUpdating, 0);
}

TEST(CalculatorWindow, FirstShownWithoutAnyHandlerRunning) {
    FakeScreen screen;
    screen.echoWrites = true; // even a toolkit that reports writes as changes runs no handler
    FakeWindowSystem windows(screen, [](DialogRecord& dialog, FakeScreen& shown) {
        for (const auto& [id, expected] : firstDisplay) {
            EXPECT_EQ(shown.at(dialog, id).text, expected) << id;
        }
        EXPECT_TRUE(shown.at(dialog, IDC_BIRCH_MURNAGHAN).checked);
        EXPECT_TRUE(shown.at(dialog, IDC_ORDER3).checked);
        EXPECT_FALSE(shown.at(dialog, IDC_KPP0).enabled);
        // One write per control: a handler run would have written again.
        EXPECT_EQ(shown.writeLog.size(), 43u);
        userClosedWindow(dialog);
        userPressedKey(dialog, IDC_PRESSURE, DialogKey::Escape);
        userPressedKey(dialog, IDC_PRESSURE, DialogKey::Enter);
        EXPECT_EQ(shown.endModalCalls, 0);
        userPressedKey(dialog, ID_EXIT, DialogKey::Space);
    });
    runCalculator();
    EXPECT_EQ(screen.endModalCalls, 1);
    EXPECT_EQ(screen.endResult, ID_EXIT);
}

TEST(CalculatorRun, WithoutTheTemplateWritesOnlyTheFailureLine) {
    std::ostringstream out;
    runCalculator(102, out);
    EXPECT_EQ(out.str(), "Error: dialog not found\n");
}

TEST(CalculatorRun, WithoutAWindowReturnsQuietly) {
    setDialogWindowFactory({});
    std::ostringstream out;
    runCalculator(IDD_CALCULATOR, out);
    EXPECT_EQ(out.str(), "");
}

TEST_F(Calculator, NullEntriesGoOnWithTheLastNumber) {
    type(IDC_PRESSURE, "10");
    type(IDC_VRATIO, "1"); // writes the Pressure box; the pressure entry still holds 10
    EXPECT_EQ(text(IDC_VOLUME), "10.0000");
    type(IDC_PRESSURE, ",");
    BoxTexts expected = afterPressure10;
    expected[IDC_PRESSURE] = ",";
    EXPECT_EQ(boxes(), expected);
    // In the Volume box it recomputes from the volume of the last event and writes it there.
    type(IDC_VOLUME, "/");
    EXPECT_EQ(text(IDC_VOLUME), "9.19019");
    EXPECT_EQ(text(IDC_PRESSURE), shown(pressureAt(state.currentVolume)));
    type(IDC_VOLUME, "9");
    type(IDC_PRESSURE, "10");
    type(IDC_VOLUME, "3*");
    EXPECT_EQ(text(IDC_VOLUME), "9.19019");
}

TEST_F(Calculator, AnOverflowingPressureLeavesAnInfinityForTheNextNullEntry) {
    type(IDC_PRESSURE, "10");
    type(IDC_PRESSURE, "-1e999");
    EXPECT_EQ(text(IDC_VOLUME), "9.19019");
    type(IDC_PRESSURE, ",");
    EXPECT_EQ(text(IDC_VOLUME), shown(volumeAtPressure(
                                    state.model, -std::numeric_limits<double>::infinity(), 298.0)));
}

TEST_F(Calculator, TheCallForAnotherControlChangesNothing) {
    const BoxTexts before = boxes();
    const double volume = state.currentVolume;
    onPressureVolumeEdited(state, dialog, IDC_K0, ControlEvent::CHANGED);
    onPressureVolumeEdited(state, dialog, IDC_STRAIN, ControlEvent::CHANGED);
    EXPECT_EQ(boxes(), before);
    EXPECT_EQ(state.currentVolume, volume);
}

struct FloorCase {
    const char* box;
    int id;
    const char* typed;
    double V0, K0, Kp0;
};

class CalculatorFloor : public Calculator, public ::testing::WithParamInterface<FloorCase> {};

TEST_P(CalculatorFloor, RaisesSmallParametersSilently) {
    const FloorCase& c = GetParam();
    click(IDC_ORDER4);
    type(c.id, c.typed);
    EXPECT_EQ(state.model.parameters.V0, c.V0);
    EXPECT_EQ(state.model.parameters.K0, c.K0);
    EXPECT_EQ(state.model.parameters.Kp0, c.Kp0);
    EXPECT_EQ(text(c.id), c.typed); // the box keeps the characters typed
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CalculatorFloor,
    ::testing::Values(
        FloorCase{"V0Zero", IDC_V0, "0", parameterFloor, 100.0, 4.0},
        FloorCase{"V0Negative", IDC_V0, "-5", parameterFloor, 100.0, 4.0},
        FloorCase{"V0Small", IDC_V0, "0.001", parameterFloor, 100.0, 4.0},
        FloorCase{"V0AtFloor", IDC_V0, "0.0010000000474974513", parameterFloor, 100.0, 4.0},
        FloorCase{"V0Above", IDC_V0, "0.0011", 0.0011, 100.0, 4.0},
        FloorCase{"K0Zero", IDC_K0, "0", 10.0, parameterFloor, 4.0},
        FloorCase{"K0Negative", IDC_K0, "-1e9", 10.0, parameterFloor, 4.0},
        FloorCase{"Kp0SmallNegative", IDC_KP0, "-0.0005", 10.0, 100.0, parameterFloor},
        FloorCase{"Kp0Zero", IDC_KP0, "0", 10.0, 100.0, parameterFloor},
        FloorCase{"Kp0NegativeZero", IDC_KP0, "-0", 10.0, 100.0, parameterFloor},
        FloorCase{"Kp0Negative", IDC_KP0, "-3", 10.0, 100.0, -3.0},
        FloorCase{"Kp0NegativeAtThousandth", IDC_KP0, "-0.001", 10.0, 100.0, parameterFloor},
        FloorCase{"Kp0JustAboveFloorInMagnitude", IDC_KP0, "-0.0011", 10.0, 100.0, -0.0011}),
    [](const ::testing::TestParamInfo<FloorCase>& testParam) {
        return std::string(testParam.param.box);
    });

TEST_F(Calculator, Kpp0HasNoFloorInOrder4) {
    click(IDC_ORDER4);
    type(IDC_KPP0, "0");
    EXPECT_EQ(state.model.parameters.Kpp0, 0.0);
    type(IDC_KPP0, "-1e-9");
    EXPECT_EQ(state.model.parameters.Kpp0, -1e-9);
}

TEST_F(Calculator, AnEmptyParameterBoxKeepsItsParameter) {
    setControlText(dialog, IDC_K0, "200"); // the program's write: no handler runs
    type(IDC_V0, "");
    EXPECT_EQ(state.model.parameters.V0, 10.0);
    EXPECT_EQ(state.model.parameters.K0, 200.0);
    EXPECT_EQ(text(IDC_BULK_MODULUS), "200.000");
    EXPECT_EQ(text(IDC_V0), "");
}

TEST_F(Calculator, ParameterBoxesShareOneEntryVariable) {
    type(IDC_V0, "12");
    type(IDC_K0, ",");
    EXPECT_EQ(state.model.parameters.V0, 12.0);
    EXPECT_EQ(state.model.parameters.K0, 12.0);
    // A null entry in the first box goes on with what the last box read (the implied K''0,
    // below the floor).
    type(IDC_V0, "/");
    EXPECT_EQ(state.model.parameters.V0, parameterFloor);
}

TEST_F(Calculator, ANewKoRewritesTheImpliedKpp0) {
    type(IDC_K0, "200");
    EXPECT_EQ(text(IDC_K0), "200");
    EXPECT_EQ(text(IDC_KPP0), "-0.0194");
    EXPECT_EQ(state.model.parameters.Kpp0, -3.8888888359069824 / 200.0);
}

TEST_F(Calculator, Order4KeepsWhatTheUserTyped) {
    click(IDC_ORDER4);
    type(IDC_KP0, "4.5");
    type(IDC_KPP0, "-0.05");
    click(IDC_ORDER4);
    type(IDC_V0, "11");
    EXPECT_EQ(text(IDC_KP0), "4.5");
    EXPECT_EQ(text(IDC_KPP0), "-0.05");
    EXPECT_EQ(state.model.parameters.Kp0, 4.5);
    EXPECT_EQ(state.model.parameters.Kpp0, -0.05);
}

// The enabling table: after the clicks, from start-up.
struct SelectionCase {
    const char* name;
    std::vector<int> clicks;
    int order;
    bool order2, order3, order4; // enabled
    const char* kp0;             // nullptr: enabled; else grayed showing this
    const char* kpp0;            // nullptr: enabled; else grayed showing this
    bool strain;                 // Strain f and Norm Pressure F enabled
};

class CalculatorSelection : public Calculator,
                            public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(CalculatorSelection, EnablesGraysAndShowsImpliedValues) {
    const SelectionCase& c = GetParam();
    for (int id : c.clicks) {
        click(id);
    }
    EXPECT_EQ(state.model.eosOrder, c.order);
    const int orderIds[] = {IDC_ORDER2, IDC_ORDER3, IDC_ORDER4};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(checked(orderIds[i]), c.order == i + 2) << orderIds[i];
    }
    EXPECT_EQ(enabled(IDC_ORDER2), c.order2);
    EXPECT_EQ(enabled(IDC_ORDER3), c.order3);
    EXPECT_EQ(enabled(IDC_ORDER4), c.order4);
    EXPECT_EQ(enabled(IDC_KP0), c.kp0 == nullptr);
    if (c.kp0 != nullptr) {
        EXPECT_EQ(text(IDC_KP0), c.kp0);
    }
    EXPECT_EQ(enabled(IDC_KPP0), c.kpp0 == nullptr);
    if (c.kpp0 != nullptr) {
        EXPECT_EQ(text(IDC_KPP0), c.kpp0);
    }
    EXPECT_EQ(enabled(IDC_STRAIN), c.strain);
    EXPECT_EQ(enabled(IDC_NORM_PRESSURE), c.strain);
    EXPECT_TRUE(enabled(IDC_V0));
    EXPECT_TRUE(enabled(IDC_K0));
    EXPECT_EQ(text(IDC_IMPLIED_NOTE), "Implied values in gray");
}

INSTANTIATE_TEST_SUITE_P(
    Table, CalculatorSelection,
    ::testing::Values(
        SelectionCase{
            "Murnaghan", {IDC_MURNAGHAN}, 3, false, true, false, nullptr, "0.00000", false},
        SelectionCase{
            "BirchMurnaghan2", {IDC_ORDER2}, 2, true, true, true, "4.00000", "-0.0389", true},
        SelectionCase{
            "BirchMurnaghan3", {IDC_ORDER3}, 3, true, true, true, nullptr, "-0.0389", true},
        SelectionCase{"BirchMurnaghan4", {IDC_ORDER4}, 4, true, true, true, nullptr, nullptr, true},
        SelectionCase{
            "Vinet2", {IDC_VINET, IDC_ORDER2}, 2, true, true, false, "1.00000", "-0.0022", true},
        SelectionCase{"Vinet3", {IDC_VINET}, 3, true, true, false, nullptr, "-0.0547", true},
        SelectionCase{
            "Vinet3From4", {IDC_ORDER4, IDC_VINET}, 3, true, true, false, nullptr, "-0.0547", true},
        SelectionCase{"Vinet2Kept",
                      {IDC_ORDER2, IDC_VINET},
                      2,
                      true,
                      true,
                      false,
                      "1.00000",
                      "-0.0022",
                      true},
        SelectionCase{"NaturalStrain2",
                      {IDC_NATURAL_STRAIN, IDC_ORDER2},
                      2,
                      true,
                      true,
                      true,
                      "2.00000",
                      "-0.0100",
                      true},
        SelectionCase{
            "NaturalStrain3", {IDC_NATURAL_STRAIN}, 3, true, true, true, nullptr, "-0.0700", true},
        SelectionCase{"NaturalStrain4",
                      {IDC_NATURAL_STRAIN, IDC_ORDER4},
                      4,
                      true,
                      true,
                      true,
                      nullptr,
                      nullptr,
                      true},
        SelectionCase{"MurnaghanFrom2",
                      {IDC_ORDER2, IDC_MURNAGHAN},
                      3,
                      false,
                      true,
                      false,
                      nullptr,
                      "0.00000",
                      false},
        SelectionCase{"BackToBirchMurnaghanKeeps3",
                      {IDC_ORDER2, IDC_MURNAGHAN, IDC_BIRCH_MURNAGHAN},
                      3,
                      true,
                      true,
                      true,
                      nullptr,
                      "-0.0389",
                      true},
        SelectionCase{"GrayedOrderCannotBeClicked",
                      {IDC_MURNAGHAN, IDC_ORDER2},
                      3,
                      false,
                      true,
                      false,
                      nullptr,
                      "0.00000",
                      false}),
    [](const ::testing::TestParamInfo<SelectionCase>& testParam) {
        return std::string(testParam.param.name);
    });

TEST_F(Calculator, MurnaghanAfterOrder2KeepsTheImpliedKp0) {
    click(IDC_ORDER2);
    click(IDC_MURNAGHAN);
    // K'0 was set to 4 by order 2 and stays; the box is enabled again and keeps its text.
    EXPECT_EQ(state.model.parameters.Kp0, 4.0);
    EXPECT_TRUE(enabled(IDC_KP0));
    EXPECT_EQ(state.model.parameters.Kpp0, 0.0);
}

TEST_F(Calculator, ClickingTheSelectedTypeChangesNothing) {
    type(IDC_PRESSURE, "10");
    const BoxTexts before = boxes();
    click(IDC_BIRCH_MURNAGHAN);
    EXPECT_EQ(boxes(), before);
    EXPECT_EQ(state.model.eosType, EosType::BirchMurnaghan);
    EXPECT_EQ(state.model.eosOrder, 3);
}

TEST_F(Calculator, ATypeChangeRecomputesFromThePressureBox) {
    type(IDC_PRESSURE, "10");
    click(IDC_VINET);
    const double V = volumeAtPressure(state.model, 10.0, 298.0);
    EXPECT_EQ(text(IDC_VOLUME), shown(V));
    EXPECT_EQ(text(IDC_PRESSURE), "10");
    EXPECT_NE(text(IDC_VOLUME), afterPressure10.at(IDC_VOLUME));
}

TEST_F(Calculator, AnUncheckedTypeButtonChangesNothing) {
    const BoxTexts before = boxes();
    onTypeSelected(state, dialog, IDC_VINET, ControlEvent::CLICKED);
    EXPECT_EQ(state.model.eosType, EosType::BirchMurnaghan);
    EXPECT_EQ(boxes(), before);
}

TEST_F(Calculator, AnUncheckedOrderButtonStillRecomputes) {
    type(IDC_PRESSURE, "10");
    setControlText(dialog, IDC_VOLUME, "junk");
    onOrderSelected(state, dialog, IDC_ORDER2, ControlEvent::CLICKED);
    EXPECT_EQ(state.model.eosOrder, 3);
    EXPECT_EQ(text(IDC_VOLUME), "9.19019");
}

struct PrecisionCase {
    const char* typed;
    int precision;
};

class CalculatorPrecision : public Calculator,
                            public ::testing::WithParamInterface<PrecisionCase> {};

TEST_P(CalculatorPrecision, IsTruncatedAndLimitedToOneToEight) {
    const PrecisionCase& c = GetParam();
    type(IDC_PRESSURE, "10");
    type(IDC_PRECISION, c.typed);
    EXPECT_EQ(state.precision, c.precision);
    EXPECT_EQ(text(IDC_PRECISION), c.typed); // never rewritten with the limited value
    EXPECT_EQ(text(IDC_VOLUME), shownAt(state.currentVolume, c.precision));
    for (int id : {IDC_VOLUME, IDC_VRATIO, IDC_STRAIN, IDC_NORM_PRESSURE, IDC_BULK_MODULUS,
                   IDC_BULK_MODULUS_DERIV}) {
        EXPECT_LE(text(id).size(), static_cast<std::size_t>(c.precision)) << id;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CalculatorPrecision,
    ::testing::Values(PrecisionCase{"0", 1}, PrecisionCase{"1", 1}, PrecisionCase{"3", 3},
                      PrecisionCase{"8", 8}, PrecisionCase{"9", 8}, PrecisionCase{"12", 8},
                      PrecisionCase{"1000000000000", 8}, PrecisionCase{"1e30", 8},
                      PrecisionCase{"7.9", 7}, PrecisionCase{"-0.5", 1}, PrecisionCase{"-5", 1},
                      PrecisionCase{"2.5e0", 2}, PrecisionCase{"t", 1}, PrecisionCase{"", 7},
                      PrecisionCase{"abc", 7}, PrecisionCase{"1e999", 7}, PrecisionCase{",", 1}));

TEST_F(Calculator, PrecisionChangesTheWidthOfEveryComputedValue) {
    type(IDC_PRESSURE, "10");
    type(IDC_PRECISION, "4");
    EXPECT_EQ(text(IDC_VOLUME), "9.19");
    EXPECT_EQ(text(IDC_VRATIO), "0.92");
    EXPECT_EQ(text(IDC_BULK_MODULUS), "138.");
    EXPECT_EQ(text(IDC_NORM_PRESSURE), "100.");
    EXPECT_EQ(text(IDC_KPP0), "-0.0389"); // implied values keep their fixed width
    type(IDC_PRECISION, "3");
    EXPECT_EQ(text(IDC_BULK_MODULUS), "***");
    EXPECT_EQ(text(IDC_VOLUME), "9.2");
}

TEST_F(Calculator, ClearingThePrecisionRewritesAtTheSameWidth) {
    type(IDC_PRECISION, "5");
    setControlText(dialog, IDC_VOLUME, "junk");
    type(IDC_PRECISION, "");
    EXPECT_EQ(state.precision, 5);
    EXPECT_EQ(text(IDC_VOLUME), "10.00");
}

TEST_F(Calculator, AnOverflowedPrecisionEntryLimitsToEightOnANullEntry) {
    type(IDC_PRECISION, "4");
    type(IDC_PRECISION, "1e999"); // false, but the entry now holds an infinity
    EXPECT_EQ(state.precision, 4);
    type(IDC_PRECISION, ",");
    EXPECT_EQ(state.precision, 8);
}

TEST_F(Calculator, TheUpDownStepsThePrecisionWithinTwoToEight) {
    userSteppedUpDown(dialog, IDC_PRECISION_SPIN, 1);
    EXPECT_EQ(text(IDC_PRECISION), "8");
    EXPECT_EQ(state.precision, 8);
    EXPECT_EQ(text(IDC_VOLUME), "10.00000");
    setControlText(dialog, IDC_VOLUME, "junk");
    userSteppedUpDown(dialog, IDC_PRECISION_SPIN, 1);
    EXPECT_EQ(text(IDC_PRECISION), "8");
    EXPECT_EQ(text(IDC_VOLUME), "junk"); // stopped: no change, no recomputation
    for (int i = 0; i < 10; ++i) {
        userPressedKey(dialog, IDC_PRECISION, DialogKey::Down);
    }
    EXPECT_EQ(text(IDC_PRECISION), "2");
    EXPECT_EQ(state.precision, 2);
    EXPECT_EQ(text(IDC_VOLUME), "**");
    EXPECT_EQ(text(IDC_VRATIO), "1.");
}

TEST_F(Calculator, TypingAStrainShowsItsStateButNotItself) {
    type(IDC_STRAIN, "0.05");
    const double V = volumeFromStrain(state.model, 0.05);
    EXPECT_EQ(state.lastStrainVolume, V);
    EXPECT_EQ(state.enteredStrain, 0.05);
    EXPECT_EQ(state.enteredNormalisedPressure, normalisedPressureFromStrain(state.model, 0.05));
    EXPECT_EQ(text(IDC_STRAIN), "0.05");
    EXPECT_EQ(text(IDC_NORM_PRESSURE), shown(state.enteredNormalisedPressure));
    EXPECT_EQ(text(IDC_PRESSURE), shown(pressureAt(V)));
    EXPECT_EQ(text(IDC_VOLUME), shown(V));
    EXPECT_EQ(text(IDC_VRATIO), shown(V / 10.0));
    EXPECT_EQ(text(IDC_BULK_MODULUS), shown(bulkModulusAtVolume(state.model, V)));
    EXPECT_EQ(text(IDC_BULK_MODULUS_DERIV), shown(bulkModulusDerivativeAtVolume(state.model, V)));
}

TEST_F(Calculator, TypingANormalisedPressureRewritesStrainButNotItself) {
    type(IDC_NORM_PRESSURE, "120");
    const double f = strainFromNormalisedPressure(state.model, 120.0);
    const double V = volumeFromStrain(state.model, f);
    EXPECT_EQ(text(IDC_NORM_PRESSURE), "120");
    EXPECT_EQ(text(IDC_STRAIN), shown(f));
    EXPECT_EQ(text(IDC_VOLUME), shown(V));
    EXPECT_EQ(text(IDC_PRESSURE), shown(pressureAt(V)));
    EXPECT_EQ(state.enteredNormalisedPressure, 120.0);
    EXPECT_EQ(state.enteredStrain, 0.0);
    EXPECT_EQ(state.lastStrainVolume, V);
}

TEST_F(Calculator, EmptyingStrainBeforeAnyReadingShowsVolumeZero) {
    type(IDC_STRAIN, "");
    EXPECT_EQ(text(IDC_VOLUME), "0.00000");
    EXPECT_EQ(text(IDC_VRATIO), "0.00000");
    EXPECT_EQ(text(IDC_PRESSURE), shown(pressureAt(0.0)));
    EXPECT_EQ(text(IDC_BULK_MODULUS), shown(bulkModulusAtVolume(state.model, 0.0)));
    EXPECT_EQ(text(IDC_BULK_MODULUS_DERIV), shown(bulkModulusDerivativeAtVolume(state.model, 0.0)));
    EXPECT_EQ(text(IDC_NORM_PRESSURE), "100.000");
    for (int id : {IDC_PRESSURE, IDC_BULK_MODULUS, IDC_BULK_MODULUS_DERIV}) {
        const std::string shownText = text(id);
        double ignored = 0.0;
        EXPECT_TRUE(shownText == "NaN" || shownText == "Inf" || shownText == "-Inf" ||
                    shownText == "*******" || readNumber(shownText, ignored))
            << shownText;
    }
}

TEST_F(Calculator, EmptyingStrainShowsTheLastStrainsStateAgain) {
    type(IDC_STRAIN, "0.05");
    const BoxTexts afterStrain = boxes();
    type(IDC_PRESSURE, "10");
    const std::string normalisedPressureOfPressure = text(IDC_NORM_PRESSURE);
    type(IDC_STRAIN, "");
    // Norm Pressure F keeps what the pressure event wrote.
    BoxTexts expected = afterStrain;
    expected[IDC_STRAIN] = "";
    expected[IDC_NORM_PRESSURE] = normalisedPressureOfPressure;
    EXPECT_EQ(boxes(), expected);
    type(IDC_STRAIN, "abc");
    expected[IDC_STRAIN] = "abc";
    EXPECT_EQ(boxes(), expected);
    // A null entry reads the earlier strain again, Norm Pressure F included.
    type(IDC_PRESSURE, "10");
    type(IDC_STRAIN, ",");
    expected = afterStrain;
    expected[IDC_STRAIN] = ",";
    EXPECT_EQ(boxes(), expected);
}

TEST_F(Calculator, MurnaghanGraysTheStrainBoxes) {
    click(IDC_MURNAGHAN);
    const BoxTexts before = boxes();
    type(IDC_STRAIN, "0.05");
    type(IDC_NORM_PRESSURE, "3");
    EXPECT_EQ(boxes(), before);
    EXPECT_EQ(text(IDC_STRAIN), "0.00000");
    EXPECT_EQ(text(IDC_NORM_PRESSURE), "0.00000");
}

TEST_F(Calculator, OutputBoxesAcceptTextThatTheNextRecomputationReplaces) {
    type(IDC_BULK_MODULUS, "hello");
    type(IDC_BULK_MODULUS_DERIV, "1e999");
    EXPECT_EQ(text(IDC_BULK_MODULUS), "hello");
    EXPECT_EQ(state.enteredPressure, 0.0);
    type(IDC_PRESSURE, "10");
    EXPECT_EQ(text(IDC_BULK_MODULUS), "138.446");
    EXPECT_EQ(text(IDC_BULK_MODULUS_DERIV), "3.71911");
}

TEST_F(Calculator, TwoCalculatorsKeepTheirOwnState) {
    DialogRecord otherDialog;
    CalculatorState otherState;
    ASSERT_TRUE(loadDialog(IDD_CALCULATOR, otherDialog));
    prepareCalculator(otherDialog, otherState);
    type(IDC_PRESSURE, "10");
    userEditedText(otherDialog, IDC_PRESSURE, "5", 1);
    EXPECT_EQ(state.enteredPressure, 10.0);
    EXPECT_EQ(otherState.enteredPressure, 5.0);
    EXPECT_EQ(text(IDC_VOLUME), "9.19019");
    EXPECT_NE(getControlText(otherDialog, IDC_VOLUME), "9.19019");
}

} // namespace
} // namespace isoberg

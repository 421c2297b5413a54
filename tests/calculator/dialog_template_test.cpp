/*
 * Checks the calculator's dialog template as data, without creating a window. Tests get the
 * template by looking up IDD_CALCULATOR, then compare its frame, its controls row by row with a
 * literal table, and the properties that follow from control order, namely the tab sequence and
 * the radio button groups. The last test ties the template to the equation-of-state catalogue
 * through the button table, so labels, buttons and forms must stay in step. The tests only read
 * the template and the table, so they can run in any order. Adding, moving or restyling a control
 * means updating the table and perhaps the order-based lists too.
 */
#include "calculator/controls.h"
#include "engine/eos_catalogue.h"
#include "resources/dialog_template.h"
#include "resources/resource_ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace isoberg {
namespace {

const DialogTemplate& calculatorTemplate() {
    const DialogTemplate* found = findDialogTemplate(IDD_CALCULATOR);
    EXPECT_NE(found, nullptr);
    return *found;
}

TEST(CalculatorTemplate, Frame) {
    const DialogTemplate& t = calculatorTemplate();
    EXPECT_EQ(t.id, 101);
    EXPECT_EQ(t.title, "Isoberg v6.0");
    EXPECT_EQ(t.x, 0);
    EXPECT_EQ(t.y, 0);
    EXPECT_EQ(t.width, 272);
    EXPECT_EQ(t.height, 255);
    // The whole style word is compared, so an extra bit fails the test just as a missing one does.
    EXPECT_EQ(t.style, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME |
                           DS_SETFONT | DS_3DLOOK);
    EXPECT_EQ(t.fontName, "MS Sans Serif");
    EXPECT_EQ(t.fontPointSize, 8);
    // Lookup by an id that names no dialog must give null, and an icon's id counts as such even
    // though it is a valid resource id.
    EXPECT_EQ(findDialogTemplate(102), nullptr);
    EXPECT_EQ(findDialogTemplate(IDI_CALCULATOR), nullptr);
}

// One expected control. Ids are not unique, since -1 appears on several rows, so a row is matched
// to its control by position alone.
struct ControlRow {
    int id;
    ControlKind kind;
    // A null pointer here means the text is not compared for this row.
    const char* text;
    int x, y, w, h;
    // No row lists WS_CHILD or WS_VISIBLE, and the comparison is exact, so the template must hold
    // its styles without them.
    std::uint32_t style;
    std::uint32_t exStyle;
};

// Base styles shared by many rows; a row adds its own bits, such as ES_NUMBER or ES_READONLY, on
// top.
constexpr std::uint32_t edit = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
// WS_GROUP matters beyond appearance: a label carrying it ends the radio button run before it, so
// dropping it can merge groups.
constexpr std::uint32_t label = SS_LEFT | WS_GROUP;
constexpr std::uint32_t fixedText = SS_CENTER | SS_CENTERIMAGE | SS_SUNKEN | WS_GROUP;

// The calculator window's controls in template order, as the layout table lists them (the
// credit line's text is checked separately: it is ours to choose).
const std::vector<ControlRow> expectedControls = {
    {8, ControlKind::PushButton, "Exit", 205, 230, 50, 14, BS_PUSHBUTTON | WS_TABSTOP, 0},
    {1003, ControlKind::StaticText, "Pressure", 21, 105, 28, 8, label, 0},
    {1000, ControlKind::Edit, "", 67, 102, 40, 14, edit, 0},
    {1005, ControlKind::GroupBox, "Pressure-Volume", 5, 90, 127, 80, BS_GROUPBOX, 0},
    {1004, ControlKind::StaticText, "Volume", 21, 126, 24, 8, label, 0},
    {1001, ControlKind::Edit, "", 67, 123, 40, 14, edit, 0},
    {-1, ControlKind::StaticText, "V/Vo", 21, 145, 18, 8, label, 0},
    {1002, ControlKind::Edit, "", 67, 143, 40, 14, edit, 0},
    {1006, ControlKind::GroupBox, "EoS Parameters", 165, 5, 100, 99, BS_GROUPBOX, 0},
    {1007, ControlKind::StaticText, "Vo", 187, 24, 10, 8, label, 0},
    {1008, ControlKind::Edit, "", 217, 21, 40, 14, edit, 0},
    {1009, ControlKind::StaticText, "Ko", 187, 38, 10, 8, label, 0},
    {1010, ControlKind::Edit, "", 217, 35, 40, 14, edit, 0},
    {1011, ControlKind::StaticText, "K'o", 187, 52, 11, 8, label, 0},
    {1012, ControlKind::Edit, "", 217, 49, 40, 14, edit, 0},
    {1016, ControlKind::StaticText, "Precision", 189, 199, 34, 8, label, 0},
    {1017, ControlKind::GroupBox, "Display Control", 178, 185, 87, 30, BS_GROUPBOX, 0},
    {1021, ControlKind::RadioButton, "Murnaghan", 15, 18, 52, 10, BS_AUTORADIOBUTTON, 0},
    {1022, ControlKind::RadioButton, "Birch-Murnaghan", 15, 33, 70, 10, BS_AUTORADIOBUTTON, 0},
    {1023, ControlKind::RadioButton, "Vinet", 15, 48, 32, 10, BS_AUTORADIOBUTTON, 0},
    {1024, ControlKind::RadioButton, "Natural strain", 15, 63, 57, 10, BS_AUTORADIOBUTTON, 0},
    {-1, ControlKind::GroupBox, "Eos Type", 5, 5, 87, 76, BS_GROUPBOX, 0},
    {1025, ControlKind::RadioButton, "2nd", 107, 26, 28, 10, BS_AUTORADIOBUTTON | WS_GROUP, 0},
    {1026, ControlKind::RadioButton, "3rd", 107, 40, 26, 10, BS_AUTORADIOBUTTON, 0},
    {1027, ControlKind::RadioButton, "4th", 107, 54, 26, 10, BS_AUTORADIOBUTTON, 0},
    {1028, ControlKind::GroupBox, "Eos Order", 100, 5, 46, 76, BS_GROUPBOX, 0},
    {1029, ControlKind::StaticText, nullptr, 50, 230, 141, 13, fixedText, WS_EX_TRANSPARENT},
    {1030, ControlKind::StaticText, "K''o", 187, 66, 12, 8, label, 0},
    {1031, ControlKind::Edit, "", 217, 63, 40, 14, edit, 0},
    {1033, ControlKind::StaticText, "Implied values in gray", 180, 86, 77, 12, fixedText, 0},
    {1038, ControlKind::Edit, "", 223, 196, 27, 14, edit | ES_NUMBER, 0},
    {1039, ControlKind::UpDown, "Spin3", 240, 196, 11, 14,
     UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS, 0},
    {1040, ControlKind::GroupBox, "f-F", 5, 170, 127, 45, BS_GROUPBOX, 0},
    {1041, ControlKind::StaticText, "Strain f", 37, 184, 23, 8, label, 0},
    {1042, ControlKind::StaticText, "Norm Pressure F", 11, 201, 53, 8, label, 0},
    {1043, ControlKind::Edit, "", 67, 180, 40, 14, edit, 0},
    {1044, ControlKind::Edit, "", 67, 198, 40, 14, edit, 0},
    {1045, ControlKind::GroupBox, "Elasticity", 165, 110, 100, 60, BS_GROUPBOX, 0},
    {1046, ControlKind::StaticText, "K(P)", 173, 129, 14, 8, label, 0},
    {1047, ControlKind::Edit, "", 215, 126, 40, 14, edit | ES_READONLY, 0},
    {1048, ControlKind::StaticText, "K'(P)", 172, 149, 16, 8, label, 0},
    {1049, ControlKind::Edit, "", 215, 148, 40, 14, edit | ES_READONLY, 0},
    {-1, ControlKind::Icon, "106", 20, 225, 20, 20, SS_ICON, 0},
};

// Order is part of what is tested, because Windows derives tab order and radio groups from it. It
// also matters for the up-down control: UDS_AUTOBUDDY takes the preceding control as its buddy, so
// item 1039 has to come straight after edit 1038.
TEST(CalculatorTemplate, ControlsInTemplateOrder) {
    const auto controls = calculatorTemplate().controls;
    // Stops the test on a size mismatch, since the loop indexes both lists with the same counter.
    ASSERT_EQ(controls.size(), expectedControls.size());
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const ControlTemplate& c = controls[i];
        const ControlRow& e = expectedControls[i];
        // Failures are labelled with the position counted from 1, as an id of -1 would not tell
        // which control differs.
        SCOPED_TRACE("item " + std::to_string(i + 1));
        EXPECT_EQ(c.id, e.id);
        EXPECT_EQ(c.kind, e.kind);
        if (e.text != nullptr) {
            EXPECT_EQ(c.text, e.text);
        }
        EXPECT_EQ(c.x, e.x);
        EXPECT_EQ(c.y, e.y);
        EXPECT_EQ(c.width, e.w);
        EXPECT_EQ(c.height, e.h);
        EXPECT_EQ(c.style, e.style);
        EXPECT_EQ(c.exStyle, e.exStyle);
    }
}

TEST(CalculatorTemplate, CreditLineIsOneShortLine) {
    const auto controls = calculatorTemplate().controls;
    const auto credit = std::find_if(controls.begin(), controls.end(),
                                     [](const ControlTemplate& c) { return c.id == IDC_CREDIT; });
    // Must be fatal, because the lines below dereference the iterator.
    ASSERT_NE(credit, controls.end());
    EXPECT_FALSE(credit->text.empty());
    EXPECT_EQ(credit->text.find('\n'), std::string_view::npos);
    // 141 dialog units hold about 35 characters of the 8-point font.
    EXPECT_LE(credit->text.size(), 35u);
}

TEST(CalculatorTemplate, UnaddressedItemsShareMinusOneThreeTimes) {
    const auto controls = calculatorTemplate().controls;
    // The three are the "V/Vo" label, the "Eos Type" group box and the icon. Code cannot address
    // them individually by id, so a control that needs to be reached at run time needs its own id.
    EXPECT_EQ(std::count_if(controls.begin(), controls.end(),
                            [](const ControlTemplate& c) { return c.id == IDC_STATIC; }),
              3);
}

// Collects the ids with WS_TABSTOP in template order, which is the order the Tab key follows. The
// read-only elasticity edits are included, while the radio buttons carry no such bit in the
// template and so are absent.
TEST(CalculatorTemplate, TabStopsInKeyboardOrder) {
    std::vector<int> tabStops;
    for (const ControlTemplate& c : calculatorTemplate().controls) {
        if ((c.style & WS_TABSTOP) != 0) {
            tabStops.push_back(c.id);
        }
    }
    EXPECT_EQ(tabStops,
              (std::vector<int>{ID_EXIT, IDC_PRESSURE, IDC_VOLUME, IDC_VRATIO, IDC_V0, IDC_K0,
                                IDC_KP0, IDC_KPP0, IDC_PRECISION, IDC_STRAIN, IDC_NORM_PRESSURE,
                                IDC_BULK_MODULUS, IDC_BULK_MODULUS_DERIV}));
}

// The radio buttons of each WS_GROUP-started run, in template order.
std::vector<std::vector<int>> radioGroups() {
    // Starting with one empty group keeps back() valid from the first control on.
    std::vector<std::vector<int>> groups(1);
    for (const ControlTemplate& c : calculatorTemplate().controls) {
        // A new group opens only if the current one already holds a radio button, so a series of
        // WS_GROUP labels adds no empty entries. For example, 1021 to 1024 fill the first group,
        // the "Eos Type" box has no WS_GROUP and changes nothing, and 1025 has it and opens the
        // second.
        if ((c.style & WS_GROUP) != 0 && !groups.back().empty()) {
            groups.emplace_back();
        }
        if (c.kind == ControlKind::RadioButton) {
            groups.back().push_back(c.id);
        }
    }
    // The label after the last radio button opens a group that stays empty; it is removed here so
    // that only real groups are compared.
    std::erase_if(groups, [](const std::vector<int>& g) { return g.empty(); });
    return groups;
}

// Windows moves the arrow keys and clears automatic radio buttons within a group, so type and
// order can be chosen independently only while the WS_GROUP bit on the first order button
// separates them.
TEST(CalculatorTemplate, TypeAndOrderRadioButtonsFormTwoGroups) {
    EXPECT_EQ(radioGroups(), (std::vector<std::vector<int>>{{IDC_MURNAGHAN, IDC_BIRCH_MURNAGHAN,
                                                             IDC_VINET, IDC_NATURAL_STRAIN},
                                                            {IDC_ORDER2, IDC_ORDER3, IDC_ORDER4}}));
}

// The radio labels are literal texts of the template; they must be the catalogue's display names
// of the forms that the handlers give their buttons.
TEST(CalculatorTemplate, TypeRadioLabelsAreTheCataloguesDisplayNames) {
    const auto controls = calculatorTemplate().controls;
    for (const TypeButton& button : typeButtons) {
        const auto radio =
            std::find_if(controls.begin(), controls.end(),
                         [&](const ControlTemplate& c) { return c.id == button.controlId; });
        // Ends the whole test at the first button without a control, before the iterator is
        // dereferenced; the streamed id tells which one it was.
        ASSERT_NE(radio, controls.end()) << button.controlId;
        EXPECT_EQ(radio->kind, ControlKind::RadioButton);
        EXPECT_EQ(radio->text, eosFormOf(button.type).displayName) << button.controlId;
    }
    // Every form of the catalogue has its button.
    for (const EosForm& form : eosCatalogue) {
        // The loop above goes from buttons to forms and would not notice a form that has no
        // button. This one goes the other way, with 0 taken as the result for no button.
        EXPECT_NE(typeButtonOf(form.type), 0) << form.name;
    }
}

} // namespace
} // namespace isoberg

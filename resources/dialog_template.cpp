#include "resources/dialog_template.h"

#include "resources/resource_ids.h"

#include <array>

namespace isoberg {

namespace {

// Every edit box of the calculator has the same frame and keyboard behaviour.
constexpr std::uint32_t editStyle = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr std::uint32_t labelStyle = SS_LEFT | WS_GROUP;
constexpr std::uint32_t fixedTextStyle = SS_CENTER | SS_CENTERIMAGE | SS_SUNKEN | WS_GROUP;

// Template order is also the tab order and decides the radio-button groups.
constexpr std::array<ControlTemplate, 43> calculatorControls{{
    {ID_EXIT, ControlKind::PushButton, "Exit", 205, 230, 50, 14, BS_PUSHBUTTON | WS_TABSTOP, 0},
    {1003, ControlKind::StaticText, "Pressure", 21, 105, 28, 8, labelStyle, 0},
    {IDC_PRESSURE, ControlKind::Edit, "", 67, 102, 40, 14, editStyle, 0},
    {1005, ControlKind::GroupBox, "Pressure-Volume", 5, 90, 127, 80, BS_GROUPBOX, 0},
    {1004, ControlKind::StaticText, "Volume", 21, 126, 24, 8, labelStyle, 0},
    {IDC_VOLUME, ControlKind::Edit, "", 67, 123, 40, 14, editStyle, 0},
    {IDC_STATIC, ControlKind::StaticText, "V/Vo", 21, 145, 18, 8, labelStyle, 0},
    {IDC_VRATIO, ControlKind::Edit, "", 67, 143, 40, 14, editStyle, 0},
    {1006, ControlKind::GroupBox, "EoS Parameters", 165, 5, 100, 99, BS_GROUPBOX, 0},
    {1007, ControlKind::StaticText, "Vo", 187, 24, 10, 8, labelStyle, 0},
    {IDC_V0, ControlKind::Edit, "", 217, 21, 40, 14, editStyle, 0},
    {1009, ControlKind::StaticText, "Ko", 187, 38, 10, 8, labelStyle, 0},
    {IDC_K0, ControlKind::Edit, "", 217, 35, 40, 14, editStyle, 0},
    {1011, ControlKind::StaticText, "K'o", 187, 52, 11, 8, labelStyle, 0},
    {IDC_KP0, ControlKind::Edit, "", 217, 49, 40, 14, editStyle, 0},
    {1016, ControlKind::StaticText, "Precision", 189, 199, 34, 8, labelStyle, 0},
    {1017, ControlKind::GroupBox, "Display Control", 178, 185, 87, 30, BS_GROUPBOX, 0},
    {IDC_MURNAGHAN, ControlKind::RadioButton, "Murnaghan", 15, 18, 52, 10, BS_AUTORADIOBUTTON, 0},
    {IDC_BIRCH_MURNAGHAN, ControlKind::RadioButton, "Birch-Murnaghan", 15, 33, 70, 10,
     BS_AUTORADIOBUTTON, 0},
    {IDC_VINET, ControlKind::RadioButton, "Vinet", 15, 48, 32, 10, BS_AUTORADIOBUTTON, 0},
    {IDC_NATURAL_STRAIN, ControlKind::RadioButton, "Natural strain", 15, 63, 57, 10,
     BS_AUTORADIOBUTTON, 0},
    {IDC_STATIC, ControlKind::GroupBox, "Eos Type", 5, 5, 87, 76, BS_GROUPBOX, 0},
    {IDC_ORDER2, ControlKind::RadioButton, "2nd", 107, 26, 28, 10, BS_AUTORADIOBUTTON | WS_GROUP,
     0},
    {IDC_ORDER3, ControlKind::RadioButton, "3rd", 107, 40, 26, 10, BS_AUTORADIOBUTTON, 0},
    {IDC_ORDER4, ControlKind::RadioButton, "4th", 107, 54, 26, 10, BS_AUTORADIOBUTTON, 0},
    {1028, ControlKind::GroupBox, "Eos Order", 100, 5, 46, 76, BS_GROUPBOX, 0},
    {IDC_CREDIT, ControlKind::StaticText, "Isothermal EoS calculator", 50, 230, 141, 13,
     fixedTextStyle, WS_EX_TRANSPARENT},
    {1030, ControlKind::StaticText, "K''o", 187, 66, 12, 8, labelStyle, 0},
    {IDC_KPP0, ControlKind::Edit, "", 217, 63, 40, 14, editStyle, 0},
    {IDC_IMPLIED_NOTE, ControlKind::StaticText, "Implied values in gray", 180, 86, 77, 12,
     fixedTextStyle, 0},
    {IDC_PRECISION, ControlKind::Edit, "", 223, 196, 27, 14, editStyle | ES_NUMBER, 0},
    {IDC_PRECISION_SPIN, ControlKind::UpDown, "Spin3", 240, 196, 11, 14,
     UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS, 0},
    {1040, ControlKind::GroupBox, "f-F", 5, 170, 127, 45, BS_GROUPBOX, 0},
    {1041, ControlKind::StaticText, "Strain f", 37, 184, 23, 8, labelStyle, 0},
    {1042, ControlKind::StaticText, "Norm Pressure F", 11, 201, 53, 8, labelStyle, 0},
    {IDC_STRAIN, ControlKind::Edit, "", 67, 180, 40, 14, editStyle, 0},
    {IDC_NORM_PRESSURE, ControlKind::Edit, "", 67, 198, 40, 14, editStyle, 0},
    {1045, ControlKind::GroupBox, "Elasticity", 165, 110, 100, 60, BS_GROUPBOX, 0},
    {1046, ControlKind::StaticText, "K(P)", 173, 129, 14, 8, labelStyle, 0},
    {IDC_BULK_MODULUS, ControlKind::Edit, "", 215, 126, 40, 14, editStyle, 0},
    {1048, ControlKind::StaticText, "K'(P)", 172, 149, 16, 8, labelStyle, 0},
    {IDC_BULK_MODULUS_DERIV, ControlKind::Edit, "", 215, 148, 40, 14, editStyle, 0},
    {IDC_STATIC, ControlKind::Icon, "106", 20, 225, 20, 20, SS_ICON, 0},
}};

constexpr DialogTemplate calculatorTemplate{
    IDD_CALCULATOR,
    "Isoberg v6.0",
    0,
    0,
    272,
    255,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME | DS_SETFONT | DS_3DLOOK,
    "MS Sans Serif",
    8,
    calculatorControls,
    "106",
};

} // namespace

const DialogTemplate* findDialogTemplate(int id) {
    if (id == IDD_CALCULATOR) {
        return &calculatorTemplate;
    }
    return nullptr;
}

} // namespace isoberg

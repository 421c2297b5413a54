#pragma once

#include <array>
#include <string_view>

// Identifiers of the calculator's dialog template, its controls and its icon.
namespace isoberg {

inline constexpr int IDD_CALCULATOR = 101;
inline constexpr int IDI_CALCULATOR = 106;

// Items that nobody addresses (labels, group boxes, the icon) share this identifier.
inline constexpr int IDC_STATIC = -1;

inline constexpr int ID_EXIT = 8;
inline constexpr int IDC_PRESSURE = 1000;
inline constexpr int IDC_VOLUME = 1001;
inline constexpr int IDC_VRATIO = 1002;
inline constexpr int IDC_V0 = 1008;
inline constexpr int IDC_K0 = 1010;
inline constexpr int IDC_KP0 = 1012;
inline constexpr int IDC_MURNAGHAN = 1021;
inline constexpr int IDC_BIRCH_MURNAGHAN = 1022;
inline constexpr int IDC_VINET = 1023;
inline constexpr int IDC_NATURAL_STRAIN = 1024;
inline constexpr int IDC_ORDER2 = 1025;
inline constexpr int IDC_ORDER3 = 1026;
inline constexpr int IDC_ORDER4 = 1027;
inline constexpr int IDC_CREDIT = 1029;
inline constexpr int IDC_KPP0 = 1031;
inline constexpr int IDC_IMPLIED_NOTE = 1033;
inline constexpr int IDC_PRECISION = 1038;
inline constexpr int IDC_PRECISION_SPIN = 1039;
inline constexpr int IDC_STRAIN = 1043;
inline constexpr int IDC_NORM_PRESSURE = 1044;
inline constexpr int IDC_BULK_MODULUS = 1047;
inline constexpr int IDC_BULK_MODULUS_DERIV = 1049;

// The controls' identifiers by the names the template's source gives them, for front ends that
// address controls by name (a web page's element ids).
struct ControlName {
    int id;
    std::string_view name;
};

inline constexpr std::array<ControlName, 23> controlNames{{
    {ID_EXIT, "ID_EXIT"},
    {IDC_PRESSURE, "IDC_PRESSURE"},
    {IDC_VOLUME, "IDC_VOLUME"},
    {IDC_VRATIO, "IDC_VRATIO"},
    {IDC_V0, "IDC_V0"},
    {IDC_K0, "IDC_K0"},
    {IDC_KP0, "IDC_KP0"},
    {IDC_MURNAGHAN, "IDC_MURNAGHAN"},
    {IDC_BIRCH_MURNAGHAN, "IDC_BIRCH_MURNAGHAN"},
    {IDC_VINET, "IDC_VINET"},
    {IDC_NATURAL_STRAIN, "IDC_NATURAL_STRAIN"},
    {IDC_ORDER2, "IDC_ORDER2"},
    {IDC_ORDER3, "IDC_ORDER3"},
    {IDC_ORDER4, "IDC_ORDER4"},
    {IDC_CREDIT, "IDC_CREDIT"},
    {IDC_KPP0, "IDC_KPP0"},
    {IDC_IMPLIED_NOTE, "IDC_IMPLIED_NOTE"},
    {IDC_PRECISION, "IDC_PRECISION"},
    {IDC_PRECISION_SPIN, "IDC_PRECISION_SPIN"},
    {IDC_STRAIN, "IDC_STRAIN"},
    {IDC_NORM_PRESSURE, "IDC_NORM_PRESSURE"},
    {IDC_BULK_MODULUS, "IDC_BULK_MODULUS"},
    {IDC_BULK_MODULUS_DERIV, "IDC_BULK_MODULUS_DERIV"},
}};

/// The name of a control's identifier ("IDC_PRESSURE"); empty for one that has none.
constexpr std::string_view controlName(int id) {
    for (const ControlName& entry : controlNames) {
        if (entry.id == id) {
            return entry.name;
        }
    }
    return {};
}

} // namespace isoberg

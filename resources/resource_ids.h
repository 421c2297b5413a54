#pragma once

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

} // namespace isoberg

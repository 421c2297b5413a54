#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// Dialog templates as data: the window and its controls, in template order (which is also the
// tab order and decides the radio-button groups). Positions and sizes are in dialog units.
namespace isoberg {

enum class ControlKind {
    PushButton,
    StaticText,
    GroupBox,
    RadioButton,
    Edit,
    Icon,
    UpDown,
};

// Window styles of the dialog frame.
inline constexpr std::uint32_t WS_POPUP = 0x80000000u;
inline constexpr std::uint32_t WS_CAPTION = 0x00C00000u;
inline constexpr std::uint32_t WS_SYSMENU = 0x00080000u;
inline constexpr std::uint32_t WS_MINIMIZEBOX = 0x00020000u;
inline constexpr std::uint32_t DS_MODALFRAME = 0x00000080u;
inline constexpr std::uint32_t DS_SETFONT = 0x00000040u;
inline constexpr std::uint32_t DS_3DLOOK = 0x00000004u;

// Control styles.
inline constexpr std::uint32_t WS_CHILD = 0x40000000u;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000u;
inline constexpr std::uint32_t WS_BORDER = 0x00800000u;
inline constexpr std::uint32_t WS_GROUP = 0x00020000u;
inline constexpr std::uint32_t WS_TABSTOP = 0x00010000u;
inline constexpr std::uint32_t BS_PUSHBUTTON = 0x00000000u;
inline constexpr std::uint32_t BS_GROUPBOX = 0x00000007u;
inline constexpr std::uint32_t BS_AUTORADIOBUTTON = 0x00000009u;
inline constexpr std::uint32_t SS_LEFT = 0x00000000u;
inline constexpr std::uint32_t SS_CENTER = 0x00000001u;
inline constexpr std::uint32_t SS_ICON = 0x00000003u;
inline constexpr std::uint32_t SS_CENTERIMAGE = 0x00000200u;
inline constexpr std::uint32_t SS_SUNKEN = 0x00001000u;
inline constexpr std::uint32_t ES_AUTOHSCROLL = 0x00000080u;
inline constexpr std::uint32_t ES_READONLY = 0x00000800u;
inline constexpr std::uint32_t ES_NUMBER = 0x00002000u;
inline constexpr std::uint32_t UDS_SETBUDDYINT = 0x00000002u;
inline constexpr std::uint32_t UDS_ALIGNRIGHT = 0x00000004u;
inline constexpr std::uint32_t UDS_AUTOBUDDY = 0x00000010u;
inline constexpr std::uint32_t UDS_ARROWKEYS = 0x00000020u;

// Extended control styles.
inline constexpr std::uint32_t WS_EX_TRANSPARENT = 0x00000020u;

struct ControlTemplate {
    int id;
    ControlKind kind;
    std::string_view text; // for the icon static: the icon's resource number as text
    int x;
    int y;
    int width;
    int height;
    std::uint32_t style; // further styles; WS_CHILD | WS_VISIBLE are implied for every control
    std::uint32_t exStyle;
};

struct DialogTemplate {
    int id;
    std::string_view title;
    int x;
    int y;
    int width;
    int height;
    std::uint32_t style;
    std::string_view fontName;
    int fontPointSize;
    std::span<const ControlTemplate> controls;
    std::string_view icon = {}; // the window's icon resource number as text; empty: none
};

// The template with this identifier, or nullptr when there is none.
const DialogTemplate* findDialogTemplate(int id);

} // namespace isoberg

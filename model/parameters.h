#pragma once

#include "engine/eos_model.h"
#include "engine/thermal_model.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Every parameter of the model, once: how files, options, scripts and people name it, its unit,
// its default, whether a fit can refine it and which thermal models read it. A new parameter is
// a new row of the table.
//
// The rows come in two families, and E0. The isotherm's (V0 to dKdT) are the fields of
// EosParameters: every isothermal model has them, the calculator's temperature rule among them.
// E0, the energy at V0, is an energy fit's. The thermal rows (a0 to dKdTV) are the fields of
// ThermalModel, each read by the thermal kinds its row names. `refinable` says whether a fit of
// P(V, T) can refine a row at all; an isothermal P-V fit refines exactly refinableParameters (V0,
// K0, K'0, K''0), a P-V-T fit also the refinable rows its thermal kind reads (thermalKindReads).
namespace isoberg {

// The parameters, the isothermally refinable ones first: their values index the arrays of an
// isothermal fit. The isotherm's rows come first, then E0, which only an energy fit's E(V) has,
// then the thermal ones.
enum class Parameter : std::size_t {
    V0,
    K0,
    Kp0,
    Kpp0,
    Tref,
    alpha0,
    alpha1,
    dKdT,
    E0,
    a0,
    a1,
    a2,
    theta0,
    gamma0,
    q0,
    alpha0HP,
    thetaE,
    alphaKT,
    dKdTV,
    aTange,
    bTange,
    q1,
};

// What a parameter's number measures. Isothermal models are unit-free: volumes in the unit of
// V0, pressures in that of K0.
enum class UnitKind {
    Volume,            // as V0
    Pressure,          // as K0
    None,              // a pure number (K'0)
    PerPressure,       // 1 / the unit of K0 (K''0)
    Temperature,       // K
    Expansion,         // 1e-5 / K
    ExpansionSlope,    // 1e-8 / K^2
    PressurePerKelvin, // the unit of K0 per K
    PerKelvin,         // 1 / K
    PerKelvinSquared,  // 1 / K^2
    Energy,            // the unit the energies of an energy fit came in
};

// A set of thermal kinds, one bit each (thermalKindBit).
using ThermalKindSet = std::uint16_t;

constexpr ThermalKindSet thermalKindBit(ThermalKind kind) {
    return static_cast<ThermalKindSet>(1U << static_cast<unsigned>(kind));
}

namespace thermal_kinds {
inline constexpr ThermalKindSet calculator = thermalKindBit(ThermalKind::CalculatorExpansion);
inline constexpr ThermalKindSet fei = thermalKindBit(ThermalKind::FeiExpansion);
inline constexpr ThermalKindSet hp98 = thermalKindBit(ThermalKind::HollandPowell1998Expansion);
inline constexpr ThermalKindSet mgd = thermalKindBit(ThermalKind::MieGrueneisenDebye);
inline constexpr ThermalKindSet hp = thermalKindBit(ThermalKind::HollandPowellEinstein);
inline constexpr ThermalKindSet linear = thermalKindBit(ThermalKind::LinearThermalPressure);
inline constexpr ThermalKindSet tange = thermalKindBit(ThermalKind::TangeMieGrueneisenDebye);
inline constexpr ThermalKindSet mgdPower = thermalKindBit(ThermalKind::PowerLawMieGrueneisenDebye);
inline constexpr ThermalKindSet speziale = thermalKindBit(ThermalKind::SpezialeMieGrueneisenDebye);
inline constexpr ThermalKindSet expansion = calculator | fei | hp98;
inline constexpr ThermalKindSet debye = mgd | tange | mgdPower | speziale;
inline constexpr ThermalKindSet all = expansion | debye | hp | linear;
} // namespace thermal_kinds

struct ParameterInfo {
    Parameter parameter;
    std::string_view key;     // in model files and reports: "Kp0"
    std::string_view keyword; // command-line option and Python keyword: "kp0"
    std::string_view label;   // as people write it in plain text: "K'0"
    std::string_view symbol;  // as a window shows it, in Unicode: "K′0"
    UnitKind unit;
    // A parameter of P(V, T) that a fit can refine (an isothermal P-V fit only those of
    // refinableParameters). E0, which no P(V) depends on, is not, though an energy fit refines it.
    bool refinable;
    ThermalKindSet readBy; // the thermal kinds whose equations read it
};

// Holland and Powell's (2011) alpha0 is a plain 1/K, while the calculator's alpha0 is stored in
// 1e-5/K: one keyword for both would read a number people copy from one paper as the other's,
// off by 1e5. Theirs is "alpha0hp".
inline constexpr std::array<ParameterInfo, 22> parameterTable{{
    {Parameter::V0, "V0", "v0", "V0", "V0", UnitKind::Volume, true, thermal_kinds::all},
    {Parameter::K0, "K0", "k0", "K0", "K0", UnitKind::Pressure, true, thermal_kinds::all},
    {Parameter::Kp0, "Kp0", "kp0", "K'0", "K′0", UnitKind::None, true, thermal_kinds::all},
    {Parameter::Kpp0, "Kpp0", "kpp0", "K''0", "K″0", UnitKind::PerPressure, true,
     thermal_kinds::all},
    {Parameter::Tref, "Tref", "tref", "Tref", "Tref", UnitKind::Temperature, false,
     thermal_kinds::all},
    {Parameter::alpha0, "alpha0", "alpha0", "alpha0", "α0", UnitKind::Expansion, true,
     thermal_kinds::calculator},
    {Parameter::alpha1, "alpha1", "alpha1", "alpha1", "α1", UnitKind::ExpansionSlope, true,
     thermal_kinds::calculator},
    {Parameter::dKdT, "dKdT", "dkdt", "dK/dT", "dK/dT", UnitKind::PressurePerKelvin, true,
     thermal_kinds::expansion},
    // The energy at V0, the constant of E(V): an energy fit refines it beside those of P(V).
    {Parameter::E0, "E0", "e0", "E0", "E0", UnitKind::Energy, false, 0},
    {Parameter::a0, "a0", "a0", "a0", "a0", UnitKind::PerKelvin, true,
     thermal_kinds::fei | thermal_kinds::hp98},
    {Parameter::a1, "a1", "a1", "a1", "a1", UnitKind::PerKelvinSquared, true, thermal_kinds::fei},
    {Parameter::a2, "a2", "a2", "a2", "a2", UnitKind::Temperature, true, thermal_kinds::fei},
    {Parameter::theta0, "theta0", "theta0", "theta0", "θ0", UnitKind::Temperature, true,
     thermal_kinds::debye},
    {Parameter::gamma0, "gamma0", "gamma0", "gamma0", "γ0", UnitKind::None, true,
     thermal_kinds::debye},
    {Parameter::q0, "q0", "q0", "q0", "q0", UnitKind::None, true,
     thermal_kinds::mgd | thermal_kinds::mgdPower | thermal_kinds::speziale},
    {Parameter::alpha0HP, "alpha0HP", "alpha0hp", "alpha0 (HP)", "α0 (HP)", UnitKind::PerKelvin,
     true, thermal_kinds::hp},
    {Parameter::thetaE, "thetaE", "thetae", "thetaE", "θE", UnitKind::Temperature, true,
     thermal_kinds::hp},
    {Parameter::alphaKT, "alphaKT", "alphakt", "alpha K_T", "αK_T", UnitKind::PressurePerKelvin,
     true, thermal_kinds::linear},
    {Parameter::dKdTV, "dKdTV", "dkdtv", "(dK_T/dT)_V", "(∂K_T/∂T)_V", UnitKind::PressurePerKelvin,
     true, thermal_kinds::linear},
    // Tange's a and b: letters alone would read as lattice parameters or short options.
    {Parameter::aTange, "aTange", "atange", "a (Tange)", "a (Tange)", UnitKind::None, true,
     thermal_kinds::tange},
    {Parameter::bTange, "bTange", "btange", "b (Tange)", "b (Tange)", UnitKind::None, true,
     thermal_kinds::tange},
    {Parameter::q1, "q1", "q1", "q1", "q1", UnitKind::None, true, thermal_kinds::speziale},
}};
inline constexpr std::size_t parameterCount = parameterTable.size();

// The parameters an isothermal P-V fit refines, in the order of its arrays. They stay what the
// isothermal fits, the fit window and the model file's covariance have always meant.
inline constexpr std::size_t refinableCount = 4;
inline constexpr std::array<Parameter, refinableCount> refinableParameters{
    Parameter::V0, Parameter::K0, Parameter::Kp0, Parameter::Kpp0};

// The isotherm's parameters (the fields of EosParameters), in table order: every parameter of
// an isothermal model.
inline constexpr std::size_t modelParameterCount = 8;
inline constexpr std::array<Parameter, modelParameterCount> allParameters{
    Parameter::V0,   Parameter::K0,     Parameter::Kp0,    Parameter::Kpp0,
    Parameter::Tref, Parameter::alpha0, Parameter::alpha1, Parameter::dKdT};

// The thermal rows (the fields of ThermalModel), in table order, after E0.
inline constexpr std::array<Parameter, parameterCount - modelParameterCount - 1> thermalParameters{
    Parameter::a0,      Parameter::a1,    Parameter::a2,       Parameter::theta0,
    Parameter::gamma0,  Parameter::q0,    Parameter::alpha0HP, Parameter::thetaE,
    Parameter::alphaKT, Parameter::dKdTV, Parameter::aTange,   Parameter::bTange,
    Parameter::q1};

constexpr std::size_t indexOf(Parameter parameter) {
    return static_cast<std::size_t>(parameter);
}

constexpr const ParameterInfo& parameterInfo(Parameter parameter) {
    return parameterTable[indexOf(parameter)];
}

constexpr std::string_view parameterKey(Parameter parameter) {
    return parameterInfo(parameter).key;
}

constexpr std::string_view parameterLabel(Parameter parameter) {
    return parameterInfo(parameter).label;
}

/// Whether the parameter is one of the isotherm's (a field of EosParameters).
constexpr bool isIsothermParameter(Parameter parameter) {
    return indexOf(parameter) < modelParameterCount;
}

/// Whether the parameter is a thermal row (a field of ThermalModel).
constexpr bool isThermalParameter(Parameter parameter) {
    return indexOf(parameter) >= indexOf(Parameter::a0);
}

/// Whether an isothermal P-V fit refines the parameter: one of refinableParameters.
constexpr bool isothermalFitRefines(Parameter parameter) {
    return indexOf(parameter) < refinableCount;
}

/// Whether the equations of a thermal kind read the parameter.
constexpr bool thermalKindReads(ThermalKind kind, Parameter parameter) {
    return (parameterInfo(parameter).readBy & thermalKindBit(kind)) != 0;
}

/// The parameter a key ("Kp0") or keyword ("kp0") names, without regard to case.
std::optional<Parameter> parameterFromName(std::string_view name);

/// The value of one of the isotherm's parameters (allParameters; std::out_of_range for any
/// other) in a set of parameters, and its setter.
double parameterValue(const EosParameters& p, Parameter parameter);
void setParameterValue(EosParameters& p, Parameter parameter, double value);
inline double parameterValue(const EosModel& model, Parameter parameter) {
    return parameterValue(model.parameters, parameter);
}
inline void setParameterValue(EosModel& model, Parameter parameter, double value) {
    setParameterValue(model.parameters, parameter, value);
}

/// Every parameter of a model over temperature: the isotherm's and the thermal ones.
double parameterValue(const ThermalEosModel& model, Parameter parameter);
void setParameterValue(ThermalEosModel& model, Parameter parameter, double value);

/// The parameter as typeset text for a window, in Unicode: "θ0", "γ0", "α0", "K′0".
constexpr std::string_view parameterSymbol(Parameter parameter) {
    return parameterTable[indexOf(parameter)].symbol;
}

/// The default of a parameter: the values a new calculation starts from (0 for a thermal row).
double parameterDefault(Parameter parameter);

// A thermal kind as people name it: a short name for options, files and Python ("mgd") and
// a long one for messages and reports.
struct ThermalKindInfo {
    ThermalKind kind;
    std::string_view name;
    std::string_view longName;
};

inline constexpr std::array<ThermalKindInfo, 9> thermalKindTable{{
    {ThermalKind::CalculatorExpansion, "calculator",
     "the calculator's thermal expansion (alpha0 + alpha1 T, dK/dT)"},
    {ThermalKind::FeiExpansion, "fei", "Fei's thermal expansion (a0 + a1 T + a2 / T^2)"},
    {ThermalKind::HollandPowell1998Expansion, "hp98",
     "Holland and Powell's (1998) thermal expansion"},
    {ThermalKind::MieGrueneisenDebye, "mgd", "the Mie-Grueneisen-Debye thermal pressure"},
    {ThermalKind::HollandPowellEinstein, "hp",
     "Holland and Powell's (2011) Einstein thermal pressure"},
    {ThermalKind::LinearThermalPressure, "linear", "the linear thermal pressure"},
    {ThermalKind::TangeMieGrueneisenDebye, "tange",
     "the Mie-Grueneisen-Debye thermal pressure with Tange's gamma(V)"},
    {ThermalKind::PowerLawMieGrueneisenDebye, "mgd-power",
     "the Mie-Grueneisen-Debye thermal pressure with theta = theta0 (V/V0)^-gamma"},
    {ThermalKind::SpezialeMieGrueneisenDebye, "speziale",
     "the Mie-Grueneisen-Debye thermal pressure with Speziale's q(V)"},
}};

const ThermalKindInfo& thermalKindInfo(ThermalKind kind);

/// The kind a short name ("mgd") gives, without regard to case.
std::optional<ThermalKind> thermalKindFromName(std::string_view name);

/// "calculator, fei, hp98, mgd, hp, linear, tange, mgd-power or speziale", for messages.
std::string thermalKindNameList();

/// Whether a thermal kind needs a value for the parameter rather than taking 0: the
/// coefficients without which its temperature dependence would silently vanish.
bool thermalKindRequires(ThermalKind kind, Parameter parameter);

/// Whether the order fixes the parameter at this form (K'0 at 2nd order, K''0 below 4th...).
bool isImplied(Parameter parameter, EosType type, EosOrder order);

} // namespace isoberg

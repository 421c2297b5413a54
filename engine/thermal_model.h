#pragma once

#include "engine/eos_model.h"
#include "engine/units.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The thermal part of a model, beside the isothermal form and order: how the solid's equation of
// state changes with temperature. Every form and order of the catalogue combines with every
// thermal model. Temperatures are in K; V0, K0 and the reference temperature Tref are the
// isotherm's.
namespace isoberg {

enum class ThermalKind {
    // Thermal expansion: the isotherm at T takes V0(T) = V0 exp(int_Tref^T alpha dT),
    // K0(T) = K0 + dK/dT (T - Tref) (the isotherm's dKdT) and the same K'0.
    //   the calculator's rule, alpha = alpha0 + alpha1 T (the isotherm's alpha0 in 1e-5/K and
    //   alpha1 in 1e-8/K^2), computed by zeroPressureVolumeAt and zeroPressureBulkModulusAt;
    //   with those terms zero, the isothermal model as the calculator has it;
    CalculatorExpansion,
    //   Fei's alpha = a0 + a1 T + a2 / T^2 (Fei 1995, AGU Reference Shelf 2);
    FeiExpansion,
    //   Holland and Powell's alpha = a0 (1 - 10 / sqrt(T)) (J. Metamorph. Geol. 16, 309, 1998).
    HollandPowell1998Expansion,
    // Thermal pressure: P(V, T) = P_isotherm(V) + Pth(V, T) - Pth(V, Tref), the isotherm at Tref.
    //   Mie-Grueneisen-Debye (Jackson and Rigden, Phys. Earth Planet. Inter. 96, 85, 1996):
    //   Pth = gamma / V E_Debye(theta, T), gamma = gamma0 (V/V0)^q0,
    //   theta = theta0 exp((gamma0 - gamma) / q0). Needs the units.
    MieGrueneisenDebye,
    //   Holland and Powell's Einstein thermal pressure (J. Metamorph. Geol. 29, 333, 2011),
    //   independent of V: Pth = alpha0 K0 thetaE / xi0 / (exp(thetaE / T) - 1),
    //   xi0 = u0^2 e^u0 / (e^u0 - 1)^2 with u0 = thetaE / Tref.
    HollandPowellEinstein,
    //   The linear thermal pressure of several pressure scales:
    //   Pth - Pth(Tref) = (alphaKT + dKdTV ln(V0/V)) (T - Tref).
    LinearThermalPressure,
    //   Mie-Grueneisen-Debye with Tange's Grueneisen parameter (Tange et al., J. Geophys. Res.
    //   114, B03208, 2009): gamma = gamma0 (1 + a ((V/V0)^b - 1)), which tends to gamma0 (1 - a)
    //   under infinite compression, and theta = theta0 (V/V0)^(-(1 - a) gamma0)
    //   exp((gamma0 - gamma) / b), which follows from gamma = -dln(theta)/dln(V). Needs the units.
    TangeMieGrueneisenDebye,
    //   Mie-Grueneisen-Debye with gamma = gamma0 (V/V0)^q0 and theta = theta0 (V/V0)^(-gamma), the
    //   law Fei et al. (Proc. Natl. Acad. Sci. USA 104, 9182, 2007) print and their scales use:
    //   not the integral of gamma, so dln(theta)/dln(V) = -gamma (1 + q0 ln(V/V0)). Needs the
    //   units.
    PowerLawMieGrueneisenDebye,
    //   Mie-Grueneisen-Debye with Speziale's variable q (Speziale et al., J. Geophys. Res. 106,
    //   515, 2001): q = q0 (V/V0)^q1, gamma = gamma0 exp((q0 / q1) ((V/V0)^q1 - 1)) and
    //   theta = theta0 exp(-int_1^(V/V0) gamma dx / x), the integral in closed form through the
    //   exponential integral. Needs the units.
    SpezialeMieGrueneisenDebye,
};

// A published electronic thermal pressure that depends on temperature alone, added to a
// thermal-pressure model as Pel(T) - Pel(Tref), with Pel interpolated linearly in a table of the
// paper's values at equal steps of temperature.
enum class ElectronicPressure {
    None,
    // Tsuchiya and Kawamura (Phys. Rev. B 66, 094115, 2002), Table I, platinum from 0 to 5000 K:
    // the electronic pressure of the scale of Matsui et al. (J. Appl. Phys. 105, 013505, 2009).
    PlatinumTsuchiya2002,
};

struct ElectronicPressureTable {
    ElectronicPressure id;
    std::string_view name; // in model files: "pt-tsuchiya2002"
    std::string_view citation;
    double firstTemperature;       // K
    double step;                   // K
    std::array<double, 51> values; // GPa, at firstTemperature + i step
};

inline constexpr std::array<ElectronicPressureTable, 1> electronicPressureTables{{
    // 0.95 at 2100 K is as printed: it breaks the smooth run of its neighbours, and the scale
    // reproduces the paper's pressures with it.
    {ElectronicPressure::PlatinumTsuchiya2002,
     "pt-tsuchiya2002",
     "Tsuchiya, T. and Kawamura, K. (2002) First-principles electronic thermal pressure of metal "
     "Au and Pt. Phys. Rev. B 66, 094115, Table I",
     0.0,
     100.0,
     {0.00, 0.01, 0.02, 0.04, 0.06, 0.08, 0.11, 0.14, 0.17, 0.21, 0.25, 0.29, 0.34,
      0.39, 0.45, 0.51, 0.57, 0.63, 0.70, 0.77, 0.85, 0.95, 1.01, 1.09, 1.16, 1.23,
      1.31, 1.39, 1.47, 1.56, 1.64, 1.73, 1.82, 1.91, 2.01, 2.11, 2.20, 2.31, 2.41,
      2.52, 2.63, 2.73, 2.85, 2.96, 3.08, 3.20, 3.32, 3.44, 3.57, 3.70, 3.82}},
}};

/// The table of an electronic pressure (not None), and the one a name gives without regard to
/// case.
const ElectronicPressureTable& electronicPressureTable(ElectronicPressure id);
std::optional<ElectronicPressure> electronicPressureFromName(std::string_view name);

// Pel(T) and dPel/dT, linear between the table's temperatures: beyond its last temperature its
// last step goes on.
struct ElectronicPressureValue {
    double P;
    double slope;
};
ElectronicPressureValue electronicPressureAt(ElectronicPressure id, double T);

/// Whether the kind carries V0 and K0 to T (expansion) or adds a thermal pressure.
bool isThermalExpansion(ThermalKind kind);
bool isThermalPressure(ThermalKind kind);

/// Whether the kind has a Grueneisen parameter gamma(V): the Mie-Grueneisen-Debye kinds.
/// A thermal-pressure kind may add an electronic pressure; an expansion kind may not.
bool hasGrueneisenParameter(ThermalKind kind);

// The thermal parameters; each kind reads its own and ignores the rest.
struct ThermalModel {
    ThermalKind kind = ThermalKind::CalculatorExpansion;
    // Fei: a0 in 1/K, a1 in 1/K^2, a2 in K. Holland and Powell (1998): a0 in 1/K.
    double a0 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
    // Mie-Grueneisen-Debye: the Debye temperature theta0 in K at V0, gamma0 and q0.
    double theta0 = 0.0;
    double gamma0 = 0.0;
    double q0 = 0.0;
    // Holland and Powell (2011): alpha0 in 1/K and the Einstein temperature thetaE in K.
    double alpha0 = 0.0;
    double thetaE = 0.0;
    // Linear thermal pressure: alpha K_T and (dK_T/dT)_V, in the pressure unit per K.
    double alphaKT = 0.0;
    double dKdTV = 0.0;
    // Tange's gamma(V), with theta0 and gamma0: a and b, both without unit.
    double aTange = 0.0;
    double bTange = 0.0;
    // Speziale's q1, with theta0, gamma0 and q0: without unit.
    double q1 = 0.0;
    // An electronic pressure beside a thermal-pressure kind.
    ElectronicPressure electronic = ElectronicPressure::None;
};

// The whole model of a solid over pressure and temperature.
struct ThermalEosModel {
    EosModel isotherm;
    ThermalModel thermal;
    ModelUnits units;
};

// What is wrong with a model or a temperature: the parameter by its keyword name ("theta0",
// "natoms", "z", "tref", "temperature", ...) and one line for the user.
struct ThermalProblem {
    std::string_view parameter;
    std::string message;
};

/// The first problem that makes the model's temperature dependence undefined, or nothing.
/// The isotherm's own parameters are the calculator's to check.
std::optional<ThermalProblem> thermalModelProblem(const ThermalEosModel& model);

/// A temperature at or below 0 K, or not a number, is a problem.
std::optional<ThermalProblem> temperatureProblem(double T);

/// The energy that k_B T stands for, per K, in the model's pressure unit times its volume unit:
/// n Z k_B for a cell (GPa A^3 / K), n R for a mole (GPa cm^3 / mol / K). NaN without units.
double thermalEnergyScale(const ModelUnits& units);

/// V0(T) and K0(T) of a thermal-expansion model; V0 and K0 for any other.
double thermalZeroPressureVolume(const ThermalEosModel& model, double T);
double thermalZeroPressureBulkModulus(const ThermalEosModel& model, double T);

/// alpha at zero pressure of a thermal-expansion model, (1/V0) dV0/dT: its alpha(T) rule.
/// NaN for any other kind.
double zeroPressureExpansivity(const ThermalEosModel& model, double T);

/// The isotherm of a thermal-expansion model at T: V0(T), K0(T), Tref = T, the temperature
/// terms dropped and the implied parameters applied for K0(T). For the calculator's rule this
/// is isothermalModelAt. Any other kind gives the isotherm as it is.
EosModel isothermAtTemperature(const ThermalEosModel& model, double T);

} // namespace isoberg

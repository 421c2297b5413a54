#include "engine/thermal_state.h"

#include "engine/eos_catalogue.h"
#include "engine/eos_state.h"
#include "engine/isotherm_slopes.h"
#include "engine/physical_constants.h"
#include "engine/precise_volume.h"
#include "support/eos_models.h"
#include "support/print_case.h"

#include <boost/math/quadrature/gauss_kronrod.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace isoberg {
namespace {

using test::PrintTo;

constexpr double Tref = 300.0;

// The isotherm of the tests: V0 10, K0 100, K'0 4.5 and K''0 -0.06 where the order leaves it
// free, at Tref = 300 K, without the calculator's temperature terms.
EosModel isothermOf(EosType type, EosOrder order) {
    EosModel model = test::modelOf(type, order, 4.5, -0.06);
    model.parameters.Tref = Tref;
    return model;
}

ModelUnits molarUnits(double n) {
    return {VolumeUnit::CubicCentimetrePerMole, PressureUnit::GPa, 0.0, n};
}

ModelUnits cellUnits(double Z, double n) {
    return {VolumeUnit::CubicAngstrom, PressureUnit::GPa, Z, n};
}

// One model of each thermal kind around the isotherm, with parameters of a typical oxide.
ThermalEosModel withThermal(EosModel isotherm, ThermalKind kind) {
    ThermalEosModel model{isotherm, {}, {}};
    ThermalModel& th = model.thermal;
    th.kind = kind;
    switch (kind) {
    case ThermalKind::CalculatorExpansion:
        model.isotherm.parameters.alpha0 = 3.0;
        model.isotherm.parameters.alpha1 = 1.2;
        model.isotherm.parameters.dKdT = -0.02;
        break;
    case ThermalKind::FeiExpansion:
        th.a0 = 2.5e-5;
        th.a1 = 1.1e-8;
        th.a2 = -0.45;
        model.isotherm.parameters.dKdT = -0.018;
        break;
    case ThermalKind::HollandPowell1998Expansion:
        th.a0 = 4.1e-5;
        model.isotherm.parameters.dKdT = -0.015;
        break;
    case ThermalKind::MieGrueneisenDebye:
        th.theta0 = 700.0;
        th.gamma0 = 1.5;
        th.q0 = 1.4;
        model.units = molarUnits(2.0);
        break;
    case ThermalKind::HollandPowellEinstein:
        th.alpha0 = 3.2e-5;
        th.thetaE = 510.0;
        break;
    case ThermalKind::LinearThermalPressure:
        th.alphaKT = 0.0052;
        th.dKdTV = 0.0031;
        break;
    case ThermalKind::TangeMieGrueneisenDebye:
        th.theta0 = 760.0;
        th.gamma0 = 1.44;
        th.aTange = 0.3;
        th.bTange = 3.5;
        model.units = cellUnits(4.0, 2.0);
        break;
    case ThermalKind::PowerLawMieGrueneisenDebye:
        th.theta0 = 230.0;
        th.gamma0 = 2.72;
        th.q0 = 0.5;
        model.units = cellUnits(4.0, 1.0);
        break;
    // Periclase's gamma and q in a cell of a quarter of its atoms, as the isotherm's V0 is.
    case ThermalKind::SpezialeMieGrueneisenDebye:
        th.theta0 = 773.0;
        th.gamma0 = 1.524;
        th.q0 = 1.65;
        th.q1 = 11.8;
        model.units = cellUnits(1.0, 2.0);
        break;
    }
    return model;
}

constexpr ThermalKind everyKind[] = {
    ThermalKind::CalculatorExpansion,        ThermalKind::FeiExpansion,
    ThermalKind::HollandPowell1998Expansion, ThermalKind::MieGrueneisenDebye,
    ThermalKind::HollandPowellEinstein,      ThermalKind::LinearThermalPressure,
    ThermalKind::TangeMieGrueneisenDebye,    ThermalKind::PowerLawMieGrueneisenDebye,
    ThermalKind::SpezialeMieGrueneisenDebye,
};

const char* kindName(ThermalKind kind) {
    switch (kind) {
    case ThermalKind::CalculatorExpansion:
        return "Calculator";
    case ThermalKind::FeiExpansion:
        return "Fei";
    case ThermalKind::HollandPowell1998Expansion:
        return "HP98";
    case ThermalKind::MieGrueneisenDebye:
        return "MGD";
    case ThermalKind::HollandPowellEinstein:
        return "HP11";
    case ThermalKind::LinearThermalPressure:
        return "Linear";
    case ThermalKind::TangeMieGrueneisenDebye:
        return "Tange";
    case ThermalKind::PowerLawMieGrueneisenDebye:
        return "PowerLaw";
    case ThermalKind::SpezialeMieGrueneisenDebye:
        return "Speziale";
    }
    return "";
}

// x^2 e^x / (e^x - 1)^2, Holland and Powell's xi at x = thetaE / T.
double einsteinHeat(double x) {
    return x * x * std::exp(x) / (std::expm1(x) * std::expm1(x));
}

struct ThermalCase {
    std::string name;
    ThermalEosModel model;
};

// Every (form, order, thermal model) of the catalogue.
std::vector<ThermalCase> everyThermalModel() {
    std::vector<ThermalCase> cases;
    for (const EosForm& form : eosCatalogue) {
        const OfferedOrders offered = offeredOrders(form.type);
        for (const EosOrder order : offered.view()) {
            for (const ThermalKind kind : everyKind) {
                cases.push_back(
                    {std::string(form.shortName) + std::to_string(order) + kindName(kind),
                     withThermal(isothermOf(form.type, order), kind)});
            }
        }
    }
    return cases;
}

// The derivative of f at z by central differences at steps h and 2h, Richardson-extrapolated.
template <typename F> double centralDifference(F f, double z, double h) {
    return (8.0 * (f(z + h) - f(z - h)) - (f(z + 2.0 * h) - f(z - 2.0 * h))) / (12.0 * h);
}

class ThermalDerivatives : public ::testing::TestWithParam<ThermalCase> {};

// K_T, K'_T and alpha (both as (dP/dT)_V / K_T and as (1/V)(dV/dT)_P through the volume solve)
// against central differences, from 30% compression to 2% expansion and 500 to 3000 K.
TEST_P(ThermalDerivatives, MatchCentralDifferences) {
    const ThermalEosModel& model = GetParam().model;
    ASSERT_FALSE(thermalModelProblem(model).has_value());
    const double V0 = model.isotherm.parameters.V0;
    struct Point {
        double ratio;
        double T;
    };
    for (const Point pt : {Point{0.7, 3000.0}, Point{0.8, 1500.0}, Point{0.95, 700.0},
                           Point{1.02, 2000.0}, Point{0.9, 500.0}}) {
        SCOPED_TRACE(testing::Message() << "V/V0 " << pt.ratio << " T " << pt.T);
        const double V = pt.ratio * V0;
        const double T = pt.T;
        const ThermalState s = thermalStateAtVolume(model, V, T);
        ASSERT_EQ(s.P, pressureAtVolumeAndTemperature(model, V, T));
        ASSERT_GT(s.KT, 0.0);
        const auto P = [&](double lnV) {
            return pressureAtVolumeAndTemperature(model, std::exp(lnV), T);
        };
        const auto K = [&](double lnV) { return thermalStateAtVolume(model, std::exp(lnV), T).KT; };
        constexpr double h = 1e-4;
        EXPECT_NEAR(s.KT, -centralDifference(P, std::log(V), h), 1e-7 * s.KT);
        const double KpT =
            (K(std::log(V) - h) - K(std::log(V) + h)) / (P(std::log(V) - h) - P(std::log(V) + h));
        EXPECT_NEAR(s.KpT, KpT, 1e-6 * std::abs(s.KpT));

        const double dPdT = centralDifference(
            [&](double t) { return pressureAtVolumeAndTemperature(model, V, t); }, T, 0.5);
        EXPECT_NEAR(s.alpha, dPdT / s.KT, 1e-7 * std::abs(s.alpha));
        const double dlnVdT = centralDifference(
            [&](double t) { return std::log(solveThermalVolume(model, s.P, t).volume); }, T, 0.5);
        EXPECT_NEAR(s.alpha, dlnVdT, 1e-6 * std::abs(s.alpha));

        // The state at that pressure is the same state.
        const ThermalState back = thermalStateAtPressure(model, s.P, T);
        EXPECT_EQ(back.reason, NoVolumeReason::None);
        EXPECT_NEAR(back.V, V, 1e-13 * V);
        EXPECT_NEAR(back.KT, s.KT, 1e-10 * s.KT);
        EXPECT_NEAR(back.alpha, s.alpha, 1e-10 * std::abs(s.alpha));

        if (isThermalPressure(model.thermal.kind)) {
            const double Pth = s.P - pressureAtVolume(model.isotherm, V, Tref);
            EXPECT_NEAR(s.Pth, Pth, 1e-12 * model.isotherm.parameters.K0);
            EXPECT_EQ(thermalPressureAt(model, V, T), s.Pth);
            EXPECT_EQ(thermalPressureAt(model, V, Tref), 0.0);
        } else {
            EXPECT_TRUE(std::isnan(s.Pth));
            EXPECT_TRUE(std::isnan(thermalPressureAt(model, V, T)));
        }
        const ThermalModel& th = model.thermal;
        if (th.kind == ThermalKind::MieGrueneisenDebye ||
            th.kind == ThermalKind::PowerLawMieGrueneisenDebye) {
            EXPECT_NEAR(s.gamma, th.gamma0 * std::pow(pt.ratio, th.q0), 1e-14);
        } else if (th.kind == ThermalKind::SpezialeMieGrueneisenDebye) {
            EXPECT_NEAR(s.gamma,
                        th.gamma0 * std::exp(th.q0 / th.q1 * (std::pow(pt.ratio, th.q1) - 1.0)),
                        1e-14);
        } else if (th.kind == ThermalKind::TangeMieGrueneisenDebye) {
            EXPECT_NEAR(s.gamma,
                        th.gamma0 * (1.0 + th.aTange * (std::pow(pt.ratio, th.bTange) - 1.0)),
                        1e-14);
        } else {
            EXPECT_TRUE(std::isnan(s.gamma));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFormOrderAndThermalModel, ThermalDerivatives,
                         ::testing::ValuesIn(everyThermalModel()), test::caseName<ThermalCase>);

// The Mie-Grueneisen-Debye thermal pressure computed apart from the engine: the Debye integral
// by Gauss-Kronrod quadrature, gamma as a power of V/V0, in J per mole or per cell.
double independentDebyeThermalPressure(const ThermalEosModel& model, double V, double T) {
    const ThermalModel& th = model.thermal;
    const double V0 = model.isotherm.parameters.V0;
    const double gamma = th.gamma0 * std::pow(V / V0, th.q0);
    const double theta = th.theta0 * std::exp((th.gamma0 - gamma) / th.q0);
    const auto energy = [&](double t) {
        const double integral = boost::math::quadrature::gauss_kronrod<double, 61>::integrate(
            [](double x) { return x * x * x / std::expm1(x); }, 0.0, theta / t, 15, 1e-15);
        const double n = model.units.atomsPerFormulaUnit;
        // J/mol over cm^3/mol in GPa is 1e-3; J per cell over A^3 in GPa is 1e21.
        const double perKelvin = model.units.volume == VolumeUnit::CubicCentimetrePerMole
                                     ? n * 8.31446261815324 * 1e-3
                                     : n * model.units.Z * 1.380649e-23 * 1e21;
        return 9.0 * perKelvin * t * std::pow(t / theta, 3) * integral;
    };
    return gamma / V * (energy(T) - energy(model.isotherm.parameters.Tref));
}

struct DebyeCase {
    std::string name;
    ThermalEosModel model;
};

ThermalEosModel debyeModel(EosType type, ModelUnits units, double V0) {
    EosModel isotherm = isothermOf(type, 3);
    isotherm.parameters.V0 = V0;
    isotherm.parameters.K0 = 160.2;
    isotherm.parameters.Kp0 = 3.99;
    applyImpliedParameters(isotherm);
    ThermalEosModel model = withThermal(isotherm, ThermalKind::MieGrueneisenDebye);
    model.thermal.theta0 = 773.0;
    model.thermal.gamma0 = 1.524;
    model.thermal.q0 = 1.65;
    model.units = units;
    return model;
}

class DebyeThermalPressure : public ::testing::TestWithParam<DebyeCase> {};

// P(V, T) - P(V, Tref) against the independent thermal pressure to 1e-9 relative, over V/V0
// from 0.7 to 1.05 and T from 300 to 3000 K.
TEST_P(DebyeThermalPressure, AgreesWithQuadrature) {
    const ThermalEosModel& model = GetParam().model;
    const double V0 = model.isotherm.parameters.V0;
    for (double ratio = 0.7; ratio <= 1.0501; ratio += 0.05) {
        const double V = ratio * V0;
        EXPECT_EQ(pressureAtVolumeAndTemperature(model, V, Tref),
                  pressureAtVolume(model.isotherm, V, Tref));
        for (double T = 400.0; T <= 3000.0; T += 200.0) {
            SCOPED_TRACE(testing::Message() << "V/V0 " << ratio << " T " << T);
            const double expected = independentDebyeThermalPressure(model, V, T);
            const double Pth = pressureAtVolumeAndTemperature(model, V, T) -
                               pressureAtVolumeAndTemperature(model, V, Tref);
            EXPECT_NEAR(Pth, expected, 1e-9 * std::abs(expected));
            EXPECT_NEAR(thermalPressureAt(model, V, T), expected, 1e-9 * std::abs(expected));
        }
    }
}

// MgO (periclase), Speziale et al. (2001), J. Geophys. Res. 106, 515: V0 = 74.698 A^3 per cell
// of Z = 4 (n = 2), K0 = 160.2 GPa, K'0 = 3.99, theta0 = 773 K, gamma0 = 1.524, q0 = 1.65; the
// same per mole, V0 = 74.698 N_A 1e-24 / 4 cm^3/mol.
constexpr double mgoCell = 74.698;
const double mgoMolar = mgoCell * constants::avogadroConstant * 1e-24 / 4.0;

INSTANTIATE_TEST_SUITE_P(
    Periclase, DebyeThermalPressure,
    ::testing::Values(
        DebyeCase{"BM3PerCell", debyeModel(EosType::BirchMurnaghan, cellUnits(4.0, 2.0), mgoCell)},
        DebyeCase{"VinetPerMole", debyeModel(EosType::Vinet, molarUnits(2.0), mgoMolar)},
        DebyeCase{"VinetPerCell", debyeModel(EosType::Vinet, cellUnits(4.0, 2.0), mgoCell)},
        DebyeCase{"BM3PerMole", debyeModel(EosType::BirchMurnaghan, molarUnits(2.0), mgoMolar)}),
    test::caseName<DebyeCase>);

// The thermal pressure of a Debye solid computed apart from the engine from gamma(V) and
// ln(theta(V) / theta0), the Debye energy by quadrature as above, in A^3 per cell.
template <typename Gamma, typename LnTheta>
double independentDebyeThermalPressure(const ThermalEosModel& model, double V, double T,
                                       Gamma gammaAt, LnTheta lnThetaAt) {
    const double theta = model.thermal.theta0 * std::exp(lnThetaAt(V));
    const auto energy = [&](double t) {
        const double integral = boost::math::quadrature::gauss_kronrod<double, 61>::integrate(
            [](double x) { return x * x * x / std::expm1(x); }, 0.0, theta / t, 15, 1e-15);
        const double perKelvin =
            model.units.atomsPerFormulaUnit * model.units.Z * 1.380649e-23 * 1e21;
        return 9.0 * perKelvin * t * std::pow(t / theta, 3) * integral;
    };
    return gammaAt(V) / V * (energy(T) - energy(model.isotherm.parameters.Tref));
}

// ln(theta / theta0) not from a closed form but from the definition gamma = -dln(theta)/dln(V),
// integrated by quadrature from V0: the closed forms and the engine's derivatives are thus
// checked against gamma alone.
template <typename Gamma> auto lnThetaByQuadrature(double V0, Gamma gammaAt) {
    return [V0, gammaAt](double V) {
        return -boost::math::quadrature::gauss_kronrod<double, 61>::integrate(
            [&](double lnv) { return gammaAt(std::exp(lnv)); }, std::log(V0), std::log(V), 5,
            1e-14);
    };
}

double independentTangeThermalPressure(const ThermalEosModel& model, double V, double T) {
    const ThermalModel& th = model.thermal;
    const double V0 = model.isotherm.parameters.V0;
    const auto gammaAt = [&](double v) {
        return th.gamma0 * (1.0 + th.aTange * (std::pow(v / V0, th.bTange) - 1.0));
    };
    return independentDebyeThermalPressure(model, V, T, gammaAt, lnThetaByQuadrature(V0, gammaAt));
}

// gamma falling as a positive or a negative power of V/V0, and rising with compression (a < 0).
TEST(TangeThermalPressure, AgreesWithTheDefinitionOfGamma) {
    struct Shape {
        double a;
        double b;
    };
    for (const Shape shape :
         {Shape{0.3, 3.5}, Shape{0.1, 8.0}, Shape{-0.2, 1.5}, Shape{0.5, -2.0}}) {
        ThermalEosModel model =
            withThermal(isothermOf(EosType::Vinet, 3), ThermalKind::TangeMieGrueneisenDebye);
        model.thermal.aTange = shape.a;
        model.thermal.bTange = shape.b;
        ASSERT_FALSE(thermalModelProblem(model).has_value());
        const double V0 = model.isotherm.parameters.V0;
        for (const double ratio : {0.65, 0.9, 1.03}) {
            for (const double T : {500.0, 2500.0}) {
                SCOPED_TRACE(testing::Message() << "a " << shape.a << " b " << shape.b << " V/V0 "
                                                << ratio << " T " << T);
                const double V = ratio * V0;
                const double expected = independentTangeThermalPressure(model, V, T);
                EXPECT_NEAR(thermalPressureAt(model, V, T), expected, 1e-9 * std::abs(expected));
            }
        }
    }
}

// With a = 1 and b = q, gamma = gamma0 (V/V0)^q and theta is the
// Mie-Grueneisen-Debye closed form: the two kinds are one model, to rounding.
TEST(TangeThermalPressure, IsMieGrueneisenDebyeWhenGammaIsAPower) {
    ThermalEosModel mgd =
        withThermal(isothermOf(EosType::BirchMurnaghan, 3), ThermalKind::MieGrueneisenDebye);
    ThermalEosModel tange = mgd;
    tange.thermal.kind = ThermalKind::TangeMieGrueneisenDebye;
    tange.thermal.aTange = 1.0;
    tange.thermal.bTange = mgd.thermal.q0;
    const double V0 = mgd.isotherm.parameters.V0;
    for (const double ratio : {0.7, 0.9, 1.02}) {
        for (const double T : {600.0, 2500.0}) {
            SCOPED_TRACE(testing::Message() << "V/V0 " << ratio << " T " << T);
            const ThermalState a = thermalStateAtVolume(mgd, ratio * V0, T);
            const ThermalState b = thermalStateAtVolume(tange, ratio * V0, T);
            EXPECT_NEAR(b.P, a.P, 1e-12 * std::abs(a.P));
            EXPECT_NEAR(b.KT, a.KT, 1e-12 * a.KT);
            EXPECT_NEAR(b.KpT, a.KpT, 1e-11 * std::abs(a.KpT));
            EXPECT_NEAR(b.alpha, a.alpha, 1e-12 * std::abs(a.alpha));
            EXPECT_NEAR(b.gamma, a.gamma, 1e-14);
        }
    }
}

// Speziale's q(V) = q0 (V/V0)^q1, theta from gamma by quadrature, over q's signs and sizes:
// the exponential integral's series near q0 / q1 = 0 and Boost's Ei beyond it.
TEST(SpezialeThermalPressure, AgreesWithTheDefinitionOfGamma) {
    struct Shape {
        double q0;
        double q1;
    };
    for (const Shape shape : {Shape{1.65, 11.8}, Shape{1.0, 0.5}, Shape{-0.5, 2.0},
                              Shape{1e-12, 3.0}, Shape{8.0, 1.0}, Shape{2.0, -1.5}}) {
        ThermalEosModel model =
            withThermal(isothermOf(EosType::Vinet, 3), ThermalKind::SpezialeMieGrueneisenDebye);
        model.thermal.q0 = shape.q0;
        model.thermal.q1 = shape.q1;
        ASSERT_FALSE(thermalModelProblem(model).has_value());
        const ThermalModel& th = model.thermal;
        const double V0 = model.isotherm.parameters.V0;
        const auto gammaAt = [&](double v) {
            return th.gamma0 * std::exp(th.q0 / th.q1 * (std::pow(v / V0, th.q1) - 1.0));
        };
        for (const double ratio : {0.65, 0.85, 0.99, 1.04}) {
            for (const double T : {500.0, 2500.0}) {
                SCOPED_TRACE(testing::Message() << "q0 " << shape.q0 << " q1 " << shape.q1
                                                << " V/V0 " << ratio << " T " << T);
                const double V = ratio * V0;
                const double expected = independentDebyeThermalPressure(
                    model, V, T, gammaAt, lnThetaByQuadrature(V0, gammaAt));
                EXPECT_NEAR(thermalPressureAt(model, V, T), expected, 1e-9 * std::abs(expected));
            }
        }
    }
}

// The power law of theta as printed, theta = theta0 (V/V0)^-gamma, and its difference from the
// integrated law: none at V0, growing with compression, the order of q u^2 gamma.
TEST(PowerLawThermalPressure, IsThePrintedLaw) {
    ThermalEosModel model =
        withThermal(isothermOf(EosType::Vinet, 3), ThermalKind::PowerLawMieGrueneisenDebye);
    const ThermalModel& th = model.thermal;
    const double V0 = model.isotherm.parameters.V0;
    const auto gammaAt = [&](double v) { return th.gamma0 * std::pow(v / V0, th.q0); };
    const auto lnTheta = [&](double v) { return -gammaAt(v) * std::log(v / V0); };
    ThermalEosModel integrated = model;
    integrated.thermal.kind = ThermalKind::MieGrueneisenDebye;
    for (const double ratio : {0.65, 0.85, 1.0, 1.04}) {
        for (const double T : {500.0, 2500.0}) {
            SCOPED_TRACE(testing::Message() << "V/V0 " << ratio << " T " << T);
            const double V = ratio * V0;
            const double expected = independentDebyeThermalPressure(model, V, T, gammaAt, lnTheta);
            EXPECT_NEAR(thermalPressureAt(model, V, T), expected, 1e-9 * std::abs(expected));
            if (ratio == 1.0) {
                EXPECT_EQ(thermalPressureAt(model, V, T), thermalPressureAt(integrated, V, T));
            } else {
                EXPECT_NE(thermalPressureAt(model, V, T), thermalPressureAt(integrated, V, T));
            }
        }
    }
}

// Platinum's electronic pressure at and between the printed temperatures, as the difference
// from Tref, the same at every volume; beyond 5000 K the last step goes on.
TEST(ElectronicPressure, InterpolatesThePrintedTableLinearly) {
    ThermalEosModel without =
        withThermal(isothermOf(EosType::Vinet, 3), ThermalKind::PowerLawMieGrueneisenDebye);
    ThermalEosModel model = without;
    model.thermal.electronic = ElectronicPressure::PlatinumTsuchiya2002;
    struct Value {
        double T;
        double Pel; // Pel(T) - Pel(300 K), from the printed values: 0.04 GPa at 300 K
    };
    for (const Value v : {Value{300.0, 0.0}, Value{1000.0, 0.25 - 0.04}, Value{2100.0, 0.95 - 0.04},
                          Value{2150.0, 0.98 - 0.04}, Value{350.0, 0.05 - 0.04},
                          Value{5000.0, 3.82 - 0.04}, Value{5100.0, 3.94 - 0.04}}) {
        for (const double ratio : {0.8, 1.0}) {
            const double V = ratio * model.isotherm.parameters.V0;
            EXPECT_NEAR(thermalPressureAt(model, V, v.T) - thermalPressureAt(without, V, v.T),
                        v.Pel, 1e-14)
                << v.T;
        }
    }
    // Between 2000 and 2100 K the printed run rises by 0.10 GPa: the slope of alpha K_T.
    const double V = 0.9 * model.isotherm.parameters.V0;
    const double extra =
        thermalStateAtVolume(model, V, 2050.0).alpha * thermalStateAtVolume(model, V, 2050.0).KT -
        thermalStateAtVolume(without, V, 2050.0).alpha *
            thermalStateAtVolume(without, V, 2050.0).KT;
    EXPECT_NEAR(extra, 0.10 / 100.0, 1e-12);
    EXPECT_EQ(electronicPressureFromName("PT-Tsuchiya2002"),
              ElectronicPressure::PlatinumTsuchiya2002);
    EXPECT_FALSE(electronicPressureFromName("au-tsuchiya2002"));
    model.thermal.kind = ThermalKind::FeiExpansion;
    model.thermal.a0 = 3e-5;
    ASSERT_TRUE(thermalModelProblem(model));
    EXPECT_EQ(thermalModelProblem(model)->parameter, "electronic");
}

TEST(DebyeFunction, MatchesQuadratureAndLimits) {
    // Either side of where the series gives way to the exponential tail too.
    for (const double x : {1e-6, 0.1, 1.0, 2.5, 2.999, 3.0, 3.001, 4.0, 10.0, 40.0, 100.0}) {
        const double integral = boost::math::quadrature::gauss_kronrod<double, 61>::integrate(
            [](double t) { return t * t * t / std::expm1(t); }, 0.0, x, 15, 1e-15);
        const double expected = 3.0 / (x * x * x) * integral;
        EXPECT_NEAR(debyeFunction3(x), expected, 2e-15 * expected) << x;
    }
    // Far beyond where e^-x matters, pi^4 / (5 x^3); no number below 0.
    EXPECT_DOUBLE_EQ(debyeFunction3(1000.0), 19.481818206800487 / 1e9);
    EXPECT_EQ(debyeFunction3(0.0), 1.0);
    EXPECT_TRUE(std::isnan(debyeFunction3(-1.0)));
    EXPECT_TRUE(std::isnan(debyeFunction3(std::numeric_limits<double>::quiet_NaN())));
}

// The same solid in A^3 per cell and in cm^3/mol has the same pressure, and far above the
// Debye temperature (dP/dT)_V reaches the classical 3 n Z k_B gamma / V.
TEST(MieGrueneisenDebye, UnitsAndTheClassicalLimit) {
    const ThermalEosModel cell = debyeModel(EosType::BirchMurnaghan, cellUnits(4.0, 2.0), mgoCell);
    const ThermalEosModel mole = debyeModel(EosType::BirchMurnaghan, molarUnits(2.0), mgoMolar);
    // The same cell in cubic bohr (0.529177210903 A, CODATA 2018).
    const double bohr3 = std::pow(0.529177210903, 3);
    ModelUnits bohrUnits = cellUnits(4.0, 2.0);
    bohrUnits.volume = VolumeUnit::CubicBohr;
    const ThermalEosModel bohr = debyeModel(EosType::BirchMurnaghan, bohrUnits, mgoCell / bohr3);
    for (const double ratio : {0.75, 0.9, 1.03}) {
        for (const double T : {500.0, 1500.0, 2500.0}) {
            const double Pcell = pressureAtVolumeAndTemperature(cell, ratio * mgoCell, T);
            const double Pmole = pressureAtVolumeAndTemperature(mole, ratio * mgoMolar, T);
            const double Pbohr = pressureAtVolumeAndTemperature(bohr, ratio * mgoCell / bohr3, T);
            EXPECT_NEAR(Pcell, Pmole, 1e-13 * 160.2) << ratio << " " << T;
            EXPECT_NEAR(Pcell, Pbohr, 1e-13 * 160.2) << ratio << " " << T;
        }
    }
    const double V = 0.9 * mgoCell;
    const ThermalState hot = thermalStateAtVolume(cell, V, 1e5);
    const double classical = 3.0 * 8.0 * 1.380649e-23 * 1e21 * hot.gamma / V;
    EXPECT_NEAR(hot.alpha * hot.KT, classical, 1e-5 * classical);
    // At V0 and Tref: no pressure, K0, and alpha = gamma0 Cv / (K0 V0) with the Debye Cv.
    const ThermalState ambient = thermalStateAtVolume(cell, mgoCell, Tref);
    EXPECT_EQ(ambient.P, 0.0);
    EXPECT_EQ(ambient.KT, exactBulkModulusAtVolume(cell.isotherm, mgoCell));
    const double t = 773.0 / Tref;
    const double Cv = 3.0 * 8.0 * 1.380649e-2 * (4.0 * debyeFunction3(t) - 3.0 * t / std::expm1(t));
    EXPECT_NEAR(ambient.alpha, 1.524 * Cv / (ambient.KT * mgoCell), 1e-15 * ambient.alpha);
}

// Holland and Powell's alpha0 is the expansivity at V0 and Tref, and at high temperature their
// thermal pressure grows as alpha0 K0 (T - Tref) to within the Einstein correction.
TEST(HollandPowellEinstein, Alpha0IsTheExpansivityAtTheReference) {
    const ThermalEosModel model =
        withThermal(isothermOf(EosType::BirchMurnaghan, 3), ThermalKind::HollandPowellEinstein);
    const ThermalState ambient = thermalStateAtVolume(model, 10.0, Tref);
    EXPECT_EQ(ambient.Pth, 0.0);
    // The engine's single-precision exponents put K(V0) a few 1e-8 from K0.
    EXPECT_NEAR(ambient.alpha * ambient.KT, 3.2e-5 * 100.0, 1e-15);
    const double slope =
        thermalPressureAt(model, 10.0, 20000.0) - thermalPressureAt(model, 10.0, 19000.0);
    EXPECT_NEAR(slope / 1000.0, 3.2e-5 * 100.0 / einsteinHeat(510.0 / Tref), 1e-3 * slope / 1000.0);
}

// The expansion rules' V0(T) against the integral of their alpha by quadrature, and at zero
// pressure the state is V0(T) with that alpha.
TEST(ThermalExpansion, ZeroPressureVolumeIsTheIntegralOfAlpha) {
    const EosModel isotherm = isothermOf(EosType::BirchMurnaghan, 3);
    const ThermalEosModel fei = withThermal(isotherm, ThermalKind::FeiExpansion);
    const ThermalEosModel hp = withThermal(isotherm, ThermalKind::HollandPowell1998Expansion);
    const ThermalEosModel calc = withThermal(isotherm, ThermalKind::CalculatorExpansion);
    struct Rule {
        const ThermalEosModel& model;
        std::function<double(double)> alpha;
    };
    const Rule rules[] = {
        {fei, [](double T) { return 2.5e-5 + 1.1e-8 * T - 0.45 / (T * T); }},
        {hp, [](double T) { return 4.1e-5 * (1.0 - 10.0 / std::sqrt(T)); }},
        {calc, [](double T) { return 3.0e-5 + 1.2e-8 * T; }},
    };
    for (const Rule& rule : rules) {
        for (const double T : {100.0, 300.0, 700.0, 1500.0, 3000.0}) {
            SCOPED_TRACE(testing::Message() << kindName(rule.model.thermal.kind) << " T " << T);
            const double integral = boost::math::quadrature::gauss_kronrod<double, 61>::integrate(
                rule.alpha, Tref, T, 15, 1e-15);
            const double V0T = 10.0 * std::exp(integral);
            EXPECT_NEAR(thermalZeroPressureVolume(rule.model, T), V0T, 1e-14 * V0T);
            EXPECT_NEAR(zeroPressureExpansivity(rule.model, T), rule.alpha(T),
                        1e-15 * std::abs(rule.alpha(T)));
            EXPECT_EQ(thermalZeroPressureBulkModulus(rule.model, T),
                      (T - Tref) * rule.model.isotherm.parameters.dKdT + 100.0);
            const ThermalState s = thermalStateAtPressure(rule.model, 0.0, T);
            EXPECT_EQ(s.V, thermalZeroPressureVolume(rule.model, T));
            EXPECT_NEAR(s.alpha, rule.alpha(T), 1e-18);
        }
    }
}

// The calculator's rule is the calculator's own numbers, bit for bit.
TEST(ThermalExpansion, CalculatorRuleIsBitExact) {
    for (const EosForm& form : eosCatalogue) {
        const OfferedOrders offered = offeredOrders(form.type);
        for (const EosOrder order : offered.view()) {
            const ThermalEosModel model =
                withThermal(isothermOf(form.type, order), ThermalKind::CalculatorExpansion);
            for (const double T : {120.0, 300.0, 1234.5, 2500.0}) {
                EXPECT_EQ(thermalZeroPressureVolume(model, T),
                          zeroPressureVolumeAt(model.isotherm, T));
                EXPECT_EQ(thermalZeroPressureBulkModulus(model, T),
                          zeroPressureBulkModulusAt(model.isotherm, T));
                const EosModel atT = isothermAtTemperature(model, T);
                const EosModel expected = isothermalModelAt(model.isotherm, T);
                EXPECT_EQ(atT.parameters.V0, expected.parameters.V0);
                EXPECT_EQ(atT.parameters.K0, expected.parameters.K0);
                EXPECT_EQ(atT.parameters.Kpp0, expected.parameters.Kpp0);
                for (const double V : {6.5, 9.0, 10.3}) {
                    EXPECT_EQ(pressureAtVolumeAndTemperature(model, V, T),
                              pressureAtVolume(model.isotherm, V, T));
                }
                for (const double P : {-3.0, 0.5, 40.0}) {
                    const VolumeSolution a = solveThermalVolume(model, P, T);
                    const VolumeSolution b = solveVolumePrecisely(model.isotherm, P, T);
                    EXPECT_EQ(a.volume, b.volume);
                    EXPECT_EQ(a.reason, b.reason);
                }
            }
        }
    }
}

// V(P, T) of a thermal-pressure model is within a few ulps of a root of the computed P(V, T).
struct SolveCase {
    std::string name;
    ThermalEosModel model;
    double P;
    double T;
};

class ThermalVolumeSolve : public ::testing::TestWithParam<SolveCase> {};

TEST_P(ThermalVolumeSolve, IsWithinFourUlpsOfTheRoot) {
    const SolveCase& c = GetParam();
    const VolumeSolution s = solveThermalVolume(c.model, c.P, c.T);
    ASSERT_EQ(s.reason, NoVolumeReason::None);
    double below = s.volume;
    double above = s.volume;
    for (int i = 0; i < 4; ++i) {
        below = std::nextafter(below, 0.0);
        above = std::nextafter(above, 1e300);
    }
    const double fBelow = pressureAtVolumeAndTemperature(c.model, below, c.T) - c.P;
    const double fAbove = pressureAtVolumeAndTemperature(c.model, above, c.T) - c.P;
    EXPECT_TRUE((fBelow >= 0.0) != (fAbove >= 0.0) ||
                pressureAtVolumeAndTemperature(c.model, s.volume, c.T) == c.P)
        << fBelow << " " << fAbove;
    EXPECT_GT(thermalStateAtVolume(c.model, s.volume, c.T).KT, 0.0);
}

ThermalEosModel mgoPerCell(EosType type, EosOrder order, double Kp0 = 3.99) {
    ThermalEosModel model = debyeModel(type, cellUnits(4.0, 2.0), mgoCell);
    model.isotherm.eosOrder = order;
    model.isotherm.parameters.Kp0 = Kp0;
    applyImpliedParameters(model.isotherm);
    return model;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ThermalVolumeSolve,
    ::testing::Values(
        SolveCase{"BM3At30GPa2000K", mgoPerCell(EosType::BirchMurnaghan, 3), 30.0, 2000.0},
        SolveCase{"BM3AtZero3000K", mgoPerCell(EosType::BirchMurnaghan, 3), 0.0, 3000.0},
        SolveCase{"BM3At300GPa300K", mgoPerCell(EosType::BirchMurnaghan, 3), 300.0, 300.0},
        SolveCase{"BM3At1e4GPa2500K", mgoPerCell(EosType::BirchMurnaghan, 3), 1e4, 2500.0},
        SolveCase{"BM3InTension", mgoPerCell(EosType::BirchMurnaghan, 3), -5.0, 1000.0},
        SolveCase{"Vinet3At100GPa2500K", mgoPerCell(EosType::Vinet, 3), 100.0, 2500.0},
        SolveCase{"NS4At50GPa1000K", mgoPerCell(EosType::NaturalStrain, 4), 50.0, 1000.0},
        SolveCase{"MurnaghanAt20GPa1500K", mgoPerCell(EosType::Murnaghan, 3), 20.0, 1500.0},
        // A soft form, whose pressure has a peak in compression.
        SolveCase{"SoftBM3At20GPa1000K", mgoPerCell(EosType::BirchMurnaghan, 3, 2.0), 20.0, 1000.0},
        SolveCase{"EinsteinAt10GPa1200K",
                  withThermal(isothermOf(EosType::Vinet, 3), ThermalKind::HollandPowellEinstein),
                  10.0, 1200.0},
        SolveCase{
            "LinearAt10GPa1200K",
            withThermal(isothermOf(EosType::BirchMurnaghan, 4), ThermalKind::LinearThermalPressure),
            10.0, 1200.0}),
    test::caseName<SolveCase>);

TEST(ThermalVolumeSolve, NoVolumeBeyondTheFormsReach) {
    const ThermalEosModel model = mgoPerCell(EosType::BirchMurnaghan, 3);
    const VolumeSolution tension = solveThermalVolume(model, -200.0, 1000.0);
    EXPECT_TRUE(std::isnan(tension.volume));
    EXPECT_EQ(tension.reason, NoVolumeReason::TensionBeyondReach);
    const VolumeSolution soft =
        solveThermalVolume(mgoPerCell(EosType::BirchMurnaghan, 3, 2.0), 1e4, 1000.0);
    EXPECT_TRUE(std::isnan(soft.volume));
    EXPECT_EQ(soft.reason, NoVolumeReason::AboveHighestPressure);
    const ThermalState state = thermalStateAtPressure(model, -200.0, 1000.0);
    EXPECT_TRUE(std::isnan(state.V));
    EXPECT_TRUE(std::isnan(state.KT));
    EXPECT_EQ(state.reason, NoVolumeReason::TensionBeyondReach);
    EXPECT_EQ(solveThermalVolume(model, std::numeric_limits<double>::quiet_NaN(), 1000.0).reason,
              NoVolumeReason::NotANumber);
}

// The first extreme of P(V, T) met on the way from V0, by a fine march in ln V: the peak of a
// soft form (sign +1) or the lowest tension (sign -1).
double firstExtremePressure(const ThermalEosModel& model, double T, double sign) {
    const double V0 = model.isotherm.parameters.V0;
    double best = sign * pressureAtVolumeAndTemperature(model, V0, T);
    for (int i = 1; i <= 200000; ++i) {
        const double P =
            sign * pressureAtVolumeAndTemperature(model, V0 * std::exp(-sign * i * 1e-5), T);
        if (P < best) {
            break;
        }
        best = P;
    }
    return sign * best;
}

// Just inside the extreme the volume is found (where Newton's method meets a vanishing K_T, the
// march brackets the root), just beyond it there is none, with the reason.
TEST(ThermalVolumeSolve, SolvesUpToTheExtremeAndNoFurther) {
    struct Limit {
        ThermalEosModel model;
        double sign;
        NoVolumeReason beyond;
    };
    const Limit limits[] = {
        {mgoPerCell(EosType::BirchMurnaghan, 3, 2.0), 1.0, NoVolumeReason::AboveHighestPressure},
        {mgoPerCell(EosType::BirchMurnaghan, 3), -1.0, NoVolumeReason::TensionBeyondReach},
        {mgoPerCell(EosType::Vinet, 3), -1.0, NoVolumeReason::TensionBeyondReach},
    };
    for (const Limit& limit : limits) {
        const double T = 1000.0;
        const double extreme = firstExtremePressure(limit.model, T, limit.sign);
        SCOPED_TRACE(extreme);
        const double inside = extreme - limit.sign * 1e-7 * std::abs(extreme);
        const VolumeSolution solved = solveThermalVolume(limit.model, inside, T);
        EXPECT_EQ(solved.reason, NoVolumeReason::None);
        EXPECT_NEAR(pressureAtVolumeAndTemperature(limit.model, solved.volume, T), inside,
                    1e-9 * std::abs(inside));
        const VolumeSolution beyond =
            solveThermalVolume(limit.model, extreme + limit.sign * 1e-7 * std::abs(extreme), T);
        EXPECT_TRUE(std::isnan(beyond.volume));
        EXPECT_EQ(beyond.reason, limit.beyond);
    }
}

struct ProblemCase {
    std::string name;
    ThermalEosModel model;
    std::string parameter; // empty: no problem
};

class ThermalValidation : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(ThermalValidation, NamesTheParameter) {
    const ProblemCase& c = GetParam();
    const auto found = thermalModelProblem(c.model);
    if (c.parameter.empty()) {
        EXPECT_FALSE(found.has_value()) << found->message;
        return;
    }
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->parameter, c.parameter);
    EXPECT_FALSE(found->message.empty());
}

ThermalEosModel changed(ThermalKind kind, const std::function<void(ThermalEosModel&)>& change) {
    ThermalEosModel model = withThermal(isothermOf(EosType::BirchMurnaghan, 3), kind);
    change(model);
    return model;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ThermalValidation,
    ::testing::Values(
        ProblemCase{"MgdGood", changed(ThermalKind::MieGrueneisenDebye, [](auto&) {}), ""},
        ProblemCase{"MgdPerCellGood",
                    changed(ThermalKind::MieGrueneisenDebye,
                            [](auto& m) { m.units = cellUnits(4.0, 2.0); }),
                    ""},
        ProblemCase{
            "MgdThetaZero",
            changed(ThermalKind::MieGrueneisenDebye, [](auto& m) { m.thermal.theta0 = 0.0; }),
            "theta0"},
        ProblemCase{"MgdThetaNaN",
                    changed(ThermalKind::MieGrueneisenDebye,
                            [](auto& m) { m.thermal.theta0 = std::nan(""); }),
                    "theta0"},
        ProblemCase{"MgdQZero",
                    changed(ThermalKind::MieGrueneisenDebye, [](auto& m) { m.thermal.q0 = 0.0; }),
                    "q0"},
        ProblemCase{"MgdNoUnits",
                    changed(ThermalKind::MieGrueneisenDebye, [](auto& m) { m.units = {}; }),
                    "volume_unit"},
        ProblemCase{"MgdNoPressureUnit",
                    changed(ThermalKind::MieGrueneisenDebye,
                            [](auto& m) { m.units.pressure = PressureUnit::Unstated; }),
                    "volume_unit"},
        ProblemCase{"MgdNoAtoms",
                    changed(ThermalKind::MieGrueneisenDebye,
                            [](auto& m) { m.units.atomsPerFormulaUnit = -2.0; }),
                    "natoms"},
        ProblemCase{"MgdCellWithoutZ",
                    changed(ThermalKind::MieGrueneisenDebye,
                            [](auto& m) { m.units = cellUnits(0.0, 2.0); }),
                    "z"},
        ProblemCase{"TangeGood", changed(ThermalKind::TangeMieGrueneisenDebye, [](auto&) {}), ""},
        ProblemCase{
            "TangeBZero",
            changed(ThermalKind::TangeMieGrueneisenDebye, [](auto& m) { m.thermal.bTange = 0.0; }),
            "bTange"},
        ProblemCase{"TangeANaN",
                    changed(ThermalKind::TangeMieGrueneisenDebye,
                            [](auto& m) { m.thermal.aTange = std::nan(""); }),
                    "aTange"},
        ProblemCase{
            "TangeThetaZero",
            changed(ThermalKind::TangeMieGrueneisenDebye, [](auto& m) { m.thermal.theta0 = 0.0; }),
            "theta0"},
        ProblemCase{"TangeNoUnits",
                    changed(ThermalKind::TangeMieGrueneisenDebye, [](auto& m) { m.units = {}; }),
                    "volume_unit"},
        // q0 is not Tange's: a zero there is no problem.
        ProblemCase{
            "TangeIgnoresQ0",
            changed(ThermalKind::TangeMieGrueneisenDebye, [](auto& m) { m.thermal.q0 = 0.0; }), ""},
        ProblemCase{
            "TrefZero",
            changed(ThermalKind::FeiExpansion, [](auto& m) { m.isotherm.parameters.Tref = 0.0; }),
            "tref"},
        ProblemCase{"ExpansionTwice",
                    changed(ThermalKind::HollandPowell1998Expansion,
                            [](auto& m) { m.isotherm.parameters.alpha0 = 3.0; }),
                    "alpha0"},
        ProblemCase{"PressureWithDKdT",
                    changed(ThermalKind::LinearThermalPressure,
                            [](auto& m) { m.isotherm.parameters.dKdT = -0.01; }),
                    "dKdT"},
        ProblemCase{
            "EinsteinThetaNegative",
            changed(ThermalKind::HollandPowellEinstein, [](auto& m) { m.thermal.thetaE = -5.0; }),
            "thetaE"},
        ProblemCase{
            "FeiNaN",
            changed(ThermalKind::FeiExpansion, [](auto& m) { m.thermal.a2 = std::nan(""); }), "a0"},
        ProblemCase{
            "UnknownKind",
            changed(ThermalKind::FeiExpansion, [](auto& m) { m.thermal.kind = ThermalKind{99}; }),
            "thermal"},
        // The calculator's rule is the calculator's to check, Tref included.
        ProblemCase{"CalculatorAnyTref",
                    changed(ThermalKind::CalculatorExpansion,
                            [](auto& m) { m.isotherm.parameters.Tref = 0.0; }),
                    ""}),
    test::caseName<ProblemCase>);

TEST(ThermalValidation, TemperatureAboveZeroKelvin) {
    for (const double T : {0.0, -10.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        const auto found = temperatureProblem(T);
        ASSERT_TRUE(found.has_value()) << T;
        EXPECT_EQ(found->parameter, "temperature");
    }
    EXPECT_FALSE(temperatureProblem(1e-3).has_value());
    EXPECT_FALSE(temperatureProblem(3000.0).has_value());
}

} // namespace
} // namespace isoberg

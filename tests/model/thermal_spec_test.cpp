#include "model/model_spec.h"
#include "model/parameters.h"
#include "support/print_case.h"

#include "engine/thermal_state.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace isoberg {
namespace {

using test::PrintTo;

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Periclase with the Mie-Grueneisen-Debye thermal pressure, a cell of Z = 4 MgO in A^3.
ModelSpec mgdSpec() {
    ModelSpec spec;
    spec.eosType = EosType::BirchMurnaghan;
    spec.eosOrder = 3;
    spec[Parameter::V0] = 74.698;
    spec[Parameter::K0] = 160.2;
    spec[Parameter::Kp0] = 3.99;
    spec[Parameter::Tref] = 300.0;
    spec.thermalKind = ThermalKind::MieGrueneisenDebye;
    spec[Parameter::theta0] = 773.0;
    spec[Parameter::gamma0] = 1.524;
    spec[Parameter::q0] = 1.65;
    spec.units = {VolumeUnit::CubicAngstrom, PressureUnit::GPa, 4.0, 2.0};
    return spec;
}

// Every kind and the rows it reads beyond the isotherm's V0 to K''0 and Tref.
struct KindRowsCase {
    const char* name;
    ThermalKind kind;
    std::vector<Parameter> reads;
    std::vector<Parameter> needs;
};

class ThermalKindRows : public testing::TestWithParam<KindRowsCase> {};

TEST_P(ThermalKindRows, NameTheParametersTheKindReads) {
    const KindRowsCase& c = GetParam();
    EXPECT_EQ(thermalKindFromName(c.name), c.kind);
    std::string upper(c.name);
    for (char& ch : upper) {
        ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
    }
    EXPECT_EQ(thermalKindFromName(upper), c.kind);
    EXPECT_EQ(thermalKindInfo(c.kind).name, c.name);
    const std::set<Parameter> reads(c.reads.begin(), c.reads.end());
    const std::set<Parameter> needs(c.needs.begin(), c.needs.end());
    for (const ParameterInfo& row : parameterTable) {
        SCOPED_TRACE(std::string(row.key));
        const bool core = indexOf(row.parameter) <= indexOf(Parameter::Tref);
        EXPECT_EQ(thermalKindReads(c.kind, row.parameter), core || reads.contains(row.parameter));
        EXPECT_EQ(thermalKindRequires(c.kind, row.parameter), needs.contains(row.parameter));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Parameters, ThermalKindRows,
    testing::Values(
        KindRowsCase{"calculator",
                     ThermalKind::CalculatorExpansion,
                     {Parameter::alpha0, Parameter::alpha1, Parameter::dKdT},
                     {}},
        KindRowsCase{"fei",
                     ThermalKind::FeiExpansion,
                     {Parameter::dKdT, Parameter::a0, Parameter::a1, Parameter::a2},
                     {Parameter::a0}},
        KindRowsCase{"hp98",
                     ThermalKind::HollandPowell1998Expansion,
                     {Parameter::dKdT, Parameter::a0},
                     {Parameter::a0}},
        KindRowsCase{"mgd",
                     ThermalKind::MieGrueneisenDebye,
                     {Parameter::theta0, Parameter::gamma0, Parameter::q0},
                     {Parameter::theta0, Parameter::gamma0, Parameter::q0}},
        KindRowsCase{"hp",
                     ThermalKind::HollandPowellEinstein,
                     {Parameter::alpha0HP, Parameter::thetaE},
                     {Parameter::alpha0HP, Parameter::thetaE}},
        KindRowsCase{"linear",
                     ThermalKind::LinearThermalPressure,
                     {Parameter::alphaKT, Parameter::dKdTV},
                     {Parameter::alphaKT}},
        KindRowsCase{"tange",
                     ThermalKind::TangeMieGrueneisenDebye,
                     {Parameter::theta0, Parameter::gamma0, Parameter::aTange, Parameter::bTange},
                     {Parameter::theta0, Parameter::gamma0, Parameter::aTange, Parameter::bTange}}),
    test::caseName<KindRowsCase>);

TEST(Parameters, ThermalRowsAreNamedOnceAndSetTheirOwnField) {
    EXPECT_EQ(parameterFromName("thetaE"), Parameter::thetaE);
    EXPECT_EQ(parameterFromName("dkdtv"), Parameter::dKdTV);
    EXPECT_EQ(parameterFromName("alpha0hp"), Parameter::alpha0HP);
    EXPECT_EQ(parameterFromName("alpha0"), Parameter::alpha0);
    EXPECT_FALSE(thermalKindFromName("debye").has_value());
    EXPECT_EQ(thermalKindNameList(),
              "calculator, fei, hp98, mgd, hp, linear, tange, mgd-power or speziale");
    // The isothermal fit's parameters stay V0, K0, K'0, K''0; the thermal rows a fit may refine.
    for (const ParameterInfo& row : parameterTable) {
        SCOPED_TRACE(std::string(row.key));
        EXPECT_EQ(isothermalFitRefines(row.parameter),
                  row.parameter == Parameter::V0 || row.parameter == Parameter::K0 ||
                      row.parameter == Parameter::Kp0 || row.parameter == Parameter::Kpp0);
        EXPECT_EQ(row.refinable,
                  row.parameter != Parameter::Tref && row.parameter != Parameter::E0);
    }
    // Each row's setter reaches its own field and no other; E0 is no field of the model.
    std::vector<Parameter> fields(allParameters.begin(), allParameters.end());
    fields.insert(fields.end(), thermalParameters.begin(), thermalParameters.end());
    ThermalEosModel model;
    double value = 1.0;
    for (const Parameter parameter : fields) {
        setParameterValue(model, parameter, value);
        value += 1.0;
    }
    value = 1.0;
    for (const Parameter parameter : fields) {
        EXPECT_EQ(parameterValue(model, parameter), value) << parameterKey(parameter);
        EXPECT_EQ(isThermalParameter(parameter), !isIsothermParameter(parameter));
        value += 1.0;
    }
    EXPECT_EQ(model.isotherm.parameters.dKdT, 8.0);
    EXPECT_EQ(model.thermal.a0, 9.0);
    EXPECT_EQ(model.thermal.alpha0, 15.0);
    EXPECT_EQ(model.thermal.dKdTV, 18.0);
    EXPECT_THROW((void)parameterValue(model, Parameter::E0), std::out_of_range);
    EXPECT_FALSE(isThermalParameter(Parameter::E0) || isIsothermParameter(Parameter::E0));
    EXPECT_EQ(parameterDefault(Parameter::theta0), 0.0);
    EXPECT_EQ(parameterDefault(Parameter::Tref), defaultEosParameters.Tref);
}

TEST(ThermalModelOf, GivesTheModelTheEngineComputesWith) {
    const Result<ThermalEosModel> model = thermalModelOf(mgdSpec());
    ASSERT_TRUE(model.ok()) << model.problem().message();
    EXPECT_EQ(model->thermal.kind, ThermalKind::MieGrueneisenDebye);
    EXPECT_EQ(model->thermal.theta0, 773.0);
    EXPECT_EQ(model->thermal.q0, 1.65);
    EXPECT_EQ(model->isotherm.parameters.Tref, 300.0);
    EXPECT_EQ(model->units.Z, 4.0);
    // At Tref the thermal pressure vanishes: the isotherm's pressure.
    EXPECT_DOUBLE_EQ(pressureAtVolumeAndTemperature(*model, 70.0, 300.0),
                     pressureAtVolume(model->isotherm, 70.0, 300.0));
    EXPECT_GT(pressureAtVolumeAndTemperature(*model, 70.0, 2000.0),
              pressureAtVolume(model->isotherm, 70.0, 300.0));
}

// Every way a thermal model can be wrong, with the keyword the problem names and its words.
struct ThermalRefusalCase {
    const char* name;
    ModelSpec spec;
    const char* what;
    const char* text;
};

class ThermalRefusal : public testing::TestWithParam<ThermalRefusalCase> {};

TEST_P(ThermalRefusal, NamesTheKeyword) {
    const Result<ThermalEosModel> model = thermalModelOf(GetParam().spec);
    ASSERT_FALSE(model.ok());
    EXPECT_EQ(model.problem().what, GetParam().what);
    EXPECT_EQ(model.problem().text, GetParam().text);
}

ModelSpec with(ModelSpec spec, Parameter parameter, std::optional<double> value) {
    spec[parameter] = value;
    return spec;
}

ModelSpec withUnits(ModelSpec spec, ModelUnits units) {
    spec.units = units;
    return spec;
}

ModelSpec withKind(ModelSpec spec, std::optional<ThermalKind> kind) {
    spec.thermalKind = kind;
    return spec;
}

ModelSpec at(ModelSpec spec, double temperature) {
    spec.temperature = temperature;
    return spec;
}

ModelSpec fei() {
    ModelSpec spec = withUnits(withKind(mgdSpec(), ThermalKind::FeiExpansion), {});
    spec[Parameter::theta0].reset();
    spec[Parameter::gamma0].reset();
    spec[Parameter::q0].reset();
    spec[Parameter::a0] = 3e-5;
    spec[Parameter::dKdT] = -0.02;
    return spec;
}

INSTANTIATE_TEST_SUITE_P(
    ThermalModelOf, ThermalRefusal,
    testing::Values(
        ThermalRefusalCase{"NoKind", withKind(mgdSpec(), std::nullopt), "thermal",
                           "no thermal model is given (use calculator, fei, hp98, mgd, hp, "
                           "linear, tange, mgd-power or speziale)"},
        ThermalRefusalCase{"Theta0Missing", with(mgdSpec(), Parameter::theta0, std::nullopt),
                           "theta0",
                           "theta0 is required by the Mie-Grueneisen-Debye thermal "
                           "pressure"},
        ThermalRefusalCase{"Theta0Zero", with(mgdSpec(), Parameter::theta0, 0.0), "theta0",
                           "theta0 must be above 0, not 0"},
        ThermalRefusalCase{"Gamma0NotANumber", with(mgdSpec(), Parameter::gamma0, notANumber),
                           "gamma0", "gamma0 must be a finite number, not nan"},
        ThermalRefusalCase{"Q0Zero", with(mgdSpec(), Parameter::q0, 0.0), "q0",
                           "q0 must be a number other than 0"},
        ThermalRefusalCase{"NoUnits", withUnits(mgdSpec(), {}), "volume_unit",
                           "the Mie-Grueneisen-Debye thermal pressure needs the model's units: "
                           "volume in A^3 or bohr^3 per cell or cm^3/mol, pressure in GPa"},
        ThermalRefusalCase{
            "NoAtoms",
            withUnits(mgdSpec(), {VolumeUnit::CubicAngstrom, PressureUnit::GPa, 4.0, 0.0}),
            "natoms", "the number of atoms per formula unit must be above 0"},
        ThermalRefusalCase{
            "CellWithoutZ",
            withUnits(mgdSpec(), {VolumeUnit::CubicBohr, PressureUnit::GPa, 0.0, 2.0}), "z",
            "a volume per cell needs Z, the formula units per cell, above 0"},
        ThermalRefusalCase{
            "MolarWithZ",
            withUnits(mgdSpec(), {VolumeUnit::CubicCentimetrePerMole, PressureUnit::GPa, 4.0, 2.0}),
            "z", "a molar volume (cm3/mol) takes no Z, the formula units per cell"},
        ThermalRefusalCase{"TrefZero", with(mgdSpec(), Parameter::Tref, 0.0), "tref",
                           "the reference temperature must be above 0 K"},
        ThermalRefusalCase{"ParameterOfAnotherKind", with(mgdSpec(), Parameter::a0, 3e-5), "a0",
                           "a0 is not a parameter of the Mie-Grueneisen-Debye thermal pressure"},
        ThermalRefusalCase{"CalculatorAlphaWithMgd", with(mgdSpec(), Parameter::alpha0, 3.0),
                           "alpha0",
                           "alpha0 is not a parameter of the Mie-Grueneisen-Debye thermal "
                           "pressure"},
        ThermalRefusalCase{"DkdtWithThermalPressure", with(mgdSpec(), Parameter::dKdT, -0.02),
                           "dkdt",
                           "dK/dT is not a parameter of the Mie-Grueneisen-Debye thermal "
                           "pressure"},
        ThermalRefusalCase{"IsothermFirst", with(mgdSpec(), Parameter::K0, -1.0), "k0",
                           "K0 must be above 0, not -1"},
        ThermalRefusalCase{"TemperatureZero", at(mgdSpec(), 0.0), "temperature",
                           "the temperature must be above 0 K, not 0"},
        ThermalRefusalCase{"FeiWithoutA0", with(fei(), Parameter::a0, std::nullopt), "a0",
                           "a0 is required by Fei's thermal expansion (a0 + a1 T + a2 / T^2)"},
        // K0(T) = 100 - 0.5 (700 - 300), exactly.
        ThermalRefusalCase{
            "FeiK0GoneAtT",
            at(with(with(fei(), Parameter::K0, 100.0), Parameter::dKdT, -0.5), 700.0),
            "temperature", "K0 at T = 700 is -100, not above 0"},
        ThermalRefusalCase{
            "HpThetaEMissing",
            withKind(with(with(with(mgdSpec(), Parameter::theta0, std::nullopt), Parameter::gamma0,
                               std::nullopt),
                          Parameter::q0, std::nullopt),
                     ThermalKind::HollandPowellEinstein),
            "alpha0hp",
            "alpha0 (HP) is required by Holland and Powell's (2011) Einstein thermal "
            "pressure"}),
    test::caseName<ThermalRefusalCase>);

} // namespace
} // namespace isoberg

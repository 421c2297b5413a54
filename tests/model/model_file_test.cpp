#include "model/esd.h"
#include "model/model_file.h"

#include "engine/eos_catalogue.h"
#include "support/print_case.h"

#include <gtest/gtest.h>

#include <Eigen/Cholesky>

#include <cmath>
#include <ostream>
#include <random>
#include <vector>

namespace isoberg {
namespace {

using test::PrintTo;

// Periclase from compression data, third-order Birch-Murnaghan: values and esd's of a fit,
// with the strong K0-K'0 correlation such fits have.
EosModel periclase() {
    EosModel model;
    model.parameters = defaultEosParameters;
    model.parameters.V0 = 74.7441;
    model.parameters.K0 = 163.955;
    model.parameters.Kp0 = 3.5949;
    model.eosType = EosType::BirchMurnaghan;
    model.eosOrder = 3;
    applyImpliedParameters(model);
    return model;
}

ParameterCovariance periclaseCovariance() {
    const Eigen::Vector3d sigma(0.00862, 3.47, 0.308);
    Eigen::Matrix3d correlation;
    correlation << 1.0, -0.2, 0.15, -0.2, 1.0, -0.953, 0.15, -0.953, 1.0;
    return {{Parameter::V0, Parameter::K0, Parameter::Kp0},
            sigma.asDiagonal() * correlation * sigma.asDiagonal(),
            EsdScaling::Scaled};
}

TEST(ModelFile, ModelTextReadsBackToTheSameModel) {
    const EosModel model = periclase();
    const auto covariance = periclaseCovariance();
    const std::string text = modelJsonText({model, 350.0, std::string("precise"), covariance});
    const Result<ModelFile> file = readModelText(text);
    ASSERT_TRUE(file.ok()) << file.problem().message();
    EXPECT_EQ(file->model.eosType, model.eosType);
    EXPECT_EQ(file->model.eosOrder, model.eosOrder);
    for (const Parameter parameter :
         {Parameter::V0, Parameter::K0, Parameter::Kp0, Parameter::Kpp0, Parameter::Tref,
          Parameter::alpha0, Parameter::alpha1, Parameter::dKdT}) {
        EXPECT_EQ(parameterValue(file->model.parameters, parameter),
                  parameterValue(model.parameters, parameter))
            << parameterKey(parameter);
    }
    EXPECT_EQ(file->temperature, 350.0);
    EXPECT_EQ(file->solver, "precise");
    ASSERT_TRUE(file->covariance.has_value());
    EXPECT_EQ(file->covariance->parameters, covariance.parameters);
    EXPECT_EQ(file->covariance->matrix, covariance.matrix);
    EXPECT_EQ(file->covariance->esd, EsdScaling::Scaled);
}

// The scale that made a fit's pressures is kept through the file, and a file without one has none.
TEST(ModelFile, PressureScaleReadsBack) {
    ModelFile written{periclase(), 300.0, std::nullopt, std::nullopt};
    EXPECT_FALSE(readModelText(modelJsonText(written))->pressureScale.has_value());
    written.pressureScale = "pt-fei2007";
    const Result<ModelFile> file = readModelText(modelJsonText(written));
    ASSERT_TRUE(file.ok()) << file.problem().message();
    EXPECT_EQ(file->pressureScale, "pt-fei2007");
}

// Every form at every order it offers, with and without a covariance, written and read back:
// the same doubles, the same implied parameters, the same covariance.
TEST(ModelFile, EveryFormAndOrderReadsBackToTheSameDoubles) {
    for (const EosForm& form : eosCatalogue) {
        const OfferedOrders orders = offeredOrders(form.type);
        for (const EosOrder order : orders.view()) {
            for (const bool withCovariance : {false, true}) {
                SCOPED_TRACE(std::string(form.name) + " " + std::to_string(order) +
                             (withCovariance ? " with covariance" : ""));
                EosModel model;
                model.parameters = defaultEosParameters;
                model.parameters.V0 = 74.698 + 1.0 / 3.0;
                model.parameters.K0 = 160.2 + 1e-13;
                model.parameters.Kp0 = 3.99;
                model.parameters.Kpp0 = -0.0271;
                model.parameters.alpha0 = 3.1;
                model.parameters.dKdT = -0.0145;
                model.eosType = form.type;
                model.eosOrder = order;
                applyImpliedParameters(model);
                std::optional<ParameterCovariance> covariance;
                if (withCovariance) {
                    ParameterCovariance c;
                    for (const Parameter parameter : refinableParameters) {
                        if (!isImplied(parameter, form.type, order)) {
                            c.parameters.push_back(parameter);
                        }
                    }
                    const auto n = static_cast<Eigen::Index>(c.parameters.size());
                    c.matrix = Eigen::MatrixXd::Identity(n, n) * 0.01;
                    c.matrix(0, n - 1) = c.matrix(n - 1, 0) = 0.003;
                    c.esd = EsdScaling::Unscaled;
                    covariance = c;
                }
                for (const int indent : {-1, 2}) {
                    const Result<ModelFile> file = readModelText(
                        modelJsonText({model, 1000.0, std::nullopt, covariance}, indent));
                    ASSERT_TRUE(file.ok()) << file.problem().message();
                    EXPECT_EQ(file->model.eosType, model.eosType);
                    EXPECT_EQ(file->model.eosOrder, model.eosOrder);
                    for (const Parameter parameter : allParameters) {
                        EXPECT_EQ(parameterValue(file->model, parameter),
                                  parameterValue(model, parameter))
                            << parameterKey(parameter);
                    }
                    EXPECT_EQ(file->temperature, 1000.0);
                    ASSERT_EQ(file->covariance.has_value(), withCovariance);
                    if (withCovariance) {
                        EXPECT_EQ(file->covariance->parameters, covariance->parameters);
                        EXPECT_EQ(file->covariance->matrix, covariance->matrix);
                        EXPECT_EQ(file->covariance->esd, EsdScaling::Unscaled);
                    }
                }
            }
        }
    }
}

TEST(ModelFile, StatedUnitsReadBackAndUnstatedOnesStayOut) {
    const EosModel model = periclase();
    const std::string bare = modelJsonText({model, std::nullopt, std::nullopt, std::nullopt});
    for (const char* key : {"volume_unit", "pressure_unit", "\"z\"", "natoms"}) {
        EXPECT_EQ(bare.find(key), std::string::npos) << key;
    }
    for (const VolumeUnit volume : allVolumeUnits) {
        const ModelUnits units{volume, PressureUnit::GPa, 4.0, 2.0};
        const Result<ModelFile> file =
            readModelText(modelJsonText({model, std::nullopt, std::nullopt, std::nullopt, units}));
        ASSERT_TRUE(file.ok()) << file.problem().message();
        EXPECT_EQ(file->units.volume, volume);
        EXPECT_EQ(file->units.pressure, PressureUnit::GPa);
        EXPECT_EQ(file->units.Z, 4.0);
        EXPECT_EQ(file->units.atomsPerFormulaUnit, 2.0);
    }
}

// An energy fit's model carries E0 and the unit of energy; a pressure fit's has neither key.
TEST(ModelFile, EnergyAtV0AndItsUnitReadBackAndStayOutWhenNotGiven) {
    const EosModel model = periclase();
    const std::string bare = modelJsonText({model, std::nullopt, std::nullopt, std::nullopt});
    for (const char* key : {"\"E0\"", "energy_unit"}) {
        EXPECT_EQ(bare.find(key), std::string::npos) << key;
    }
    const Result<ModelFile> none = readModelText(bare);
    ASSERT_TRUE(none.ok()) << none.problem().message();
    EXPECT_FALSE(none->E0.has_value());
    EXPECT_FALSE(none->energyUnit.has_value());
    for (const EnergyUnit unit : allEnergyUnits) {
        ModelFile written{model, std::nullopt, std::nullopt, periclaseCovariance()};
        written.units = {VolumeUnit::CubicBohr, PressureUnit::GPa};
        written.E0 = -0.12345678901234567 * electronVoltsPer(unit);
        written.energyUnit = unit;
        const std::string text = modelJsonText(written);
        const Result<ModelFile> file = readModelText(text);
        ASSERT_TRUE(file.ok()) << file.problem().message();
        EXPECT_EQ(file->E0, written.E0) << text;
        EXPECT_EQ(file->energyUnit, unit) << text;
        EXPECT_EQ(file->units.volume, VolumeUnit::CubicBohr);
        EXPECT_EQ(file->model.parameters.K0, model.parameters.K0);
        ASSERT_TRUE(file->covariance.has_value());
        EXPECT_EQ(file->covariance->parameters, written.covariance->parameters);
    }
}

TEST(ModelFile, CarriesItsVersionAndRefusesALaterOne) {
    const std::string text = modelJsonText({periclase(), std::nullopt, std::nullopt, std::nullopt});
    EXPECT_NE(text.find("\"version\":1"), std::string::npos) << text;
    const Result<ModelFile> later =
        readModelText(R"({"version": 2, "eos": "bm", "V0": 10, "K0": 100, "Kp0": 4})");
    ASSERT_FALSE(later.ok());
    EXPECT_EQ(later.problem().message(), "\"version\": 2 is newer than this program reads (1)");
}

// A model file may be bare or under "model", names forms in any case, and leaves out what has
// a default; implied parameters are recomputed whatever the file says.
struct ModelTextCase {
    const char* name;
    const char* text;
    EosType type;
    EosOrder order;
    double Kp0;
    double Kpp0;
};

class ModelText : public testing::TestWithParam<ModelTextCase> {};

TEST_P(ModelText, IsRead) {
    const ModelTextCase& c = GetParam();
    const Result<ModelFile> file = readModelText(c.text);
    ASSERT_TRUE(file.ok()) << file.problem().message();
    EXPECT_EQ(file->model.eosType, c.type);
    EXPECT_EQ(file->model.eosOrder, c.order);
    EXPECT_EQ(file->model.parameters.Kp0, c.Kp0);
    EXPECT_EQ(file->model.parameters.Kpp0, c.Kpp0);
    EXPECT_EQ(file->model.parameters.Tref, defaultEosParameters.Tref);
    EXPECT_FALSE(file->covariance.has_value());
}

INSTANTIATE_TEST_SUITE_P(
    ModelFile, ModelText,
    testing::Values(
        ModelTextCase{"Bare", R"({"eos": "bm", "order": 4, "V0": 10, "K0": 100, "Kp0": 4.5,
                      "Kpp0": -0.05})",
                      EosType::BirchMurnaghan, 4, 4.5, -0.05},
        ModelTextCase{"UnderModelWithRows",
                      R"({"model": {"eos": "VINET", "V0": 10, "K0": 100, "Kp0": 6}, "rows": []})",
                      EosType::Vinet, 3, 6.0, -((3.0 * 3.0 + 3.0) - 0.5277777910232544) / 100.0},
        // BM2 implies K'0 = 4 and K''0 = -35/9 / K0 in single precision, over the file's values.
        ModelTextCase{"ImpliedRecomputed",
                      R"({"eos": "Birch-Murnaghan", "order": 2, "V0": 10, "K0": 50, "Kp0": 7,
                      "Kpp0": 1, "implied": ["Kp0", "Kpp0"]})",
                      EosType::BirchMurnaghan, 2, 4.0, -3.8888888359069824 / 50.0}),
    [](const auto& testParam) { return std::string(testParam.param.name); });

struct BadModelCase {
    const char* name;
    const char* text;
    const char* problem;
};

class BadModelText : public testing::TestWithParam<BadModelCase> {};

TEST_P(BadModelText, NamesTheProblem) {
    const Result<ModelFile> file = readModelText(GetParam().text);
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.problem().message(), GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(
    ModelFile, BadModelText,
    testing::Values(
        BadModelCase{"NotJson", "{\n\"eos\": bm}", "not JSON (line 2)"},
        BadModelCase{"NotAnObject", "[1, 2]", "holds no model object"},
        BadModelCase{"NumberBeyondDoubles", R"({"eos": "bm", "V0": 1e999, "K0": 100, "Kp0": 4})",
                     "holds a number out of the range of 64-bit numbers"},
        BadModelCase{"NoForm", R"({"V0": 10, "K0": 100})", "\"eos\" is missing or not a text"},
        BadModelCase{"UnknownForm", R"({"eos": "birch", "V0": 10, "K0": 100})",
                     "\"eos\": unknown EoS \"birch\" (use murnaghan, birch-murnaghan, vinet, "
                     "natural-strain or m, bm, v, ns)"},
        BadModelCase{"OrderNotOffered", R"({"eos": "v", "order": 4, "V0": 10, "K0": 100})",
                     "\"order\" is not an order of vinet"},
        BadModelCase{"NoV0", R"({"eos": "bm", "K0": 100, "Kp0": 4})", "\"V0\" is missing"},
        BadModelCase{"NoKp0", R"({"eos": "bm", "V0": 10, "K0": 100})", "\"Kp0\" is missing"},
        BadModelCase{"Kpp0MissingAtOrder4",
                     R"({"eos": "ns", "order": 4, "V0": 10, "K0": 100, "Kp0": 4})",
                     "\"Kpp0\" is missing"},
        BadModelCase{"ScaleNotAText",
                     R"({"eos": "bm", "V0": 10, "K0": 100, "Kp0": 4, "pressure_scale": 1})",
                     "\"pressure_scale\" is not a text"},
        BadModelCase{"TextForNumber", R"({"eos": "bm", "V0": "10", "K0": 100, "Kp0": 4})",
                     "\"V0\" is not a finite number"},
        BadModelCase{"K0Zero", R"({"eos": "bm", "V0": 10, "K0": 0, "Kp0": 4})",
                     "\"K0\": K0 must be above 0, not 0"},
        BadModelCase{"UnknownParameter",
                     R"({"eos": "bm", "V0": 10, "K0": 100, "Kp0": 4,
                     "covariance": {"parameters": ["V0", "B0"], "matrix": [[1, 0], [0, 1]]}})",
                     "\"covariance\": \"B0\" is not a parameter that a fit refines"},
        BadModelCase{"ImpliedParameterRefined",
                     R"({"eos": "bm", "V0": 10, "K0": 100, "Kp0": 4,
                     "covariance": {"parameters": ["Kpp0"], "matrix": [[1]]}})",
                     "\"covariance\": Kpp0 is implied by the order, so not refined"},
        BadModelCase{"MatrixWrongSize",
                     R"({"eos": "bm", "V0": 10, "K0": 100, "Kp0": 4,
                     "covariance": {"parameters": ["V0", "K0"], "matrix": [[1, 0]]}})",
                     "\"covariance\": \"matrix\" is not 2 rows of 2 finite numbers"},
        BadModelCase{"MatrixNotSymmetric",
                     R"({"eos": "bm", "V0": 10, "K0": 100, "Kp0": 4,
                     "covariance": {"parameters": ["V0", "K0"], "matrix": [[1, 0.5], [0, 1]]}})",
                     "\"covariance\": \"matrix\" is not a covariance (symmetric, variances not "
                     "below 0)"},
        BadModelCase{"NegativeVariance",
                     R"({"eos": "bm", "V0": 10, "K0": 100, "Kp0": 4,
                     "covariance": {"parameters": ["K0"], "matrix": [[-1]]}})",
                     "\"covariance\": \"matrix\" is not a covariance (symmetric, variances not "
                     "below 0)"},
        BadModelCase{"UnknownVolumeUnit",
                     R"({"eos": "bm", "V0": 10, "K0": 100, "Kp0": 4, "volume_unit": "nm3"})",
                     "\"volume_unit\" is not one of A3, bohr3 or cm3/mol"},
        BadModelCase{"PressureNotInGPa",
                     R"({"eos": "bm", "V0": 10, "K0": 100, "Kp0": 4, "pressure_unit": "kbar"})",
                     "\"pressure_unit\" is not GPa"},
        BadModelCase{"ZNotAboveZero", R"({"eos": "bm", "V0": 10, "K0": 100, "Kp0": 4, "z": 0})",
                     "\"z\" is not above 0"},
        BadModelCase{"AtomsNotANumber",
                     R"({"eos": "bm", "V0": 10, "K0": 100, "Kp0": 4, "natoms": "two"})",
                     "\"natoms\" is not a finite number"},
        BadModelCase{"E0NotANumber",
                     R"({"eos": "bm", "V0": 10, "K0": 100, "Kp0": 4, "E0": "-3.2"})",
                     "\"E0\" is not a finite number"},
        BadModelCase{"UnknownEnergyUnit",
                     R"({"eos": "bm", "V0": 10, "K0": 100, "Kp0": 4, "E0": -3.2,
                     "energy_unit": "kcal/mol"})",
                     "\"energy_unit\" is not one of eV, Ry, Ha or kJ/mol"},
        BadModelCase{"E0InCovariance",
                     R"({"eos": "bm", "V0": 10, "K0": 100, "Kp0": 4, "E0": -3.2,
                     "covariance": {"parameters": ["E0", "V0"], "matrix": [[1, 0], [0, 1]]}})",
                     "\"covariance\": E0 is not a parameter of P(V), whose covariance this is"},
        BadModelCase{"UnknownEsd",
                     R"({"eos": "bm", "V0": 10, "K0": 100, "Kp0": 4,
                     "covariance": {"parameters": ["K0"], "matrix": [[1]], "esd": "x"}})",
                     "\"covariance\": \"esd\" is not \"scaled\" or \"unscaled\""}),
    [](const auto& testParam) { return std::string(testParam.param.name); });

// A model over temperature of every thermal kind, written and read back: the same kind, the
// same doubles in every row, the same units; a covariance may name the rows its kind reads.
struct ThermalFileCase {
    const char* name;
    ThermalModel thermal;
    ModelUnits units;
};

class ThermalModelFile : public testing::TestWithParam<ThermalFileCase> {};

TEST_P(ThermalModelFile, ReadsBackToTheSameDoubles) {
    const ThermalFileCase& c = GetParam();
    EosModel model = periclase();
    model.parameters.Tref = 300.0 + 1.0 / 3.0;
    if (c.thermal.kind == ThermalKind::FeiExpansion ||
        c.thermal.kind == ThermalKind::HollandPowell1998Expansion) {
        model.parameters.dKdT = -0.0145;
    }
    ParameterCovariance covariance;
    for (const ParameterInfo& row : parameterTable) {
        if (row.refinable && !isIsothermParameter(row.parameter) &&
            thermalKindReads(c.thermal.kind, row.parameter)) {
            covariance.parameters.push_back(row.parameter);
        }
    }
    covariance.parameters.push_back(Parameter::K0);
    const auto n = static_cast<Eigen::Index>(covariance.parameters.size());
    covariance.matrix = Eigen::MatrixXd::Identity(n, n) * 1e-4;
    const ModelFile written{.model = model,
                            .temperature = 1500.0,
                            .solver = std::nullopt,
                            .covariance = covariance,
                            .units = c.units,
                            .thermal = c.thermal};
    const std::string text = modelJsonText(written, 2);
    EXPECT_NE(text.find(std::string("\"kind\": \"") + c.name + "\""), std::string::npos) << text;
    const Result<ModelFile> file = readModelText(text);
    ASSERT_TRUE(file.ok()) << file.problem().message() << "\n" << text;
    ASSERT_TRUE(file->thermal.has_value());
    EXPECT_EQ(file->thermal->kind, c.thermal.kind);
    const ThermalEosModel read = thermalEosModel(*file);
    const ThermalEosModel wrote = thermalEosModel(written);
    for (const ParameterInfo& row : parameterTable) {
        if (row.parameter == Parameter::E0) {
            continue; // no parameter of P(V, T)
        }
        if (thermalKindReads(c.thermal.kind, row.parameter)) {
            EXPECT_EQ(parameterValue(read, row.parameter), parameterValue(wrote, row.parameter))
                << row.key;
        } else {
            EXPECT_EQ(parameterValue(read, row.parameter), parameterDefault(row.parameter))
                << row.key;
        }
    }
    EXPECT_EQ(file->units.volume, c.units.volume);
    EXPECT_EQ(file->units.Z, c.units.Z);
    EXPECT_EQ(file->temperature, 1500.0);
    ASSERT_TRUE(file->covariance.has_value());
    EXPECT_EQ(file->covariance->parameters, covariance.parameters);
}

INSTANTIATE_TEST_SUITE_P(
    ModelFile, ThermalModelFile,
    testing::Values(
        ThermalFileCase{"calculator", {ThermalKind::CalculatorExpansion}, {}},
        ThermalFileCase{"fei", {ThermalKind::FeiExpansion, 2.6e-5, 1.0e-8 / 3.0, -0.3}, {}},
        ThermalFileCase{"hp98", {ThermalKind::HollandPowell1998Expansion, 4.1e-5}, {}},
        ThermalFileCase{"mgd",
                        {ThermalKind::MieGrueneisenDebye, 0.0, 0.0, 0.0, 773.0, 1.524, 1.65},
                        {VolumeUnit::CubicAngstrom, PressureUnit::GPa, 4.0, 2.0}},
        ThermalFileCase{
            "hp",
            {ThermalKind::HollandPowellEinstein, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 3.11e-5, 539.0},
            {}},
        ThermalFileCase{"linear",
                        {ThermalKind::LinearThermalPressure, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0,
                         0.00702, -0.001},
                        {}},
        ThermalFileCase{"tange",
                        {ThermalKind::TangeMieGrueneisenDebye, 0.0, 0.0, 0.0, 761.0, 1.442, 0.0,
                         0.0, 0.0, 0.0, 0.0, 0.138, 5.4},
                        {VolumeUnit::CubicAngstrom, PressureUnit::GPa, 4.0, 2.0}}),
    [](const auto& testParam) { return std::string(testParam.param.name); });

TEST(ModelFile, IsothermalModelHasNoThermalObject) {
    const std::string text = modelJsonText({periclase(), std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(text.find("thermal"), std::string::npos) << text;
    const Result<ModelFile> file = readModelText(text);
    ASSERT_TRUE(file.ok()) << file.problem().message();
    EXPECT_FALSE(file->thermal.has_value());
}

INSTANTIATE_TEST_SUITE_P(
    ThermalModelFile, BadModelText,
    testing::Values(
        BadModelCase{"NotAnObject", R"({"eos": "bm", "V0": 10, "K0": 100, "Kp0": 4,
                     "thermal": "mgd"})",
                     "\"thermal\" is not an object"},
        BadModelCase{"UnknownKind", R"({"eos": "bm", "V0": 10, "K0": 100, "Kp0": 4,
                     "thermal": {"kind": "debye"}})",
                     "\"thermal\": \"kind\" is not one of calculator, fei, hp98, mgd, hp, "
                     "linear, tange, mgd-power or speziale"},
        BadModelCase{"IsothermKeyInside", R"({"eos": "bm", "V0": 10, "K0": 100, "Kp0": 4,
                     "thermal": {"kind": "fei", "a0": 3e-5, "V0": 11}})",
                     "\"thermal\": \"V0\" is not a thermal parameter"},
        BadModelCase{"Theta0NotANumber", R"({"eos": "bm", "V0": 10, "K0": 100, "Kp0": 4,
                     "volume_unit": "A3", "pressure_unit": "GPa", "z": 4, "natoms": 2,
                     "thermal": {"kind": "mgd", "theta0": "hot", "gamma0": 1.5, "q0": 1}})",
                     "\"theta0\" is not a finite number"},
        BadModelCase{"Theta0Negative", R"({"eos": "bm", "V0": 10, "K0": 100, "Kp0": 4,
                     "volume_unit": "A3", "pressure_unit": "GPa", "z": 4, "natoms": 2,
                     "thermal": {"kind": "mgd", "theta0": -5, "gamma0": 1.5, "q0": 1}})",
                     "\"theta0\": theta0 must be above 0, not -5"},
        BadModelCase{"MgdWithoutUnits", R"({"eos": "bm", "V0": 10, "K0": 100, "Kp0": 4,
                     "thermal": {"kind": "mgd", "theta0": 700, "gamma0": 1.5, "q0": 1}})",
                     "\"volume_unit\": the Mie-Grueneisen-Debye thermal pressure needs the "
                     "model's units: volume in A^3 or bohr^3 per cell or cm^3/mol, pressure in "
                     "GPa"},
        BadModelCase{"KeyOfAnotherKind", R"({"eos": "bm", "V0": 10, "K0": 100, "Kp0": 4,
                     "thermal": {"kind": "hp", "alpha0HP": 3e-5, "thetaE": 500, "a1": 1e-8}})",
                     "\"a1\": a1 is not a parameter of Holland and Powell's (2011) Einstein "
                     "thermal pressure"},
        BadModelCase{"CalculatorTermsWithAThermalPressure",
                     R"({"eos": "bm", "V0": 10, "K0": 100, "Kp0": 4, "alpha0": 3,
                     "thermal": {"kind": "linear", "alphaKT": 0.007}})",
                     "\"alpha0\": alpha0 is not a parameter of the linear thermal pressure"},
        BadModelCase{"CovarianceOnAThermalRowWithoutTheKind",
                     R"({"eos": "bm", "V0": 10, "K0": 100, "Kp0": 4,
                     "covariance": {"parameters": ["theta0"], "matrix": [[1]]}})",
                     "\"covariance\": \"theta0\" is not a parameter that a fit refines"},
        BadModelCase{"CovarianceOnARowOfAnotherKind",
                     R"({"eos": "bm", "V0": 10, "K0": 100, "Kp0": 4,
                     "thermal": {"kind": "fei", "a0": 3e-5},
                     "covariance": {"parameters": ["theta0"], "matrix": [[1]]}})",
                     "\"covariance\": \"theta0\" is not a parameter that a fit refines"}),
    [](const auto& testParam) { return std::string(testParam.param.name); });

// Murnaghan's form and the second- and third-order finite-strain forms are linear in K0 at a
// given volume, once K'0 is held: with a covariance on K0 alone, sigma P = |P/K0| sigma K0, and
// likewise for F and K, while V/V0, f and K' do not depend on K0. (At fourth order the K0 K''0
// term is not linear in K0.)
struct LinearCase {
    const char* name;
    EosType type;
    EosOrder order;
};

class LinearInK0 : public testing::TestWithParam<LinearCase> {};

TEST_P(LinearInK0, GivesSigmaPOfPOverK0) {
    EosModel model;
    model.parameters = defaultEosParameters;
    model.parameters.V0 = 11.24;
    model.parameters.K0 = 161.0;
    model.parameters.Kp0 = 3.8;
    model.parameters.Kpp0 = -0.03;
    model.eosType = GetParam().type;
    model.eosOrder = GetParam().order;
    applyImpliedParameters(model);
    const double sigmaK0 = 2.5;
    const ParameterCovariance covariance{
        {Parameter::K0}, Eigen::MatrixXd::Constant(1, 1, sigmaK0 * sigmaK0), EsdScaling::Unscaled};
    const double T = model.parameters.Tref;
    for (const double V : {9.0, 10.5, 11.0, 12.0}) {
        SCOPED_TRACE(V);
        const StateColumns columns =
            stateColumns(stateOfSolid(isothermalModelAt(model, T), InputKind::Volume, V));
        const StateColumns sigmas = stateSigmas(model, T, covariance, InputKind::Volume, V);
        const double relative = sigmaK0 / model.parameters.K0;
        EXPECT_NEAR(sigmas[0], std::abs(columns[0]) * relative, 1e-7 * std::abs(columns[0]));
        EXPECT_EQ(sigmas[1], 0.0);
        EXPECT_EQ(sigmas[2], 0.0);
        EXPECT_EQ(sigmas[3], 0.0);
        if (model.eosType != EosType::Murnaghan) {
            EXPECT_NEAR(sigmas[4], std::abs(columns[4]) * relative, 1e-7 * std::abs(columns[4]));
        }
        EXPECT_NEAR(sigmas[5], std::abs(columns[5]) * relative, 1e-7 * columns[5]);
        // K' is the engine's numerical derivative of K, good to about 1e-6.
        EXPECT_NEAR(sigmas[6], 0.0, 1e-5 * std::abs(columns[6]));
    }
}

INSTANTIATE_TEST_SUITE_P(ModelFile, LinearInK0,
                         testing::Values(LinearCase{"Murnaghan", EosType::Murnaghan, 3},
                                         LinearCase{"BirchMurnaghan2", EosType::BirchMurnaghan, 2},
                                         LinearCase{"BirchMurnaghan3", EosType::BirchMurnaghan, 3},
                                         LinearCase{"NaturalStrain2", EosType::NaturalStrain, 2},
                                         LinearCase{"NaturalStrain3", EosType::NaturalStrain, 3}),
                         [](const auto& testParam) { return std::string(testParam.param.name); });

// The propagated sigma of each column matches the scatter of that column over models drawn from
// the covariance: a calibrant's volume read as a pressure, and a pressure read as a volume.
TEST(ModelFile, PropagatedSigmasMatchMonteCarloScatter) {
    const EosModel model = periclase();
    const ParameterCovariance covariance = periclaseCovariance();
    const double T = model.parameters.Tref;
    const Eigen::Matrix3d lower = covariance.matrix.llt().matrixL();
    std::mt19937_64 random(20261214);
    std::normal_distribution<double> normal;
    constexpr int draws = 4000;
    struct Input {
        InputKind kind;
        double value;
    };
    for (const Input input : {Input{InputKind::Volume, 62.0}, Input{InputKind::Pressure, 60.0}}) {
        std::vector<StateColumns> drawn(draws);
        StateColumns mean{};
        for (StateColumns& columns : drawn) {
            const Eigen::Vector3d shift =
                lower * Eigen::Vector3d(normal(random), normal(random), normal(random));
            EosModel shifted = model;
            shifted.parameters.V0 += shift(0);
            shifted.parameters.K0 += shift(1);
            shifted.parameters.Kp0 += shift(2);
            columns = stateColumns(stateOfSolid(isothermalModelAt(shifted, T), input.kind,
                                                input.value, VolumeSolver::Precise));
            for (std::size_t c = 0; c < stateColumnCount; ++c) {
                mean[c] += columns[c] / draws;
            }
        }
        const StateColumns sigmas = stateSigmas(model, T, covariance, input.kind, input.value);
        for (std::size_t c = 0; c < stateColumnCount; ++c) {
            SCOPED_TRACE(stateColumnNames[c]);
            double squares = 0.0;
            for (const StateColumns& columns : drawn) {
                squares += (columns[c] - mean[c]) * (columns[c] - mean[c]);
            }
            const double scatter = std::sqrt(squares / (draws - 1));
            // The scatter of 4000 draws is good to about 1.1 %; allow four times that.
            // The constant columns scatter only by the rounding of their mean.
            EXPECT_NEAR(sigmas[c], scatter, 0.045 * scatter + 1e-9 * std::abs(mean[c]));
        }
    }
}

} // namespace
} // namespace isoberg

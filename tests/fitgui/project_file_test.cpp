#include "project_file.h"

#include "fit/pv_data.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace isoberg::fitgui {
namespace {

TEST(ProjectFile, KeepsEveryCellAsTypedTheChoicesAndTheExcludedRows) {
    Project project;
    DataRow good;
    good.cells = {"36.2", "1.1", "63.687", "0.004", "300"};
    DataRow bad;
    // None of these cells is a clean number, so the round trip shows that cells travel as text and
    // are not parsed on the way.
    bad.cells = {"1e", "", "70,5", "", ""};
    bad.use = false;
    DataRow blank;
    project.rows = {good, bad, blank, good};
    project.rows[3].use = false;
    project.choices.eosType = EosType::Vinet;
    project.choices.eosOrder = 3;
    project.choices.parameters[2] = ParameterText{false, "4.5"};
    project.choices.parameters[1] = ParameterText{true, "not yet"};
    project.choices.weighting = Weighting::None;
    project.choices.esdScaling = EsdScaling::Unscaled;
    project.pressureUnit = "GPa";
    project.volumeUnit = "Å^3";

    QString error;
    const auto read = readProjectJson(projectJson(project), error);
    ASSERT_TRUE(read) << error.toStdString();
    EXPECT_EQ(read->rows, project.rows);
    EXPECT_EQ(read->choices, project.choices);
    EXPECT_EQ(read->pressureUnit, "GPa");
    EXPECT_EQ(read->volumeUnit, "Å^3");
    // Excluded rows are saved by position counted from 1: indexes 1 and 3 of the vector appear as
    // 2 and 4.
    EXPECT_TRUE(projectJson(project).contains("\"excluded\": [\n        2,\n        4\n    ]"));
}

// The thermal model, its units as typed, Tref and the thermal rows are kept; a project written
// before there were thermal models opens as the isothermal fit it was.
TEST(ProjectFile, KeepsTheThermalChoicesAndOpensProjectsFromBeforeThem) {
    Project project;
    project.rows = {DataRow{true, {"36.2", "1.1", "63.687", "0.004", "1750", "10"}}};
    project.choices.thermal = ThermalKind::MieGrueneisenDebye;
    project.choices.volumeUnit = VolumeUnit::CubicCentimetrePerMole;
    project.choices.natoms = "2";
    project.choices.z = "4 ";
    project.choices.tref = "300";
    project.choices.parameters[indexOf(Parameter::theta0)] = ParameterText{false, "773"};
    project.choices.parameters[indexOf(Parameter::q0)] = ParameterText{true, "1.5"};
    project.choices.gauge = GaugeKind::LatticeParameter;
    project.choices.scale = "pt-fei2007";
    QString error;
    const auto read = readProjectJson(projectJson(project), error);
    ASSERT_TRUE(read) << error.toStdString();
    EXPECT_EQ(read->choices, project.choices);
    EXPECT_EQ(read->rows, project.rows);

    const auto old = readProjectJson(
        R"({"format": "isoberg-fit project", "version": 1,
            "model": {"eos": "vinet", "order": 3, "weights": "sigma", "esd": "scaled",
                      "parameters": {"K0": {"refine": false, "value": "160"}}},
            "columns": ["P", "V", "T"], "rows": [["1", "70", "300"]], "excluded": []})",
        error);
    ASSERT_TRUE(old) << error.toStdString();
    EXPECT_FALSE(old->choices.thermal.has_value());
    EXPECT_FALSE(old->choices.gauge.has_value());
    EXPECT_EQ(old->choices.eosType, EosType::Vinet);
    EXPECT_EQ(old->choices.parameters[indexOf(Parameter::K0)], (ParameterText{false, "160"}));
    EXPECT_EQ(old->rows.front().cells[static_cast<std::size_t>(Column::T)], "300");

    EXPECT_FALSE(readProjectJson(
        R"({"format": "isoberg-fit project", "version": 2,
            "model": {"eos": "vinet", "order": 3, "thermal": {"model": "hot"}}})",
        error));
    EXPECT_TRUE(error.contains(QStringLiteral("hot")));
}

// Every kind of gauge reading is kept by its column's name, with its scale.
TEST(ProjectFile, KeepsEveryGaugeKindByItsColumnsName) {
    for (const GaugeColumn& column : gaugeColumns) {
        Project project;
        project.rows = {DataRow{true, {"", "", "10.9", "0.002", "", "", "1350", "0.5"}}};
        project.choices.gauge = column.kind;
        project.choices.scale = column.kind == GaugeKind::Wavenumber ? "akahama2006" : "shen2020";
        const QByteArray json = projectJson(project);
        const std::string reading =
            "\"reading\": \"" + std::string(pvColumnName(column.value)) + "\"";
        EXPECT_TRUE(json.contains(reading.c_str())) << json.toStdString();
        QString error;
        const auto read = readProjectJson(json, error);
        ASSERT_TRUE(read) << error.toStdString();
        EXPECT_EQ(read->choices.gauge, column.kind);
        EXPECT_EQ(read->choices.scale, project.choices.scale);
    }
}

// A project keeps its cells' columns by their names and the quantity fitted, and says so by its
// version: one without them is the version the programs before them read whole; one of those
// programs reads as a fit of V.
TEST(ProjectFile, KeepsTheCellsAndTheFittedQuantityAndOpensProjectsFromBeforeThem) {
    QString error;
    Project plain;
    plain.rows = {DataRow{true, {"1", "", "70"}}};
    const QJsonObject plainJson = QJsonDocument::fromJson(projectJson(plain)).object();
    EXPECT_EQ(plainJson.value(QStringLiteral("version")).toInt(), 2);

    for (const std::string axis : {"", "c", "d(110)", "d(1,0,-1)", "d(11)"}) {
        SCOPED_TRACE(axis);
        Project project;
        DataRow row{true, {"1.168", "0.006", "", ""}};
        row.cells[static_cast<std::size_t>(Column::A)] = "4.17119";
        row.cells[static_cast<std::size_t>(Column::SigA)] = "0.00027";
        row.cells[static_cast<std::size_t>(Column::C)] = "2.66356";
        row.cells[static_cast<std::size_t>(Column::SigGamma)] = "0,01";
        project.rows = {row, DataRow{}};
        project.choices.axis = axis;
        const QByteArray json = projectJson(project);
        const QJsonObject root = QJsonDocument::fromJson(json).object();
        EXPECT_EQ(root.value(QStringLiteral("version")).toInt(), 3);
        EXPECT_EQ(root.value(QStringLiteral("model")).toObject().value(QStringLiteral("axis")),
                  axis.empty() ? QStringLiteral("V") : QString::fromStdString(axis));
        EXPECT_TRUE(
            root.value(QStringLiteral("columns")).toArray().contains(QStringLiteral("sigGamma")));
        const auto read = readProjectJson(json, error);
        ASSERT_TRUE(read) << error.toStdString();
        EXPECT_EQ(read->rows, project.rows);
        EXPECT_EQ(read->choices, project.choices);
    }

    const auto old = readProjectJson(
        R"({"format": "isoberg-fit project", "version": 2,
            "model": {"eos": "bm", "order": 3, "weights": "sigma", "esd": "scaled"},
            "columns": ["P", "V", "a"], "rows": [["1", "70", "4.1"]], "excluded": []})",
        error);
    ASSERT_TRUE(old) << error.toStdString();
    EXPECT_EQ(old->choices.axis, "");
    EXPECT_EQ(old->rows.front().cells[static_cast<std::size_t>(Column::A)], "4.1");

    EXPECT_FALSE(readProjectJson(
        R"({"format": "isoberg-fit project", "version": 3,
            "model": {"eos": "bm", "order": 3, "axis": "e"}})",
        error));
    EXPECT_TRUE(error.contains(QStringLiteral("\"e\""))) << error.toStdString();
}

// What keeps the choices of a fit over temperature from making a model, in the panel's words.
TEST(ProjectFile, ThermalChoicesThatMakeNoModelSayWhatToType) {
    struct Case {
        const char* name;
        std::function<void(FitChoices&)> change;
        const char* messagePart;
        const char* remedyPart;
    };
    const std::vector<Case> cases{
        {"atoms missing", [](FitChoices& c) { c.natoms.clear(); }, "Atoms per formula unit",
         "Type a value for Atoms per formula unit"},
        {"atoms not a number", [](FitChoices& c) { c.natoms = "two"; }, "\"two\" is not a number",
         "Correct the value"},
        {"Z missing for a cell", [](FitChoices& c) { c.z.clear(); }, "Z", "Type a value for Z"},
        {"Tref not above 0 K", [](FitChoices& c) { c.tref = "-5"; }, "Tref", "Tref"},
        {"theta0 not a number",
         [](FitChoices& c) { c.parameters[indexOf(Parameter::theta0)].value = "x"; }, "θ0",
         "Correct the value"},
    };
    FitChoices good;
    good.thermal = ThermalKind::MieGrueneisenDebye;
    good.natoms = "2";
    good.z = "4";
    ChoicesProblem problem;
    const auto options = fitSettingsOf(good, problem);
    ASSERT_TRUE(options) << problem.message;
    EXPECT_EQ(options->units.atomsPerFormulaUnit, 2.0);
    EXPECT_EQ(options->units.Z, 4.0);
    EXPECT_EQ(options->units.volume, VolumeUnit::CubicAngstrom);
    EXPECT_FALSE(options->tref.has_value());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FitChoices changed = good;
        c.change(changed);
        ChoicesProblem why;
        EXPECT_FALSE(fitSettingsOf(changed, why));
        EXPECT_NE(why.message.find(c.messagePart), std::string::npos) << why.message;
        EXPECT_NE(why.remedy.find(c.remedyPart), std::string::npos) << why.remedy;
    }
    // A mole of formula units needs no Z.
    FitChoices molar = good;
    molar.z.clear();
    molar.volumeUnit = VolumeUnit::CubicCentimetrePerMole;
    EXPECT_TRUE(fitSettingsOf(molar, problem)) << problem.message;
}

TEST(ProjectFile, RefusesWhatIsNotAProjectOfThisProgram) {
    for (const char* text : {"", "{", "[1, 2]", R"({"format": "something else", "version": 1})",
                             R"({"format": "isoberg-fit project", "version": 3})",
                             R"({"format": "isoberg-fit project", "version": 1,
                                 "model": {"eos": "vinet", "order": 4}})"}) {
        SCOPED_TRACE(text);
        QString error;
        EXPECT_FALSE(readProjectJson(text, error));
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(ProjectFile, TypedValuesBecomeFitSettingsOrSayWhichIsNotANumber) {
    FitChoices choices;
    choices.parameters[indexOf(Parameter::V0)] = ParameterText{true, "74.7"};
    choices.parameters[indexOf(Parameter::Kp0)] = ParameterText{false, "4"};
    ChoicesProblem problem;
    const auto settings = fitSettingsOf(choices, problem);
    ASSERT_TRUE(settings) << problem.message;
    EXPECT_EQ(fitKindOf(choices), FitKind::PressureVolume);
    const auto& v0 = settings->parameters[indexOf(Parameter::V0)];
    EXPECT_EQ(v0.value, 74.7);
    EXPECT_TRUE(v0.refine);
    EXPECT_FALSE(settings->parameters[indexOf(Parameter::K0)].value);
    const auto& kp0 = settings->parameters[indexOf(Parameter::Kp0)];
    EXPECT_FALSE(kp0.refine);
    EXPECT_EQ(kp0.value, 4.0);
    // The isothermal fit's options are the settings'.
    const FitOptions options = fitOptionsOf(*settings, PvData{});
    EXPECT_EQ(options.parameters[static_cast<std::size_t>(FitParameter::V0)].value, 74.7);
    EXPECT_FALSE(options.parameters[static_cast<std::size_t>(FitParameter::Kp0)].refine);

    choices.parameters[indexOf(Parameter::K0)].value = "1,6e2";
    EXPECT_FALSE(fitSettingsOf(choices, problem));
    EXPECT_NE(problem.message.find('K'), std::string::npos) << problem.message;
    EXPECT_NE(problem.message.find("\"1,6e2\" is not a number"), std::string::npos);
    EXPECT_NE(problem.remedy.find("automatic start"), std::string::npos) << problem.remedy;

    // A value typed for a parameter the order implies is not read.
    choices.parameters[indexOf(Parameter::K0)].value.clear();
    choices.eosOrder = 2;
    choices.parameters[indexOf(Parameter::Kp0)].value = "x";
    EXPECT_TRUE(fitSettingsOf(choices, problem)) << problem.message;
}

} // namespace
} // namespace isoberg::fitgui

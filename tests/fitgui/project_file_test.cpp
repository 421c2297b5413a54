/*
 * Checks the saved form of a fit project and the step from typed choices to fit options. One test
 * writes a project to JSON and reads it back, expecting equal rows, choices and units. The others
 * feed in text that must be refused with a message, and parameter texts that either become numbers
 * or stop the conversion with an error naming the parameter.
 */
#include "project_file.h"

#include <gtest/gtest.h>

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

TEST(ProjectFile, RefusesWhatIsNotAProjectOfThisProgram) {
    for (const char* text : {"", "{", "[1, 2]", R"({"format": "something else", "version": 1})",
                             R"({"format": "isoberg-fit project", "version": 2})",
                             R"({"format": "isoberg-fit project", "version": 1,
                                 "model": {"eos": "vinet", "order": 4}})"}) {
        SCOPED_TRACE(text);
        QString error;
        EXPECT_FALSE(readProjectJson(text, error));
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(ProjectFile, TypedValuesBecomeFitOptionsOrSayWhichIsNotANumber) {
    FitChoices choices;
    choices.parameters[0] = ParameterText{true, "74.7"};
    choices.parameters[2] = ParameterText{false, "4"};
    std::string error;
    const auto options = fitOptionsOf(choices, error);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->parameters[0].value, 74.7);
    EXPECT_TRUE(options->parameters[0].refine);
    // Parameter 1 was left untyped, so its option holds no value instead of zero.
    EXPECT_FALSE(options->parameters[1].value);
    EXPECT_FALSE(options->parameters[2].refine);
    EXPECT_EQ(options->parameters[2].value, 4.0);

    // A comma makes the whole text unreadable; it is not cut down to 1.
    choices.parameters[1].value = "1,6e2";
    EXPECT_FALSE(fitOptionsOf(choices, error));
    EXPECT_NE(error.find("K0"), std::string::npos);

    // A value typed for a parameter the order implies is not read.
    choices.parameters[1].value.clear();
    choices.eosOrder = 2;
    choices.parameters[2].value = "x";
    EXPECT_TRUE(fitOptionsOf(choices, error));
}

} // namespace
} // namespace isoberg::fitgui

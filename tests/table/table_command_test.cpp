#include "engine/eos_state.h"
#include "run_table.h"

#include "engine/eos_catalogue.h"
#include "engine/eos_model.h"
#include "engine/pressure_volume.h"
#include "support/print_case.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <ostream>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <utility>

namespace isoberg {
namespace {

using test::fieldsOf;
using test::Invocation;
using test::linesOf;
using test::PrintTo;
using test::runTable;

const std::vector<std::string> columnNames = {"P", "V", "V/V0", "f", "F", "K", "K'"};

double numberOf(const std::string& text) {
    if (text == "nan") {
        return std::nan("");
    }
    if (text == "inf" || text == "-inf") {
        return text[0] == '-' ? -HUGE_VAL : HUGE_VAL;
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_TRUE(error == std::errc{} && end == text.data() + text.size()) << text;
    return value;
}

std::string shortest(double x) {
    char text[32];
    return {text, std::to_chars(text, text + sizeof text, x).ptr};
}

std::vector<std::string> wordsOf(const std::string& line) {
    std::vector<std::string> words;
    for (const std::string& field : fieldsOf(line, ' ')) {
        if (!field.empty()) {
            words.push_back(field);
        }
    }
    return words;
}

// The data rows of a CSV run, each as its seven numbers, after checking the header row.
std::vector<std::vector<double>> csvRows(const Invocation& run) {
    EXPECT_EQ(run.status, 0) << run.err;
    // Standard error holds at most notes on rows without a volume.
    for (const std::string& line : linesOf(run.err)) {
        EXPECT_EQ(line.rfind("isoberg-table: note: no volume: ", 0), 0u) << line;
    }
    const auto lines = linesOf(run.out);
    std::vector<std::vector<double>> rows;
    if (lines.empty()) {
        ADD_FAILURE() << "no output";
        return rows;
    }
    EXPECT_EQ(lines[0], "P,V,V/V0,f,F,K,K'");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::vector<double> row;
        for (const std::string& field : fieldsOf(lines[i])) {
            row.push_back(numberOf(field));
        }
        EXPECT_EQ(row.size(), columnNames.size()) << lines[i];
        rows.push_back(row);
    }
    return rows;
}

std::vector<double> columnsOf(const EosState& row) {
    return {row.P, row.V, row.ratio, row.f, row.F, row.K, row.Kp};
}

// NaN equals NaN here: a row agrees with another when every column is the same double.
void expectSameNumbers(const std::vector<double>& actual, const std::vector<double>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t c = 0; c < actual.size(); ++c) {
        if (std::isnan(expected[c])) {
            EXPECT_TRUE(std::isnan(actual[c])) << columnNames[c] << " = " << actual[c];
        } else {
            EXPECT_EQ(actual[c], expected[c]) << columnNames[c];
        }
    }
}

EosModel startUpModel() {
    EosModel model;
    model.parameters = defaultEosParameters;
    model.eosType = EosType::BirchMurnaghan;
    model.eosOrder = 3;
    return isothermalModelAt(model, defaultEosParameters.Tref);
}

// Each kind of input, in each form, gives one row per value; the rows are the start-up model's,
// volumes from pressures by the precise solve, and the numbers read back to exactly the doubles
// computed.
struct InputCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string input;
    InputKind kind;
    std::vector<double> values;
};

class InputKinds : public testing::TestWithParam<InputCase> {};

TEST_P(InputKinds, GiveOneExactRowPerValue) {
    const InputCase& c = GetParam();
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"--format", "csv"});
    const auto rows = csvRows(runTable(arguments, c.input));
    ASSERT_EQ(rows.size(), c.values.size());
    const EosModel model = startUpModel();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        expectSameNumbers(rows[i], columnsOf(tabulatedStateOfSolid(model, c.kind, c.values[i],
                                                                   VolumeSolver::Precise)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    TableCommand, InputKinds,
    testing::Values(
        InputCase{
            "PressureList", {"--pressure", "1,2.5,10"}, "", InputKind::Pressure, {1.0, 2.5, 10.0}},
        InputCase{"PressureRange",
                  {"--pressure", "0:100:10"},
                  "",
                  InputKind::Pressure,
                  {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
        InputCase{"NegativeRangeStart",
                  {"--pressure", "-10:0:5"},
                  "",
                  InputKind::Pressure,
                  {-10.0, -5.0, 0.0}},
        InputCase{"RangeEndingOnItsStop",
                  {"--pressure", "0:0.3:0.1"},
                  "",
                  InputKind::Pressure,
                  {0.0, 0.1, 0.2, 0.3}},
        // Each row of a range is its decimal value: 0.1 + 0.2 would be 0.30000000000000004.
        InputCase{"DecimalRange",
                  {"--pressure", "0:0.5:0.1"},
                  "",
                  InputKind::Pressure,
                  {0.0, 0.1, 0.2, 0.3, 0.4, 0.5}},
        InputCase{"PressureStandardInput",
                  {"--pressure", "-"},
                  "1\n\n2.5\r\n10",
                  InputKind::Pressure,
                  {1.0, 2.5, 10.0}},
        InputCase{"OptionWithEquals", {"--pressure=-5"}, "", InputKind::Pressure, {-5.0}},
        InputCase{"Volume", {"--volume", "9,8,11"}, "", InputKind::Volume, {9.0, 8.0, 11.0}},
        InputCase{"Ratio", {"--ratio", "1:0.8:-0.1"}, "", InputKind::Ratio, {1.0, 0.9, 0.8}},
        InputCase{
            "Strain", {"--strain", "0,0.01,-0.01"}, "", InputKind::Strain, {0.0, 0.01, -0.01}},
        InputCase{"StrainStandardInput", {"--strain", "-"}, "0.02\n", InputKind::Strain, {0.02}},
        InputCase{"NormalisedPressure",
                  {"--normalised-pressure", "100,101"},
                  "",
                  InputKind::NormalisedPressure,
                  {100.0, 101.0}}),
    [](const auto& testParam) { return std::string(testParam.param.name); });

// The calculator's published states; its volumes from pressures are those of its search.
TEST(TableCommand, RowsMatchPublishedStates) {
    const auto pressures =
        csvRows(runTable({"--pressure", "1,10,100", "--solver", "calculator", "--format", "csv"}));
    ASSERT_EQ(pressures.size(), 3u);
    EXPECT_NEAR(pressures[0][1], 9.9024214, 5e-7);
    EXPECT_NEAR(pressures[1][1], 9.1901945, 5e-7);
    EXPECT_NEAR(pressures[2][1], 6.5342206, 5e-7);

    const auto volume = csvRows(runTable({"--volume", "9", "--format", "csv"}));
    ASSERT_EQ(volume.size(), 1u);
    EXPECT_NEAR(volume[0][0], 13.01014434, 5e-9);

    const auto vinet = csvRows(runTable({"--eos", "v", "--volume", "8", "--format", "csv"}));
    ASSERT_EQ(vinet.size(), 1u);
    EXPECT_NEAR(vinet[0][0], 34.453224, 1e-6);
    EXPECT_NEAR(vinet[0][5], 219.672481, 1e-6);
    EXPECT_NEAR(vinet[0][6], 3.154798, 1e-6);
}

// The texts the calculator shows for the --pressure 10 row of its start-up model, from its
// search.
TEST(TableCommand, DigitsRoundLikeTheCalculatorShows) {
    const Invocation run = runTable(
        {"--pressure", "10", "--solver", "calculator", "--format", "csv", "--digits", "6"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "P,V,V/V0,f,F,K,K'\n"
                       "10.0000,9.19019,0.919019,0.0289568,100.000,138.446,3.71911\n");
}

// The aligned table holds the same texts as CSV, right-aligned under the column names.
TEST(TableCommand, TableFormatAlignsTheCsvTexts) {
    const std::vector<std::string> model = {"--eos", "ns", "--pressure", "-5:50:5"};
    std::vector<std::string> csv = model;
    csv.insert(csv.end(), {"--format", "csv"});
    const Invocation table = runTable(model);
    const Invocation csvRun = runTable(csv);
    ASSERT_EQ(table.status, 0) << table.err;
    const auto tableLines = linesOf(table.out);
    const auto csvLines = linesOf(csvRun.out);
    std::vector<std::string> dataLines;
    for (const std::string& line : tableLines) {
        if (line.rfind('#', 0) != 0) {
            dataLines.push_back(line);
        }
    }
    ASSERT_EQ(dataLines.size(), csvLines.size());
    EXPECT_EQ(wordsOf(dataLines[0]), columnNames);
    for (std::size_t i = 0; i < dataLines.size(); ++i) {
        EXPECT_EQ(dataLines[i].size(), dataLines[0].size()) << dataLines[i];
        EXPECT_NE(dataLines[i].back(), ' ');
        if (i > 0) {
            EXPECT_EQ(wordsOf(dataLines[i]), fieldsOf(csvLines[i]));
        }
    }
    // Every column ends at the same place in every line: right-aligned.
    for (std::size_t end = 0; end < dataLines[0].size(); ++end) {
        const bool columnEnds = dataLines[0][end] != ' ' &&
                                (end + 1 == dataLines[0].size() || dataLines[0][end + 1] == ' ');
        if (columnEnds) {
            for (const std::string& line : dataLines) {
                EXPECT_NE(line[end], ' ') << line;
            }
        }
    }
}

TEST(TableCommand, JsonRowsAreObjectsWithTheCsvNumbers) {
    const std::vector<std::string> model = {"--eos", "vinet", "--pressure", "-20,0,10,100"};
    std::vector<std::string> csv = model;
    csv.insert(csv.end(), {"--format", "csv"});
    std::vector<std::string> json = model;
    json.insert(json.end(), {"--format", "json"});
    const auto rows = csvRows(runTable(csv));
    const Invocation run = runTable(json);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto parsed = nlohmann::ordered_json::parse(run.out)["rows"];
    ASSERT_TRUE(parsed.is_array());
    ASSERT_EQ(parsed.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& object = parsed[i];
        ASSERT_TRUE(object.is_object());
        std::vector<std::string> keys;
        for (const auto& item : object.items()) {
            keys.push_back(item.key());
        }
        EXPECT_EQ(keys, columnNames);
        for (std::size_t c = 0; c < columnNames.size(); ++c) {
            const auto& value = object[columnNames[c]];
            if (std::isfinite(rows[i][c])) {
                EXPECT_EQ(value.get<double>(), rows[i][c]) << columnNames[c];
            } else {
                EXPECT_TRUE(value.is_null()) << columnNames[c];
            }
        }
    }
}

TEST(TableCommand, JsonWithDigitsHoldsTheRoundedNumbers) {
    const Invocation run = runTable({"--pressure", "10", "--format", "json", "--digits", "3"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto parsed = nlohmann::json::parse(run.out)["rows"];
    EXPECT_EQ(parsed[0]["V"].get<double>(), 9.19);
    EXPECT_EQ(parsed[0]["K"].get<double>(), 138.0);
}

// A pressure that no volume has gives a row of NaN after the pressure, and the run goes on.
TEST(TableCommand, NanRowsDoNotStopTheRun) {
    const Invocation csv = runTable({"--pressure", "-20,10", "--format", "csv"});
    EXPECT_EQ(csv.status, 0);
    const auto lines = linesOf(csv.out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "-20,nan,nan,nan,nan,nan,nan");
    EXPECT_EQ(
        fieldsOf(lines[2])[1],
        shortest(stateOfSolid(startUpModel(), InputKind::Pressure, 10.0, VolumeSolver::Precise).V));

    const Invocation table = runTable({"--pressure", "-20,10"});
    EXPECT_EQ(table.status, 0);
    const auto tableLines = linesOf(table.out);
    ASSERT_GE(tableLines.size(), 2u);
    EXPECT_EQ(wordsOf(tableLines[tableLines.size() - 2]),
              (std::vector<std::string>{"-20", "nan", "nan", "nan", "nan", "nan", "nan"}));

    const Invocation json = runTable({"--pressure", "-20", "--format", "json"});
    EXPECT_EQ(json.status, 0);
    const auto parsed = nlohmann::json::parse(json.out)["rows"];
    EXPECT_EQ(parsed[0]["P"].get<double>(), -20.0);
    EXPECT_TRUE(parsed[0]["V"].is_null());
    EXPECT_TRUE(parsed[0]["K'"].is_null());

    // The calculator's search gives Murnaghan's closed form, infinite at its asymptote -K0/K'0.
    const Invocation murnaghan = runTable(
        {"--eos", "m", "--pressure", "-25,-30", "--solver", "calculator", "--format", "csv"});
    EXPECT_EQ(murnaghan.status, 0);
    const auto murnaghanLines = linesOf(murnaghan.out);
    ASSERT_EQ(murnaghanLines.size(), 3u);
    EXPECT_EQ(fieldsOf(murnaghanLines[1])[1], "inf");
    EXPECT_EQ(fieldsOf(murnaghanLines[2])[1], "nan");
}

// The second header line shows the parameters in use, the implied ones marked.
struct HeaderCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* parameters;
};

class ImpliedHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(ImpliedHeader, MarksTheImpliedParameters) {
    std::vector<std::string> arguments = GetParam().arguments;
    arguments.insert(arguments.end(), {"--pressure", "1"});
    const Invocation run = runTable(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = linesOf(run.out);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], GetParam().parameters);
}

INSTANTIATE_TEST_SUITE_P(
    TableCommand, ImpliedHeader,
    testing::Values(
        HeaderCase{
            "StartUp", {}, "# V0 = 10, K0 = 100, K'0 = 4, K''0 = -0.038888888359069826 (implied)"},
        HeaderCase{"BirchMurnaghanOrder2",
                   {"--order", "2", "--k0", "50"},
                   "# V0 = 10, K0 = 50, K'0 = 4 (implied), K''0 = -0.07777777671813965 (implied)"},
        HeaderCase{"BirchMurnaghanOrder4",
                   {"--order", "4", "--kp0", "4.5", "--kpp0", "-0.05"},
                   "# V0 = 10, K0 = 100, K'0 = 4.5, K''0 = -0.05"},
        HeaderCase{
            "VinetOrder2",
            {"--eos", "vinet", "--order", "2"},
            "# V0 = 10, K0 = 100, K'0 = 1 (implied), K''0 = -0.002222222089767456 (implied)"},
        HeaderCase{"NaturalStrainOrder3",
                   {"--eos", "natural-strain"},
                   "# V0 = 10, K0 = 100, K'0 = 4, K''0 = -0.07 (implied)"},
        HeaderCase{"DigitsLeaveTheParametersExact",
                   {"--digits", "3"},
                   "# V0 = 10, K0 = 100, K'0 = 4, K''0 = -0.038888888359069826 (implied)"},
        HeaderCase{"Murnaghan",
                   {"--eos", "m", "--kp0", "4.5", "--v0", "12"},
                   "# V0 = 12, K0 = 100, K'0 = 4.5, K''0 = 0 (implied)"}),
    [](const auto& testParam) { return std::string(testParam.param.name); });

TEST(TableCommand, HeaderNamesTheModelAndTheTemperature) {
    const Invocation plain = runTable({"--eos", "v", "--order", "2", "--pressure", "1"});
    const auto plainLines = linesOf(plain.out);
    ASSERT_GE(plainLines.size(), 3u);
    EXPECT_EQ(plainLines[0], "# Vinet EoS, 2nd order, T = 298 (the reference temperature)");
    EXPECT_EQ(plainLines[2],
              "# f is the length ratio (V/V0)^(1/3), F the logarithm of the normalised pressure");

    const Invocation hot =
        runTable({"--temperature", "348", "--dkdt", "-0.02", "--alpha0", "3", "--pressure", "1"});
    const auto hotLines = linesOf(hot.out);
    ASSERT_GE(hotLines.size(), 3u);
    EXPECT_EQ(hotLines[0], "# Birch-Murnaghan EoS, 3rd order, T = 348");
    EosModel given;
    given.parameters = defaultEosParameters;
    given.parameters.alpha0 = 3.0;
    given.parameters.dKdT = -0.02;
    const double K0T = zeroPressureBulkModulusAt(given, 348.0);
    EXPECT_EQ(hotLines[1],
              "# V0 = " + shortest(zeroPressureVolumeAt(given, 348.0)) + ", K0 = " + shortest(K0T) +
                  ", K'0 = 4, K''0 = " + shortest(-3.8888888359069824 / K0T) + " (implied)");
    EXPECT_EQ(hotLines[2], "# V0 and K0 at T from V0 = 10, K0 = 100 at Tref = 298, alpha0 = 3, "
                           "alpha1 = 0, dK/dT = -0.02");
}

// At T every column is that of the solid at T: the rows equal those of a model given V0(T) and
// K0(T) directly at a reference temperature T.
TEST(TableCommand, TemperatureGivesTheIsothermalModelAtT) {
    EosModel given;
    given.parameters = defaultEosParameters;
    given.parameters.alpha0 = 3.0;
    given.parameters.alpha1 = 1.0;
    given.parameters.dKdT = -0.02;
    const double T = 350.0;
    const double V0T = zeroPressureVolumeAt(given, T);
    const double K0T = zeroPressureBulkModulusAt(given, T);
    EXPECT_NEAR(V0T, 10.0172997, 1e-7);

    for (const char* eos : {"m", "bm", "v", "ns"}) {
        SCOPED_TRACE(eos);
        const auto hot =
            csvRows(runTable({"--eos", eos, "--temperature", "350", "--alpha0", "3", "--alpha1",
                              "1", "--dkdt", "-0.02", "--pressure", "0:50:10", "--format", "csv"}));
        const std::string v0Text = shortest(V0T);
        const std::string k0Text = shortest(K0T);
        const auto isothermal =
            csvRows(runTable({"--eos", eos, "--v0", v0Text, "--k0", k0Text, "--tref", "350",
                              "--pressure", "0:50:10", "--format", "csv"}));
        ASSERT_EQ(hot.size(), 6u);
        ASSERT_EQ(isothermal.size(), hot.size());
        for (std::size_t i = 0; i < hot.size(); ++i) {
            expectSameNumbers(hot[i], isothermal[i]);
        }
    }

    const auto atZero = csvRows(runTable({"--temperature", "350", "--alpha0", "3", "--alpha1", "1",
                                          "--dkdt", "-0.02", "--ratio", "1", "--format", "csv"}));
    ASSERT_EQ(atZero.size(), 1u);
    EXPECT_EQ(atZero[0][0], 0.0);
    EXPECT_EQ(atZero[0][1], V0T);
    EXPECT_EQ(atZero[0][5], K0T);
}

TEST(TableCommand, ThermalTermsChangeNothingAtTheReferenceTemperature) {
    const Invocation plain = runTable({"--pressure", "0:100:25", "--format", "csv"});
    const Invocation thermal = runTable({"--alpha0", "3", "--alpha1", "1", "--dkdt", "-0.02",
                                         "--pressure", "0:100:25", "--format", "csv"});
    const Invocation atTref = runTable({"--temperature", "298", "--alpha0", "3", "--dkdt", "-0.02",
                                        "--pressure", "0:100:25", "--format", "csv"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(thermal.out, plain.out);
    EXPECT_EQ(atTref.out, plain.out);
}

// The catalogue's names and short names are read without regard to case.
TEST(TableCommand, EosNamesAreReadWithoutRegardToCase) {
    const std::pair<const char*, const char*> names[] = {{"BM", "bm"},
                                                         {"Birch-Murnaghan", "birch-murnaghan"},
                                                         {"VINET", "v"},
                                                         {"Ns", "natural-strain"},
                                                         {"M", "murnaghan"}};
    for (const auto& [typed, canonical] : names) {
        SCOPED_TRACE(typed);
        const Invocation asTyped = runTable({"--eos", typed, "--pressure", "1,10"});
        const Invocation asListed = runTable({"--eos", canonical, "--pressure", "1,10"});
        EXPECT_EQ(asTyped.status, 0) << asTyped.err;
        EXPECT_EQ(asTyped.out, asListed.out);
    }
}

// JSON holds the model the rows come from: every parameter with the implied ones listed, the
// temperature of the table and the solver.
struct JsonModelCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* eos;
    int order;
    std::vector<double> parameters; // V0, K0, K'0, K''0, Tref, alpha0, alpha1, dK/dT
    std::vector<std::string> implied;
    double temperature;
    const char* solver;
};

class JsonModel : public testing::TestWithParam<JsonModelCase> {};

TEST_P(JsonModel, IsTheModelOfTheRows) {
    const JsonModelCase& c = GetParam();
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"--pressure", "1", "--format", "json"});
    const Invocation run = runTable(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto document = nlohmann::ordered_json::parse(run.out);
    std::vector<std::string> keys;
    for (const auto& item : document.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"model", "rows"}));
    const auto& model = document["model"];
    keys.clear();
    for (const auto& item : model.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"version", "eos", "order", "V0", "K0", "Kp0", "Kpp0",
                                              "implied", "Tref", "alpha0", "alpha1", "dKdT",
                                              "temperature", "solver"}));
    EXPECT_EQ(model["eos"], c.eos);
    EXPECT_EQ(model["order"], c.order);
    const char* const names[] = {"V0", "K0", "Kp0", "Kpp0", "Tref", "alpha0", "alpha1", "dKdT"};
    for (std::size_t i = 0; i < c.parameters.size(); ++i) {
        EXPECT_EQ(model[names[i]].get<double>(), c.parameters[i]) << names[i];
    }
    EXPECT_EQ(model["implied"].get<std::vector<std::string>>(), c.implied);
    EXPECT_EQ(model["temperature"].get<double>(), c.temperature);
    EXPECT_EQ(model["solver"], c.solver);
}

INSTANTIATE_TEST_SUITE_P(
    TableCommand, JsonModel,
    testing::Values(
        // K''0 = -35/9 / K0, with 35/9 as the single-precision constant of published tables.
        JsonModelCase{"StartUp",
                      {},
                      "birch-murnaghan",
                      3,
                      {10, 100, 4, -3.8888888359069824 / 100, 298, 0, 0, 0},
                      {"Kpp0"},
                      298,
                      "precise"},
        JsonModelCase{"CalculatorSolver",
                      {"--solver", "calculator"},
                      "birch-murnaghan",
                      3,
                      {10, 100, 4, -3.8888888359069824 / 100, 298, 0, 0, 0},
                      {"Kpp0"},
                      298,
                      "calculator"},
        JsonModelCase{"VinetOrder2",
                      {"--eos", "V", "--order", "2", "--k0", "50"},
                      "vinet",
                      2,
                      {10, 50, 1, -((0.25 + 0.5) - 0.5277777910232544) / 50, 298, 0, 0, 0},
                      {"Kp0", "Kpp0"},
                      298,
                      "precise"},
        JsonModelCase{"Order4Precise",
                      {"--order", "4", "--kpp0", "-0.05", "--solver", "precise"},
                      "birch-murnaghan",
                      4,
                      {10, 100, 4, -0.05, 298, 0, 0, 0},
                      {},
                      298,
                      "precise"},
        // The parameters as given at Tref, and the temperature the rows are for.
        JsonModelCase{"AtTemperature",
                      {"--temperature", "348", "--alpha0", "3", "--dkdt", "-0.02"},
                      "birch-murnaghan",
                      3,
                      {10, 100, 4, -3.8888888359069824 / 100, 298, 3, 0, -0.02},
                      {"Kpp0"},
                      348,
                      "precise"}),
    [](const auto& testParam) { return std::string(testParam.param.name); });

// With --header, CSV starts with the table's header as # lines; without it CSV stays plain.
TEST(TableCommand, CsvHeaderIsTheTableHeaderAsComments) {
    const std::vector<std::string> model = {"--eos",    "v", "--temperature", "350",
                                            "--alpha0", "3", "--pressure",    "0:20:10"};
    const std::vector<std::string>& table = model;
    std::vector<std::string> plain = model;
    plain.insert(plain.end(), {"--format", "csv"});
    std::vector<std::string> headed = plain;
    headed.emplace_back("--header");
    const Invocation tableRun = runTable(table);
    const Invocation plainRun = runTable(plain);
    const Invocation headedRun = runTable(headed);
    ASSERT_EQ(headedRun.status, 0) << headedRun.err;
    std::string tableComments;
    for (const std::string& line : linesOf(tableRun.out)) {
        if (line.rfind('#', 0) == 0) {
            tableComments += line + "\n";
        }
    }
    EXPECT_GE(linesOf(tableComments).size(), 4u);
    EXPECT_EQ(headedRun.out, tableComments + plainRun.out);
    EXPECT_EQ(plainRun.out.find('#'), std::string::npos);
}

// Rows without a volume stay nan, the run succeeds, and standard error says why once for each
// reason, after the table.
struct NoteCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* err;
};

class NoVolumeNote : public testing::TestWithParam<NoteCase> {};

TEST_P(NoVolumeNote, IsToldOncePerReason) {
    const Invocation run = runTable(GetParam().arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out, "");
    EXPECT_EQ(run.err, GetParam().err);
}

INSTANTIATE_TEST_SUITE_P(
    TableCommand, NoVolumeNote,
    testing::Values(
        NoteCase{"Reachable", {"--pressure", "-10,0,100"}, ""},
        NoteCase{"OneRow",
                 {"--pressure", "-20,10", "--format", "json"},
                 "isoberg-table: note: no volume: the tension is beyond the lowest pressure the "
                 "form reaches (P = -20)\n"},
        NoteCase{"SeveralRows",
                 {"--pressure", "-30,10,-20,-40", "--format", "csv"},
                 "isoberg-table: note: no volume: the tension is beyond the lowest pressure the "
                 "form reaches (P = -30 and 2 more rows)\n"},
        NoteCase{"TwoRows",
                 {"--eos", "m", "--pressure", "-30,-40"},
                 "isoberg-table: note: no volume: the tension is beyond the lowest pressure the "
                 "form reaches (P = -30 and 1 more row)\n"},
        // Third-order Birch-Murnaghan with K'0 = 2 turns over near f = 0.2, at about 0.56 K0.
        NoteCase{"TwoReasons",
                 {"--kp0", "2", "--pressure", "-1000,10,100,1000", "--solver", "precise"},
                 "isoberg-table: note: no volume: the tension is beyond the lowest pressure the "
                 "form reaches (P = -1000)\n"
                 "isoberg-table: note: no volume: the pressure is above the highest the form "
                 "reaches (P = 100 and 1 more row)\n"},
        // The start-up model's F is flat (K'0 = 4): 100 is F at every strain, 101 at none,
        // where the window shows f = 0 and the state at V0.
        NoteCase{"NormalisedPressureWithoutStrain",
                 {"--normalised-pressure", "100,101", "--format", "csv"},
                 "isoberg-table: note: no volume: no strain of the form has this normalised "
                 "pressure (input 101)\n"},
        // The last reason of all: a Vinet form whose pressure on the way is no number (its
        // count once fell outside the table of reasons).
        NoteCase{"PressureOnTheWayNotANumber",
                 {"--eos", "vinet", "--kp0", "1e300", "--pressure", "10,20"},
                 "isoberg-table: note: no volume: the pressure is not a number (P = 10 and 1 "
                 "more row)\n"}),
    [](const auto& testParam) { return std::string(testParam.param.name); });

// The precise solver, the default, gives the engine's precise volumes, also where the
// calculator's search stops short, and the header says which solver the rows come from.
TEST(TableCommand, PreciseSolverGivesTheEnginesPreciseVolumes) {
    struct Reach {
        std::vector<std::string> arguments;
        EosType type;
        double P;
    };
    for (const Reach& reach : {Reach{{"--eos", "ns"}, EosType::NaturalStrain, 1e6},
                               Reach{{"--eos", "bm"}, EosType::BirchMurnaghan, 7e6}}) {
        SCOPED_TRACE(reach.P);
        std::vector<std::string> arguments = reach.arguments;
        arguments.insert(arguments.end(),
                         {"--pressure", shortest(reach.P), "--format", "csv", "--digits", "17"});
        const Invocation plain = runTable(arguments);
        std::vector<std::string> withSolver = arguments;
        withSolver.insert(withSolver.end(), {"--solver", "calculator"});
        const Invocation calculator = runTable(withSolver);
        withSolver.back() = "precise";
        const auto precise = csvRows(runTable(withSolver));
        EosModel model = startUpModel();
        model.eosType = reach.type;
        applyImpliedParameters(model);
        ASSERT_EQ(precise.size(), 1u);
        expectSameNumbers(precise[0], columnsOf(stateOfSolid(model, InputKind::Pressure, reach.P,
                                                             VolumeSolver::Precise)));
        EXPECT_TRUE(std::isfinite(precise[0][1]));
        EXPECT_EQ(plain.out, runTable(withSolver).out);
        EXPECT_EQ(fieldsOf(linesOf(calculator.out).at(1)).at(1), "nan");
    }
    const Invocation header = runTable({"--solver", "precise", "--pressure", "1"});
    const auto lines = linesOf(header.out);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], "# volumes from pressures by a bracketed solve to a few ulps of the root "
                        "(--solver precise)");
    EXPECT_EQ(linesOf(runTable({"--pressure", "1"}).out).at(2), lines[2]);
    EXPECT_EQ(linesOf(runTable({"--solver", "calculator", "--pressure", "1"}).out).at(2),
              "# volumes from pressures by the calculator's search, as the window shows "
              "(--solver calculator)");
}

// The start-up model's P(V) without K'0's term, 1.5 K0 (x^(7/3) - x^(5/3)) with x = V0/V and
// the exponents as fractions, not as the single-precision constants the engine takes from the
// published tables.
double textbookPressure(double V) {
    const long double x = 10.0L / static_cast<long double>(V);
    return static_cast<double>(150.0L * (std::pow(x, 7.0L / 3.0L) - std::pow(x, 5.0L / 3.0L)));
}

// The volume V between lo and hi where pressure(V) falls through P, by bisection down to two
// neighbouring doubles; pressure falls as V grows.
template <class Pressure> std::pair<double, double> bisect(Pressure pressure, double P) {
    double lo = 9.0;
    double hi = 10.0;
    EXPECT_GT(pressure(lo), P);
    EXPECT_LT(pressure(hi), P);
    while (std::nextafter(lo, hi) < hi) {
        const double mid = lo + (hi - lo) / 2.0;
        (pressure(mid) > P ? lo : hi) = mid;
    }
    return {lo, hi};
}

// Without --solver the volume of a pressure is the root of P(V) to its last digits: within a few
// ulps of a bisection of the engine's P(V), and where the textbook formula puts the root; the
// calculator's search lies a few millionths away.
TEST(TableCommand, DefaultVolumeIsTheRootOfPressure) {
    const auto rows = csvRows(runTable({"--pressure", "10", "--format", "csv"}));
    ASSERT_EQ(rows.size(), 1u);
    const double V = rows[0][1];
    const EosModel model = startUpModel();
    const auto [lo, hi] =
        bisect([&](double W) { return pressureAtVolume(model, W, model.parameters.Tref); }, 10.0);
    const double ulp = hi - lo;
    EXPECT_GE(V, lo - 4.0 * ulp);
    EXPECT_LE(V, hi + 4.0 * ulp);
    // The single-precision exponents move the root by about 4e-8.
    const double textbook = bisect(textbookPressure, 10.0).first;
    EXPECT_NEAR(V, textbook, 1e-7);

    const auto calculator =
        csvRows(runTable({"--pressure", "10", "--solver", "calculator", "--format", "csv"}));
    ASSERT_EQ(calculator.size(), 1u);
    EXPECT_GT(std::abs(calculator[0][1] - textbook), 4e-6);
}

// A model file gives the same rows as the options it was written from: isoberg-table's own JSON
// reads back as a model, with its temperature and solver.
TEST(TableCommand, ModelFileGivesTheTableOfItsModel) {
    const std::vector<std::string> parameters = {"--eos",    "v",   "--k0",   "150",
                                                 "--kp0",    "5.5", "--v0",   "11.24",
                                                 "--alpha0", "3",   "--dkdt", "-0.02"};
    std::vector<std::string> model = parameters;
    model.insert(model.end(), {"--temperature", "350", "--solver", "precise"});
    std::vector<std::string> json = model;
    json.insert(json.end(), {"--pressure", "1", "--format", "json"});
    const Invocation written = runTable(json);
    ASSERT_EQ(written.status, 0) << written.err;
    const std::string path = test::writeTemporaryFile(written.out);

    std::vector<std::string> fromOptions = model;
    fromOptions.insert(fromOptions.end(), {"--pressure", "0:100:20", "--format", "csv"});
    const auto expected = csvRows(runTable(fromOptions));
    const auto fromFile =
        csvRows(runTable({"--model", path, "--pressure", "0:100:20", "--format", "csv"}));
    ASSERT_EQ(fromFile.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        expectSameNumbers(fromFile[i], expected[i]);
    }
    // The command line's temperature and solver come before the file's.
    std::vector<std::string> atTref = parameters;
    atTref.insert(atTref.end(), {"--temperature", "298", "--solver", "calculator", "--pressure",
                                 "0:100:20", "--format", "csv"});
    const Invocation overridden =
        runTable({"--model", path, "--temperature", "298", "--solver", "calculator", "--pressure",
                  "0:100:20", "--format", "csv"});
    EXPECT_EQ(overridden.out, runTable(atTref).out);
    std::remove(path.c_str());
}

// Problems with a model file: one line naming --model or the option that does not fit.
TEST(TableCommand, ModelFileProblemsAreRefusedInOneLine) {
    const std::string plain = test::writeTemporaryFile(R"({"eos": "bm", "V0": 10, "K0": 100,
        "Kp0": 4})");
    const std::string broken = test::writeTemporaryFile("{\"eos\": ");
    const std::string badSolver = test::writeTemporaryFile(
        R"({"eos": "bm", "V0": 10, "K0": 100, "Kp0": 4, "solver": "fast"})");
    struct Problem {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Problem problems[] = {
        {{"--model", plain, "--k0", "100", "--pressure", "1"},
         "--k0: the model comes from --model; leave --k0 out"},
        {{"--model", plain, "--eos", "bm", "--pressure", "1"},
         "--eos: the model comes from --model; leave --eos out"},
        {{"--model", "/nonexistent/model.json", "--pressure", "1"},
         "--model: cannot read \"/nonexistent/model.json\""},
        {{"--model", broken, "--pressure", "1"}, "--model: \"" + broken + "\": not JSON (line 1)"},
        {{"--model", badSolver, "--pressure", "1"},
         "--model: \"" + badSolver +
             "\": \"solver\": unknown solver \"fast\" (use calculator or precise)"},
        {{"--model", plain, "--esd", "--pressure", "1"},
         "--esd: the model file holds no \"covariance\""},
        {{"--esd", "--pressure", "1"}, "--esd: needs a model with a covariance: give --model FILE"},
        {{"--model", plain, "--model", plain, "--pressure", "1"}, "--model: given more than once"},
    };
    for (const Problem& problem : problems) {
        SCOPED_TRACE(problem.message);
        const Invocation run = runTable(problem.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "isoberg-table: " + problem.message + "\n");
    }
    for (const std::string& path : {plain, broken, badSolver}) {
        std::remove(path.c_str());
    }
}

// With --esd every column is followed by its sigma. A covariance on K0 alone gives, at a given
// volume, sigma P = |P/K0| sigma K0 (the form is linear in K0) and no sigma of the volume.
TEST(TableCommand, EsdFollowsEveryColumnWithItsSigma) {
    const std::string path = test::writeTemporaryFile(
        R"({"model": {"eos": "bm", "order": 3, "V0": 10, "K0": 160, "Kp0": 4.2,
        "covariance": {"parameters": ["K0"], "matrix": [[6.25]], "esd": "unscaled"}}})");
    const Invocation csv =
        runTable({"--model", path, "--esd", "--volume", "8,9", "--format", "csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    const auto lines = linesOf(csv.out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "P,sigP,V,sigV,V/V0,sigV/V0,f,sigf,F,sigF,K,sigK,K',sigK'");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto fields = fieldsOf(lines[i]);
        ASSERT_EQ(fields.size(), 14u);
        const double P = numberOf(fields[0]);
        EXPECT_NEAR(numberOf(fields[1]), P * 2.5 / 160.0, 1e-7 * P);
        EXPECT_EQ(numberOf(fields[3]), 0.0);
        EXPECT_EQ(numberOf(fields[5]), 0.0);
    }

    const Invocation table = runTable({"--model", path, "--esd", "--pressure", "-200,10"});
    ASSERT_EQ(table.status, 0) << table.err;
    const auto tableLines = linesOf(table.out);
    ASSERT_GE(tableLines.size(), 5u);
    EXPECT_EQ(tableLines[3], "# sigmas by first-order propagation of the covariance of K0 "
                             "(unscaled)");
    EXPECT_EQ(wordsOf(tableLines[tableLines.size() - 2]),
              (std::vector<std::string>{"-200", "0", "nan", "nan", "nan", "nan", "nan", "nan",
                                        "nan", "nan", "nan", "nan", "nan", "nan"}));

    const Invocation json =
        runTable({"--model", path, "--esd", "--pressure", "10", "--format", "json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto document = nlohmann::json::parse(json.out);
    const auto& row = document["rows"][0];
    EXPECT_EQ(row["sigP"].get<double>(), 0.0);
    EXPECT_GT(row["sigV"].get<double>(), 0.0);
    EXPECT_EQ(document["model"]["covariance"]["parameters"], nlohmann::json::array({"K0"}));
    std::remove(path.c_str());
}

// Bad input: exit status 2, nothing on standard output, one line on standard error naming the
// option and the problem.
struct BadCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string input;
    const char* message;
};

class BadInput : public testing::TestWithParam<BadCase> {};

TEST_P(BadInput, IsRefusedInOneLine) {
    const Invocation run = runTable(GetParam().arguments, GetParam().input);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, std::string("isoberg-table: ") + GetParam().message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    TableCommand, BadInput,
    testing::Values(
        BadCase{"UnknownOption",
                {"--pressure", "1", "--foo"},
                "",
                "unknown option \"--foo\" (see isoberg-table --help)"},
        BadCase{"StrayArgument",
                {"10", "--pressure", "1"},
                "",
                "unexpected argument \"10\": every value follows its option"},
        BadCase{"UnknownEos",
                {"--eos", "birch", "--pressure", "1"},
                "",
                "--eos: unknown EoS \"birch\" (use murnaghan, birch-murnaghan, vinet, "
                "natural-strain or m, bm, v, ns)"},
        BadCase{"EosWithNewline",
                {"--eos", "bm\nx", "--pressure", "1"},
                "",
                "--eos: unknown EoS \"bm?x\" (use murnaghan, birch-murnaghan, vinet, "
                "natural-strain or m, bm, v, ns)"},
        BadCase{"OrderNotANumber",
                {"--order", "third", "--pressure", "1"},
                "",
                "--order: \"third\" is not 2, 3 or 4"},
        BadCase{"OrderFive",
                {"--order", "5", "--pressure", "1"},
                "",
                "--order: \"5\" is not 2, 3 or 4"},
        BadCase{"MurnaghanOrder2",
                {"--eos", "m", "--order", "2", "--pressure", "1"},
                "",
                "--order: murnaghan has no order 2 (3rd order only)"},
        BadCase{"MurnaghanOrder4",
                {"--eos", "murnaghan", "--order", "4", "--pressure", "1"},
                "",
                "--order: murnaghan has no order 4 (3rd order only)"},
        BadCase{"VinetOrder4",
                {"--eos", "v", "--order", "4", "--pressure", "1"},
                "",
                "--order: vinet has no order 4 (2nd or 3rd order only)"},
        BadCase{"ImpliedKp0Given",
                {"--order", "2", "--kp0", "5", "--pressure", "1"},
                "",
                "--kp0: K'0 is implied at order 2 of birch-murnaghan; leave it out"},
        BadCase{"ImpliedKpp0Given",
                {"--eos", "v", "--kpp0", "1", "--pressure", "1"},
                "",
                "--kpp0: K''0 is implied at order 3 of vinet; leave it out"},
        BadCase{"Kpp0MissingAtOrder4",
                {"--eos", "ns", "--order", "4", "--pressure", "1"},
                "",
                "--kpp0: K''0 is required at order 4 of natural-strain"},
        BadCase{"ParameterNotANumber",
                {"--v0", "ten", "--pressure", "1"},
                "",
                "--v0: \"ten\" is not a number"},
        BadCase{"ParameterNotFinite",
                {"--k0", "nan", "--pressure", "1"},
                "",
                "--k0: \"nan\" is not a finite number"},
        BadCase{"ThermalTermNotANumber",
                {"--alpha0", "3,5", "--pressure", "1"},
                "",
                "--alpha0: \"3,5\" is not a number"},
        BadCase{"V0Zero", {"--v0", "0", "--pressure", "1"}, "", "--v0: V0 must be above 0, not 0"},
        BadCase{"K0Negative",
                {"--k0", "-100", "--pressure", "1"},
                "",
                "--k0: K0 must be above 0, not -100"},
        BadCase{"Kp0Zero", {"--kp0", "0", "--pressure", "1"}, "", "--kp0: K'0 must not be 0"},
        BadCase{"K0BelowZeroAtT",
                {"--dkdt", "-1", "--temperature", "400", "--pressure", "1"},
                "",
                "--temperature: K0 at T = 400 is -2, not above 0"},
        BadCase{"V0OverflowsAtT",
                {"--alpha0", "100000", "--temperature", "1e9", "--pressure", "1"},
                "",
                "--temperature: V0 at T = 1e+09 is inf, not a volume above 0"},
        BadCase{"TemperatureNotANumber",
                {"--temperature", "hot", "--pressure", "1"},
                "",
                "--temperature: \"hot\" is not a number"},
        BadCase{"NoInput",
                {"--eos", "bm"},
                "",
                "no input: give one of --pressure, --volume, --ratio, --strain or "
                "--normalised-pressure"},
        BadCase{"TwoInputs",
                {"--pressure", "1", "--volume", "9"},
                "",
                "--volume: only one input option may be given, and --pressure is given too"},
        BadCase{"InputTwice",
                {"--pressure", "1", "--pressure", "2"},
                "",
                "--pressure: given more than once"},
        BadCase{"InputWithoutValue", {"--pressure"}, "", "--pressure: needs a value"},
        BadCase{
            "ValueNotANumber", {"--pressure", "abc"}, "", "--pressure: \"abc\" is not a number"},
        BadCase{"ListItemNotANumber", {"--volume", "9,x"}, "", "--volume: \"x\" is not a number"},
        BadCase{"ValueNotFinite",
                {"--pressure", "inf"},
                "",
                "--pressure: \"inf\" is not a finite number"},
        BadCase{"ValueOverflows",
                {"--strain", "1e999"},
                "",
                "--strain: \"1e999\" is out of the range of 64-bit numbers"},
        BadCase{"RangeZeroStep", {"--pressure", "0:10:0"}, "", "--pressure: the range step is 0"},
        BadCase{"RangeWrongSign",
                {"--pressure", "0:10:-1"},
                "",
                "--pressure: the range step has the wrong sign to go from start to stop"},
        BadCase{"RangeTooLong",
                {"--pressure", "0:1e8:1"},
                "",
                "--pressure: the range has more than 10000000 rows"},
        BadCase{"RangeMalformed",
                {"--ratio", "0.5:1"},
                "",
                "--ratio: \"0.5:1\" is not a range start:stop:step"},
        BadCase{"VolumeZero", {"--volume", "10,0"}, "", "--volume: values must be above 0, not 0"},
        BadCase{"RatioNegative",
                {"--ratio", "-1:1:0.5"},
                "",
                "--ratio: values must be above 0, not -1"},
        BadCase{"MurnaghanStrain",
                {"--eos", "m", "--strain", "0.1"},
                "",
                "--strain: murnaghan has no strain form"},
        BadCase{"MurnaghanNormalisedPressure",
                {"--eos", "m", "--normalised-pressure", "100"},
                "",
                "--normalised-pressure: murnaghan has no strain form"},
        BadCase{"BadStandardInputLine",
                {"--pressure", "-"},
                "1\n2\nthree\n4\n",
                "--pressure: line 3 of standard input: \"three\" is not a number"},
        BadCase{"EmptyStandardInput",
                {"--volume", "-"},
                "",
                "--volume: standard input holds no values"},
        BadCase{"DigitsZero",
                {"--digits", "0", "--pressure", "1"},
                "",
                "--digits: \"0\" is not a whole number from 1 to 17"},
        BadCase{"DigitsTooMany",
                {"--digits", "18", "--pressure", "1"},
                "",
                "--digits: \"18\" is not a whole number from 1 to 17"},
        BadCase{"UnknownSolver",
                {"--solver", "exact", "--pressure", "1"},
                "",
                "--solver: unknown solver \"exact\" (use calculator or precise)"},
        BadCase{"OptionGivenTwice",
                {"--k0", "100", "--k0", "120", "--pressure", "1"},
                "",
                "--k0: given more than once"},
        BadCase{"FlagGivenTwice",
                {"--header", "--header", "--pressure", "1"},
                "",
                "--header: given more than once"},
        BadCase{
            "FlagWithValue", {"--header=no", "--pressure", "1"}, "", "--header: takes no value"},
        BadCase{"OptionWithEmptyValue", {"--v0=", "--pressure", "1"}, "", "--v0: needs a value"},
        BadCase{"UnknownOptionWithValue",
                {"--pressure", "1", "--k00=5"},
                "",
                "unknown option \"--k00\" (see isoberg-table --help)"},
        BadCase{"RangeNotADecimal",
                {"--pressure", "0:1:0x1"},
                "",
                "--pressure: range step: \"0x1\" is not a number"},
        BadCase{"UnknownFormat",
                {"--format", "xml", "--pressure", "1"},
                "",
                "--format: unknown format \"xml\" (use table, csv or json)"}),
    [](const auto& testParam) { return std::string(testParam.param.name); });

TEST(TableCommand, HelpDocumentsTheOptionsWithAnExample) {
    const Invocation run = runTable({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("Example:\n  isoberg-table --eos birch-murnaghan --order 3 --v0 10 "
                           "--k0 100 --kp0 4 --pressure 0:100:10\n"),
              std::string::npos);
    for (const char* option : {"--eos",    "--order",  "--v0",          "--k0",
                               "--kp0",    "--kpp0",   "--temperature", "--tref",
                               "--alpha0", "--alpha1", "--dkdt",        "--pressure",
                               "--volume", "--ratio",  "--strain",      "--normalised-pressure",
                               "--format", "--digits", "--version",     "--model",
                               "--solver", "--header", "--esd"}) {
        EXPECT_NE(run.out.find(std::string("  ") + option + " "), std::string::npos) << option;
    }
}

// The help names every form of the catalogue with its short name, offered orders and the K'0
// its second order implies, and shows the parameters' defaults.
TEST(TableCommand, HelpShowsTheCatalogueAndTheDefaults) {
    const Invocation run = runTable({"--help"});
    ASSERT_EQ(run.status, 0);
    for (const EosForm& form : eosCatalogue) {
        SCOPED_TRACE(form.name);
        const std::string names =
            "  " + std::string(form.name) + " (" + std::string(form.shortName) + ")";
        const std::size_t line = run.out.find(names);
        ASSERT_NE(line, std::string::npos);
        const std::string text = run.out.substr(line, run.out.find('\n', line) - line);
        for (EosOrder order = lowestOrder; order <= highestOrder; ++order) {
            const std::string ordinal = order == 2 ? "2nd" : order == 3 ? "3rd" : "4th";
            EXPECT_EQ(text.find(ordinal) != std::string::npos, eosHasOrder(form.type, order))
                << text;
        }
        EXPECT_NE(
            text.find(std::to_string(form.defaultOrder) + (form.defaultOrder == 3 ? "rd*" : "th*")),
            std::string::npos)
            << text;
        if (impliesKp0(form.type, 2) && eosHasOrder(form.type, 2)) {
            EXPECT_NE(text.find("K'0 = " + shortest(form.impliedKp0)), std::string::npos) << text;
        }
    }
    const std::pair<const char*, double> defaults[] = {{"--v0", defaultEosParameters.V0},
                                                       {"--k0", defaultEosParameters.K0},
                                                       {"--kp0", defaultEosParameters.Kp0},
                                                       {"--tref", defaultEosParameters.Tref}};
    for (const auto& [option, value] : defaults) {
        const std::size_t line = run.out.find(std::string("  ") + option + " NUMBER");
        ASSERT_NE(line, std::string::npos) << option;
        const std::string text = run.out.substr(line, run.out.find('\n', line) - line);
        EXPECT_NE(text.find("[default: " + shortest(value) + "]"), std::string::npos) << text;
    }
}

TEST(TableCommand, VersionIsTheProjectVersion) {
    const Invocation run = runTable({"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, std::string("isoberg-table ") + ISOBERG_VERSION + "\n");
    EXPECT_EQ(run.err, "");
}

// A directory opens but cannot be read: as standard input or as the model file it is bad
// input told in one line, not an abort.
TEST(TableCommand, InputThatCannotBeReadIsBadInput) {
    const std::string directory = std::filesystem::temp_directory_path().string();
    const Invocation fromStandardInput = test::runProgram(
        ISOBERG_TABLE_EXECUTABLE, {"--pressure", "-"}, "", nullptr, directory.c_str());
    EXPECT_EQ(fromStandardInput.status, 2);
    EXPECT_EQ(fromStandardInput.out, "");
    EXPECT_EQ(fromStandardInput.err,
              "isoberg-table: --pressure: cannot read standard input: Is a directory\n");
    const Invocation fromModel = runTable({"--model", directory, "--pressure", "1"});
    EXPECT_EQ(fromModel.status, 2);
    EXPECT_EQ(fromModel.out, "");
    EXPECT_EQ(fromModel.err,
              "isoberg-table: --model: cannot read \"" + directory + "\": Is a directory\n");
}

TEST(TableCommand, OutputThatCannotBeWrittenIsAFailure) {
    const Invocation run = runTable({"--pressure", "0:10:1"}, "", "/dev/full");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "isoberg-table: cannot write standard output\n");
}

} // namespace
} // namespace isoberg

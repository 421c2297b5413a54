#include "model/number_text.h"
#include "model/pressure_scale.h"
#include "support/run_program.h"

#include "engine/optical_gauges.h"
#include "engine/pressure_volume.h"
#include "engine/thermal_state.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace isoberg {
namespace {

using test::Invocation;
using test::linesOf;

Invocation runPressure(const std::vector<std::string>& arguments, const std::string& input = "") {
    return test::runProgram(ISOBERG_PRESSURE_EXECUTABLE, arguments, input);
}

nlohmann::json jsonOf(const Invocation& run) {
    EXPECT_EQ(run.status, 0) << run.err;
    return nlohmann::json::parse(run.out);
}

TEST(PressureCommand, HelpNamesEveryInput) {
    const Invocation run = runPressure({"--help"});
    EXPECT_EQ(run.status, 0);
    for (const char* option : {"--scale", "--volume", "--lattice", "--sigma-lattice", "--ruby",
                               "--sm-borate", "--raman", "--wavenumber0", "--sigma-wavenumber0",
                               "--convert-to", "--list", "--json", "--sigma-temperature"}) {
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    }
}

TEST(PressureCommand, ListShowsEveryScaleWithItsCitation) {
    const nlohmann::json list = jsonOf(runPressure({"--list", "--json"}));
    std::size_t volumeScales = 0;
    for (const auto& scale : list["scales"]) {
        EXPECT_FALSE(scale["citation"].get<std::string>().empty());
        volumeScales += scale["kind"] == "volume";
    }
    EXPECT_EQ(volumeScales, pressureScales().size());
    EXPECT_EQ(list["scales"].size(), pressureScales().size() + opticalScaleTable.size());
    const Invocation text = runPressure({"--list"});
    for (const PressureScale& scale : pressureScales()) {
        EXPECT_NE(text.out.find(scale.name), std::string::npos);
        EXPECT_NE(text.out.find(scale.doi), std::string::npos);
        EXPECT_NE(text.out.find("checked: " + scale.checked), std::string::npos) << scale.name;
    }
    // Each volume scale with its law, where it was checked and whether it holds at one
    // temperature only.
    const auto listed = [&](std::string_view name) {
        return *std::find_if(list["scales"].begin(), list["scales"].end(),
                             [&](const auto& row) { return row["name"] == name; });
    };
    EXPECT_EQ(listed("mgo-speziale2001")["law"],
              "Birch-Murnaghan 3rd order, the Mie-Grueneisen-Debye thermal pressure with "
              "Speziale's q(V), Tref 300 K");
    EXPECT_EQ(listed("pt-matsui2009")["law"],
              "Vinet, the Mie-Grueneisen-Debye thermal pressure, with the electronic pressure of "
              "pt-tsuchiya2002, Tref 300 K");
    EXPECT_EQ(listed("nacl-b1-matsui2012")["law"],
              "Birch-Murnaghan 4th order, the Mie-Grueneisen-Debye thermal pressure, Tref 300 K");
    EXPECT_EQ(listed("cu-dewaele2004")["law"], "Vinet, isothermal, Tref 298 K");
    EXPECT_TRUE(listed("ni-dewaele2008")["isothermal"].get<bool>());
    EXPECT_FALSE(listed("au-fei2007")["isothermal"].get<bool>());
    EXPECT_NE(listed("mgo-tange2009")["checked"].get<std::string>().find("Table 5"),
              std::string::npos);
    // Each optical scale with its sensor, its reading's ambient value in its own unit and its
    // source.
    for (const OpticalScale& scale : opticalScaleTable) {
        const OpticalSensorInfo& sensor = opticalSensor(scale.sensor);
        const auto row =
            std::find_if(list["scales"].begin(), list["scales"].end(),
                         [&](const auto& entry) { return entry["name"] == scale.name; });
        ASSERT_NE(row, list["scales"].end()) << scale.name;
        EXPECT_EQ((*row)["kind"], sensor.kind);
        EXPECT_EQ((*row)["doi"], scale.doi);
        EXPECT_EQ((*row)[std::string(sensor.quantity) + "0"].get<double>(), scale.line0);
        EXPECT_NE(text.out.find("  " + std::string(scale.name) + "  " + std::string(sensor.what) +
                                ", " + std::string(sensor.symbol) + "0 " +
                                shortestText(scale.line0) + " " + std::string(sensor.unit)),
                  std::string::npos)
            << scale.name;
    }
    EXPECT_NE(text.out.find("akahama2006  diamond Raman edge, nu0 1334 cm-1, to 310 GPa"),
              std::string::npos)
        << text.out;
}

// The program's pressure is the library's, and its esd is split as the thermal state says:
// K_T / V sigma_V from the volume and alpha K_T sigma_T from the temperature.
TEST(PressureCommand, VolumeScaleGivesThePressureWithItsParts) {
    const nlohmann::json result =
        jsonOf(runPressure({"--scale", "au-fei2007", "--volume", "60.12", "--sigma-volume", "0.01",
                            "--temperature", "1500", "--sigma-temperature", "20", "--json"}));
    const PressureScale& gold = *pressureScaleNamed("au-fei2007");
    const ThermalState state = thermalStateAtVolume(gold.model, 60.12, 1500.0);
    ASSERT_EQ(result["rows"].size(), 1U);
    const auto& row = result["rows"][0];
    EXPECT_EQ(row["P"].get<double>(), state.P);
    EXPECT_DOUBLE_EQ(row["esd_volume"].get<double>(), state.KT / 60.12 * 0.01);
    EXPECT_DOUBLE_EQ(row["esd_temperature"].get<double>(), state.alpha * state.KT * 20.0);
    EXPECT_EQ(row["esd_scale"].get<double>(),
              scalePressure(gold, 60.12, 0.01, 1500.0, 20.0).sigmaScale);
    EXPECT_GT(row["esd_scale"].get<double>(), 0.0);
    EXPECT_DOUBLE_EQ(row["esd"].get<double>(), std::hypot(row["esd_volume"].get<double>(),
                                                          row["esd_temperature"].get<double>(),
                                                          row["esd_scale"].get<double>()));
    EXPECT_EQ(result["scale"], "au-fei2007");
    EXPECT_EQ(result["doi"], gold.doi);
}

TEST(PressureCommand, ListsRangesAndStandardInputGiveTheSameRows) {
    const auto pressures = [](const Invocation& run) {
        std::vector<double> values;
        const nlohmann::json result = jsonOf(run);
        for (const auto& row : result["rows"]) {
            values.push_back(row["P"].get<double>());
        }
        return values;
    };
    const std::vector<std::string> common{"--scale", "pt-fei2007", "--temperature",
                                          "2000",    "--json",     "--volume"};
    auto withValues = [&](const std::string& values) {
        std::vector<std::string> arguments = common;
        arguments.push_back(values);
        return arguments;
    };
    const std::vector<double> list = pressures(runPressure(withValues("55,56,57")));
    EXPECT_EQ(list.size(), 3U);
    EXPECT_EQ(pressures(runPressure(withValues("55:57:1"))), list);
    EXPECT_EQ(pressures(runPressure(withValues("-"), "55\n\n56\n57\n")), list);
    // Smaller volumes, higher pressures.
    EXPECT_GT(list[0], list[1]);
    EXPECT_GT(list[1], list[2]);
}

// Across materials the second scale's volume at the gauge's pressure and temperature is the
// volume at which that scale gives the same pressure.
TEST(PressureCommand, ConvertToAnotherMaterialGivesItsVolumeAtTheSameState) {
    const nlohmann::json result =
        jsonOf(runPressure({"--scale", "au-fei2007", "--volume", "62,58", "--temperature", "1800",
                            "--convert-to", "pt-fei2007", "--json"}));
    const PressureScale& platinum = *pressureScaleNamed("pt-fei2007");
    for (const auto& row : result["rows"]) {
        const double P = row["P"].get<double>();
        const double V = row["V_pt-fei2007"].get<double>();
        EXPECT_NEAR(pressureAtVolumeAndTemperature(platinum.model, V, 1800.0), P, 1e-9 * P);
    }
}

// A pressure that the second material never reaches, a tension beyond its spinodal, has no
// volume there: the row says nan and a note says why, once for each reason.
TEST(PressureCommand, ConvertToAVolumeThatDoesNotExistIsTold) {
    const Invocation run = runPressure({"--scale", "pt-fei2007", "--volume", "60,66,68",
                                        "--temperature", "300", "--convert-to", "au-fei2007"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = linesOf(run.out);
    ASSERT_GE(lines.size(), 3U);
    EXPECT_EQ(lines[lines.size() - 3].find("nan"), std::string::npos) << lines[lines.size() - 3];
    for (std::size_t i = lines.size() - 2; i < lines.size(); ++i) {
        EXPECT_NE(lines[i].find("V_au-fei2007 nan"), std::string::npos) << lines[i];
    }
    const PressureScale& platinum = *pressureScaleNamed("pt-fei2007");
    const double P = pressureAtVolumeAndTemperature(platinum.model, 66.0, 300.0);
    EXPECT_EQ(run.err, "isoberg-pressure: note: V_au-fei2007: " +
                           std::string(noVolumeReasonText(NoVolumeReason::TensionBeyondReach)) +
                           " (P = " + shortestText(P) + " and 1 more row)\n");
}

// Within one material the second scale's pressure is taken at the gauge's own volume: a scale
// converted to itself gives its own pressure.
TEST(PressureCommand, ConvertToTheSameMaterialGivesItsPressureAtTheGaugeVolume) {
    const nlohmann::json result =
        jsonOf(runPressure({"--scale", "pt-fei2007", "--volume", "52,58", "--temperature", "900",
                            "--convert-to", "PT-FEI2007", "--json"}));
    for (const auto& row : result["rows"]) {
        EXPECT_EQ(row["P_pt-fei2007"].get<double>(), row["P"].get<double>());
    }
}

TEST(PressureCommand, RubyGivesTheScalesPressureWithItsParts) {
    const nlohmann::json result = jsonOf(
        runPressure({"--ruby", "700.1", "--sigma", "0.02", "--ruby-scale", "shen2020", "--json"}));
    const OpticalScale& ruby = opticalScale(OpticalScaleId::RubyShen2020);
    const GaugePressure p = opticalGaugePressure(ruby, 700.1, ruby.line0);
    const auto& row = result["rows"][0];
    EXPECT_EQ(row["P"].get<double>(), p.P);
    EXPECT_DOUBLE_EQ(row["esd_wavelength"].get<double>(), p.dPdLine * 0.02);
    EXPECT_DOUBLE_EQ(
        row["esd_scale"].get<double>(),
        std::hypot(p.dPdConstants[0] * ruby.sigmas[0], p.dPdConstants[1] * ruby.sigmas[1]));
    // Without --ruby-scale the reading is on Ruby2020.
    EXPECT_EQ(jsonOf(runPressure({"--ruby", "700.1", "--json"}))["rows"][0]["P"].get<double>(),
              p.P);
}

// At temperature the ambient line moves by Datchi's shift: a reading on the moved line is no
// pressure, and the temperature's esd is the line's slope through the scale.
TEST(PressureCommand, RubyAtTemperatureReadsAgainstTheMovedLine) {
    const OpticalScale& ruby = opticalScale(OpticalScaleId::RubyMao1986);
    const double moved = ruby.line0 + rubyTemperatureShift(600.0);
    const nlohmann::json result = jsonOf(runPressure(
        {"--ruby", std::to_string(moved) + "," + std::to_string(moved + 5.0), "--ruby-scale",
         "mao1986", "--temperature", "600", "--sigma-temperature", "10", "--json"}));
    EXPECT_NEAR(result["rows"][0]["P"].get<double>(), 0.0, 1e-5);
    const GaugePressure p = opticalGaugePressure(ruby, moved + 5.0, moved);
    EXPECT_NEAR(result["rows"][1]["P"].get<double>(), p.P, 1e-5);
    EXPECT_NEAR(result["rows"][1]["esd_temperature"].get<double>(),
                -p.dPdLine0 * rubyTemperatureShiftSlope(600.0) * 10.0, 1e-6);
}

TEST(PressureCommand, SmBorateReadsItsOwnLine) {
    const OpticalScale& borate = opticalScale(OpticalScaleId::SmBorateDatchi1997);
    const nlohmann::json result =
        jsonOf(runPressure({"--sm-borate", "690.2", "--sigma", "0.02", "--json"}));
    const GaugePressure p = opticalGaugePressure(borate, 690.2, borate.line0);
    EXPECT_EQ(result["rows"][0]["P"].get<double>(), p.P);
    EXPECT_DOUBLE_EQ(result["rows"][0]["esd"].get<double>(), p.dPdLine * 0.02);
}

TEST(PressureCommand, RubyScaleOfDewaele2004IsTheirPowerLaw) {
    const nlohmann::json result =
        jsonOf(runPressure({"--ruby", "701.1824", "--ruby-scale", "dewaele2004", "--json"}));
    // (1904/9.5)[(701.1824/694.24)^9.5 - 1]: lambda/lambda0 = 1.01 exactly, worked by hand.
    EXPECT_NEAR(result["rows"][0]["P"].get<double>(), 19.869762380869372, 1e-11);
    EXPECT_EQ(result["doi"], "10.1103/PhysRevB.70.094112");
}

// The diamond Raman edge: the pressure of Akahama and Kawamura's law written out here, its esd's
// parts from the reading, the user's ambient edge and the published sigmas of K0 and K'0.
TEST(PressureCommand, RamanEdgeGivesTheDiamondScalesPressureWithItsParts) {
    const nlohmann::json result =
        jsonOf(runPressure({"--raman", "1400,1700", "--sigma", "1", "--wavenumber0", "1333.5",
                            "--sigma-wavenumber0", "0.5", "--json"}));
    EXPECT_EQ(result["scale"], "akahama2006");
    EXPECT_EQ(result["wavenumber0"].get<double>(), 1333.5);
    EXPECT_EQ(result["sigma_wavenumber0"].get<double>(), 0.5);
    ASSERT_EQ(result["rows"].size(), 2U);
    for (const auto& row : result["rows"]) {
        const double nu = row["wavenumber"].get<double>();
        const double nu0 = 1333.5;
        const double x = (nu - nu0) / nu0;
        const double P = 547.0 * x * (1.0 + 0.5 * 2.75 * x);
        const double dPdx = 547.0 * (1.0 + 2.75 * x);
        EXPECT_NEAR(row["P"].get<double>(), P, 1e-12 * P);
        EXPECT_NEAR(row["esd_wavenumber"].get<double>(), dPdx / nu0 * 1.0, 1e-12 * P);
        EXPECT_NEAR(row["esd_wavenumber0"].get<double>(), dPdx * nu / (nu0 * nu0) * 0.5, 1e-12 * P);
        const double sigmaScale =
            std::hypot(x * (1.0 + 1.375 * x) * 11.0, 547.0 * 0.5 * x * x * 0.20);
        EXPECT_NEAR(row["esd_scale"].get<double>(), sigmaScale, 1e-12 * sigmaScale);
        EXPECT_EQ(row["esd_temperature"].get<double>(), 0.0);
        EXPECT_DOUBLE_EQ(row["esd"].get<double>(),
                         std::hypot(row["esd_wavenumber"].get<double>(),
                                    row["esd_wavenumber0"].get<double>(), sigmaScale));
    }
    // The text says wavenumber where the lines say wavelength.
    const Invocation text = runPressure({"--raman", "1400", "--sigma", "1"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("# wavenumber0: 1334\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("wavenumber 1400  P 28.90(76) GPa  esd 0.757 from wavenumber 0.466, "
                            "wavenumber0 0, temperature 0, scale 0.596\n"),
              std::string::npos)
        << text.out;
    EXPECT_EQ(text.out.find("wavelength"), std::string::npos) << text.out;
}

// A cubic gauge's lattice parameter is read as its cell a^3 with sigma 3 a^2 sigma_a: the same
// pressure, and the volume's esd part, as --volume of that cell.
TEST(PressureCommand, LatticeParameterIsReadAsItsCubicCell) {
    const double a = 3.9231;
    const double sigmaA = 2e-4;
    const nlohmann::json fromA = jsonOf(
        runPressure({"--scale", "pt-fei2007", "--lattice", "3.9231", "--sigma-lattice", "2e-4",
                     "--temperature", "1500", "--sigma-temperature", "20", "--json"}));
    const double V = a * a * a;
    const double sigmaV = 3.0 * a * a * sigmaA;
    EXPECT_EQ(fromA["sigma_lattice"].get<double>(), sigmaA);
    const auto& row = fromA["rows"][0];
    EXPECT_EQ(row["a"].get<double>(), a);
    EXPECT_DOUBLE_EQ(row["V"].get<double>(), V);
    const PressureScale& platinum = *pressureScaleNamed("pt-fei2007");
    const ThermalState state = thermalStateAtVolume(platinum.model, row["V"].get<double>(), 1500.0);
    EXPECT_EQ(row["P"].get<double>(), state.P);
    EXPECT_NEAR(row["esd_lattice"].get<double>(), state.KT / V * sigmaV,
                1e-12 * row["esd_lattice"].get<double>());
    EXPECT_DOUBLE_EQ(row["esd_temperature"].get<double>(), state.alpha * state.KT * 20.0);
}

// --temperature takes a list: a row for each reading and temperature, every temperature of one
// reading before the next, each naming its T; each row is the run at that one temperature.
TEST(PressureCommand, TemperatureListGivesARowForEachReadingAndTemperature) {
    const nlohmann::json listed =
        jsonOf(runPressure({"--scale", "au-fei2007", "--volume", "60.12,59", "--temperature",
                            "300:2700:1200", "--sigma-temperature", "10", "--json"}));
    EXPECT_FALSE(listed.contains("temperature"));
    EXPECT_EQ(listed["sigma_temperature"].get<double>(), 10.0);
    ASSERT_EQ(listed["rows"].size(), 6U);
    std::size_t i = 0;
    for (const char* V : {"60.12", "59"}) {
        for (const char* T : {"300", "1500", "2700"}) {
            const nlohmann::json one =
                jsonOf(runPressure({"--scale", "au-fei2007", "--volume", V, "--temperature", T,
                                    "--sigma-temperature", "10", "--json"}));
            EXPECT_EQ(one["temperature"].get<double>(), std::stod(T));
            nlohmann::json expected = one["rows"][0];
            expected["T"] = std::stod(T);
            const auto& row = listed["rows"][i++];
            EXPECT_EQ(row["V"], expected["V"]);
            EXPECT_EQ(row["T"], expected["T"]);
            for (const char* key : {"P", "esd", "esd_volume", "esd_temperature", "esd_scale"}) {
                EXPECT_EQ(row[key], expected[key]) << V << " " << T << " " << key;
            }
        }
    }
    // Ruby at temperatures: each row's ambient line is that of its own temperature.
    const nlohmann::json ruby = jsonOf(runPressure(
        {"--ruby", "700.1", "--ruby-scale", "mao1986", "--temperature", "300,600", "--json"}));
    ASSERT_EQ(ruby["rows"].size(), 2U);
    for (const auto& row : ruby["rows"]) {
        const double T = row["T"].get<double>();
        EXPECT_DOUBLE_EQ(row["wavelength0_at_temperature"].get<double>(),
                         694.24 + rubyTemperatureShift(T));
    }
}

// A reading and its temperature on each line of standard input are the rows of the run at that
// temperature, one run a line.
TEST(PressureCommand, StandardInputGivesEachReadingsTemperature) {
    const Invocation run = runPressure({"--scale", "au-fei2007", "--volume", "-", "--json"},
                                       "60.12 1500\n\n59.8\t2000\n");
    const nlohmann::json rows = jsonOf(run)["rows"];
    ASSERT_EQ(rows.size(), 2U);
    const PressureScale& gold = *pressureScaleNamed("au-fei2007");
    EXPECT_EQ(rows[0]["T"].get<double>(), 1500.0);
    EXPECT_EQ(rows[0]["P"].get<double>(),
              pressureAtVolumeAndTemperature(gold.model, 60.12, 1500.0));
    EXPECT_EQ(rows[1]["T"].get<double>(), 2000.0);
    EXPECT_EQ(rows[1]["P"].get<double>(), pressureAtVolumeAndTemperature(gold.model, 59.8, 2000.0));
    const Invocation text =
        runPressure({"--scale", "au-fei2007", "--volume", "-"}, "60.12 1500\n59.8 2000\n");
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("\nV 60.12  T 1500  P "), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("\nV 59.8  T 2000  P "), std::string::npos) << text.out;
    // Ruby reads each line's temperature as --temperature would.
    const nlohmann::json ruby = jsonOf(runPressure({"--ruby", "-", "--json"}, "700.1,600\n"));
    const nlohmann::json alone =
        jsonOf(runPressure({"--ruby", "700.1", "--temperature", "600", "--json"}));
    EXPECT_EQ(ruby["rows"][0]["P"], alone["rows"][0]["P"]);
    EXPECT_EQ(ruby["rows"][0]["wavelength0_at_temperature"], alone["wavelength0_at_temperature"]);
}

TEST(PressureCommand, TemperaturesOutsideTheScaleAreNotedOnce) {
    const Invocation run =
        runPressure({"--scale", "au-fei2007", "--volume", "60", "--temperature", "300,3500,4000"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(linesOf(run.err).size(), 1U) << run.err;
    EXPECT_NE(run.err.find("3500 K and 1 more temperature are outside the temperatures of "
                           "au-fei2007"),
              std::string::npos)
        << run.err;
}

TEST(PressureCommand, OutsideTheRangeTheValueComesWithANote) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--scale", "au-fei2007", "--volume", "60", "--temperature",
                                   "3500"},
          std::vector<std::string>{"--ruby", "740"}, std::vector<std::string>{"--raman", "1850"},
          std::vector<std::string>{"--ruby", "705", "--temperature", "1000"}}) {
        const Invocation run = runPressure(arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(" P "), std::string::npos);
        ASSERT_EQ(linesOf(run.err).size(), 1U) << run.err;
        EXPECT_TRUE(run.err.starts_with("isoberg-pressure: note: ")) << run.err;
    }
}

// Standard input that opens but cannot be read (a directory) is bad input, not an abort.
TEST(PressureCommand, StandardInputThatCannotBeReadIsBadInput) {
    const std::string directory = std::filesystem::temp_directory_path().string();
    const Invocation run = test::runProgram(ISOBERG_PRESSURE_EXECUTABLE, {"--ruby", "-"}, "",
                                            nullptr, directory.c_str());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "isoberg-pressure: --ruby: cannot read standard input: Is a directory\n");
}

struct BadInput {
    std::vector<std::string> arguments;
    const char* message;
    const char* input = ""; // standard input
};

class PressureBadInput : public testing::TestWithParam<BadInput> {};

TEST_P(PressureBadInput, OneLineAndStatusTwo) {
    const Invocation run = runPressure(GetParam().arguments, GetParam().input);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.out.empty()) << run.out;
    ASSERT_EQ(linesOf(run.err).size(), 1U) << run.err;
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    PressureCommand, PressureBadInput,
    testing::Values(
        BadInput{{"--scale", "au-fie2007", "--volume", "60"}, "nearest: au-fei2007"},
        BadInput{{"--scale", "pt", "--volume", "60"}, "nearest: pt-fei2007"},
        BadInput{{"--scale", "quartz-x2020", "--volume", "60"}, "see isoberg-pressure --list"},
        BadInput{{"--scale", "au-fei2007", "--volume", "60", "--convert-to", "pt-fie2007"},
                 "--convert-to: unknown scale"},
        BadInput{{"--scale", "au-fei2007", "--volume", "60", "--sigma-volume", "-0.1"},
                 "--sigma-volume: must not be below 0"},
        BadInput{{"--scale", "au-fei2007", "--volume", "60", "--sigma-temperature", "-1"},
                 "--sigma-temperature: must not be below 0"},
        BadInput{{"--ruby", "700", "--sigma", "-0.01"}, "--sigma: must not be below 0"},
        BadInput{{"--ruby", "700", "--sigma-temperature", "5"},
                 "--sigma-temperature: needs --temperature"},
        BadInput{{"--scale", "au-fei2007", "--volume", "0"}, "volumes must be above 0"},
        BadInput{{"--scale", "ni-dewaele2008", "--volume", "40", "--temperature", "1500"},
                 "--temperature: ni-dewaele2008 is an isotherm of 295 to 305 K, not for 1500 K"},
        BadInput{{"--scale", "au-fei2007", "--volume", "60", "--temperature", "300,1000",
                  "--convert-to", "cu-dewaele2004"},
                 "cu-dewaele2004 is an isotherm of 293 to 303 K, not for 1000 K"},
        BadInput{{"--scale", "au-fei2007", "--volume", "60", "--temperature", "0"},
                 "--temperature: must be above 0"},
        BadInput{{"--ruby", "694.0"}, "below the ambient line"},
        BadInput{{"--sm-borate", "685.3"}, "below the ambient line"},
        BadInput{{"--ruby", "700", "--ruby-scale", "mao1987"}, "unknown ruby scale"},
        BadInput{{"--ruby", "700", "--ruby-scale", "akahama2006"},
                 "unknown ruby scale \"akahama2006\" (use mao1986, dewaele2004, dewaele2008 or "
                 "shen2020)"},
        BadInput{{"--raman", "1331.9"},
                 "--raman: 1331.9 cm-1 lies below the ambient line 1334 cm-1 by more than the 2 "
                 "cm-1 a reading may scatter"},
        BadInput{{"--raman", "1340", "--wavenumber0", "1345"}, "below the ambient line 1345 cm-1"},
        BadInput{{"--raman", "1400", "--wavenumber0", "0"}, "--wavenumber0: must be above 0"},
        BadInput{{"--raman", "1400", "--sigma-wavenumber0", "-1"},
                 "--sigma-wavenumber0: must not be below 0"},
        BadInput{{"--raman", "1400", "--temperature", "500"}, "calibrated at room temperature"},
        BadInput{{"--raman", "-"}, "--raman: standard input gives temperatures", "1400 300\n"},
        BadInput{{"--raman", "1400", "--sigma-temperature", "1"},
                 "--sigma-temperature: is for --volume, --lattice and --ruby"},
        BadInput{{"--raman", "1400", "--wavelength0", "694.2"},
                 "--wavelength0: is for --ruby and --sm-borate"},
        BadInput{{"--ruby", "700", "--wavenumber0", "1333"}, "--wavenumber0: is for --raman"},
        BadInput{{"--raman", "1400", "--ruby-scale", "shen2020"}, "--ruby-scale: is for --ruby"},
        BadInput{{"--raman", "1400", "--ruby", "700"}, "exactly one"},
        BadInput{{"--raman", "wave"}, "--raman"},
        BadInput{{"--lattice", "3.9"}, "--lattice: needs --scale"},
        BadInput{{"--scale", "pt-fei2007", "--lattice", "0"},
                 "--lattice: lattice parameters must be above 0"},
        BadInput{{"--scale", "pt-fei2007", "--lattice", "3.9", "--sigma-volume", "0.1"},
                 "--sigma-volume: is for --volume"},
        BadInput{{"--scale", "pt-fei2007", "--volume", "60", "--sigma-lattice", "0.1"},
                 "--sigma-lattice: is for --lattice"},
        BadInput{{"--scale", "pt-fei2007", "--lattice", "3.9", "--sigma-lattice", "-0.1"},
                 "--sigma-lattice: must not be below 0"},
        BadInput{{"--scale", "pt-fei2007", "--lattice", "3.9", "--volume", "60"}, "exactly one"},
        BadInput{{"--scale", "au-fei2007", "--volume", "60", "--temperature", "300,0"},
                 "--temperature: must be above 0"},
        BadInput{{"--scale", "au-fei2007", "--volume", "1:4000:1", "--temperature", "300:3000:1"},
                 "--temperature: the readings at each temperature make more than 10000000 rows"},
        BadInput{{"--scale", "au-fei2007", "--volume", "60", "--temperature", "-"},
                 "--temperature: takes a list or a range"},
        BadInput{{"--scale", "au-fei2007", "--volume", "60", "--temperature", "300:200:100"},
                 "--temperature: the range step has the wrong sign"},
        BadInput{{"--scale", "au-fei2007", "--volume", "-", "--temperature", "300"},
                 "--temperature: standard input gives each reading's temperature already",
                 "60 1500\n"},
        BadInput{{"--scale", "au-fei2007", "--volume", "-"},
                 "--volume: line 2 of standard input: holds 1 value where the first line holds 2",
                 "60 1500\n61\n"},
        BadInput{{"--scale", "au-fei2007", "--volume", "-", "--sigma-volume", "0.1"},
                 "--volume: temperatures must be above 0, not -5",
                 "60 -5\n"},
        BadInput{{"--ruby", "-", "--sigma-temperature", "2"},
                 "--ruby: line 1 of standard input: holds 3 values, at most 2",
                 "700 300 1\n"},
        BadInput{{"--sm-borate", "690", "--temperature", "500"}, "independent of temperature"},
        BadInput{{"--volume", "60"}, "needs --scale"},
        BadInput{{"--ruby", "700", "--volume", "60", "--scale", "au-fei2007"}, "exactly one"},
        BadInput{{"--ruby", "700", "--scale", "au-fei2007"}, "--scale: is for --volume"},
        BadInput{{"--scale", "au-fei2007", "--volume", "60", "--ruby-scale", "mao1986"},
                 "--ruby-scale: is for --ruby"},
        BadInput{{"--ruby", "seven"}, "--ruby"}, BadInput{{"--list", "--ruby", "700"}, "--list"}));

} // namespace
} // namespace isoberg

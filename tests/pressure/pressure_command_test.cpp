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
    for (const char* option : {"--scale", "--volume", "--ruby", "--sm-borate", "--convert-to",
                               "--list", "--json", "--sigma-temperature"}) {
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
    }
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
    const GaugePressure p = opticalGaugePressure(ruby, 700.1, ruby.wavelength0);
    const auto& row = result["rows"][0];
    EXPECT_EQ(row["P"].get<double>(), p.P);
    EXPECT_DOUBLE_EQ(row["esd_wavelength"].get<double>(), p.dPdWavelength * 0.02);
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
    const double moved = ruby.wavelength0 + rubyTemperatureShift(600.0);
    const nlohmann::json result = jsonOf(runPressure(
        {"--ruby", std::to_string(moved) + "," + std::to_string(moved + 5.0), "--ruby-scale",
         "mao1986", "--temperature", "600", "--sigma-temperature", "10", "--json"}));
    EXPECT_NEAR(result["rows"][0]["P"].get<double>(), 0.0, 1e-5);
    const GaugePressure p = opticalGaugePressure(ruby, moved + 5.0, moved);
    EXPECT_NEAR(result["rows"][1]["P"].get<double>(), p.P, 1e-5);
    EXPECT_NEAR(result["rows"][1]["esd_temperature"].get<double>(),
                -p.dPdWavelength0 * rubyTemperatureShiftSlope(600.0) * 10.0, 1e-6);
}

TEST(PressureCommand, SmBorateReadsItsOwnLine) {
    const OpticalScale& borate = opticalScale(OpticalScaleId::SmBorateDatchi1997);
    const nlohmann::json result =
        jsonOf(runPressure({"--sm-borate", "690.2", "--sigma", "0.02", "--json"}));
    const GaugePressure p = opticalGaugePressure(borate, 690.2, borate.wavelength0);
    EXPECT_EQ(result["rows"][0]["P"].get<double>(), p.P);
    EXPECT_DOUBLE_EQ(result["rows"][0]["esd"].get<double>(), p.dPdWavelength * 0.02);
}

TEST(PressureCommand, OutsideTheRangeTheValueComesWithANote) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--scale", "au-fei2007", "--volume", "60", "--temperature",
                                   "3500"},
          std::vector<std::string>{"--ruby", "740"},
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
};

class PressureBadInput : public testing::TestWithParam<BadInput> {};

TEST_P(PressureBadInput, OneLineAndStatusTwo) {
    const Invocation run = runPressure(GetParam().arguments);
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
        BadInput{{"--scale", "au-fei2007", "--volume", "60", "--temperature", "0"},
                 "--temperature: must be above 0"},
        BadInput{{"--ruby", "694.0"}, "below the ambient line"},
        BadInput{{"--sm-borate", "685.3"}, "below the ambient line"},
        BadInput{{"--ruby", "700", "--ruby-scale", "mao1987"}, "unknown ruby scale"},
        BadInput{{"--sm-borate", "690", "--temperature", "500"}, "independent of temperature"},
        BadInput{{"--volume", "60"}, "needs --scale"},
        BadInput{{"--ruby", "700", "--volume", "60", "--scale", "au-fei2007"}, "exactly one"},
        BadInput{{"--ruby", "700", "--scale", "au-fei2007"}, "--scale: is for --volume"},
        BadInput{{"--scale", "au-fei2007", "--volume", "60", "--ruby-scale", "mao1986"},
                 "--ruby-scale: is for --ruby readings"},
        BadInput{{"--ruby", "seven"}, "--ruby"}, BadInput{{"--list", "--ruby", "700"}, "--list"}));

} // namespace
} // namespace isoberg

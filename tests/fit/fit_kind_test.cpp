#include "run_fit.h"

#include "fit/fit_kind.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace isoberg::test {
namespace {

const std::string mgo = ISOBERG_MGO_DATA;

// How a user gives each choice on isoberg-fit's command line.
const std::map<FitChoice, std::vector<std::string>> choiceArguments{
    {FitChoice::Energies, {"--energy"}},
    {FitChoice::Thermal, {"--thermal", "mgd"}},
    {FitChoice::CompareThermal, {"--compare-thermal", "mgd,hp"}},
    {FitChoice::Temperature, {"--temperature", "300"}},
    {FitChoice::Weights, {"--weights", "none"}},
    {FitChoice::EsdScaling, {"--esd", "unscaled"}},
    {FitChoice::Gauge, {"--scale", "pt-fei2007"}},
    {FitChoice::CrystalSystem, {"--system", "cubic"}},
    {FitChoice::Axis, {"--axis", "a"}},
    {FitChoice::EveryAxis, {"--axes"}},
    {FitChoice::AtomsPerFormulaUnit, {"--natoms", "2"}},
    {FitChoice::Z, {"--z", "4"}},
    {FitChoice::Tref, {"--tref", "300"}},
    {FitChoice::VolumeUnit, {"--volume-unit", "A3"}},
    {FitChoice::EnergyUnit, {"--energy-unit", "Ry"}},
    {FitChoice::CellAtoms, {"--atoms", "4"}},
    {FitChoice::CompareOrders, {"--compare-orders"}},
    {FitChoice::Bands, {"--bands", "95", "--plot", testing::TempDir() + "refused-bands.pdf"}},
};

// Every choice a kind refuses is refused by the program under the option that gives it, with the
// kind's reason, before anything is read or written.
TEST(FitKinds, TheProgramRefusesWhatEachKindRefusesUnderItsOwnOption) {
    for (const FitKind kind :
         {FitKind::PressureVolume, FitKind::OverTemperature, FitKind::EnergyVolume}) {
        const FitKindInfo& info = fitKindInfo(kind);
        ASSERT_FALSE(info.refuses.empty()) << info.name;
        for (const FitRefusal& refusal : info.refuses) {
            std::vector<std::string> arguments{mgo};
            if (kind == FitKind::OverTemperature) {
                arguments.insert(arguments.end(), {"--thermal", "mgd"});
            } else if (kind == FitKind::EnergyVolume) {
                arguments.emplace_back("--energy");
            }
            const std::vector<std::string>& given = choiceArguments.at(refusal.choice);
            arguments.insert(arguments.end(), given.begin(), given.end());
            SCOPED_TRACE(std::string(info.name) + " with " + given.front());
            const Invocation run = runFit(arguments);
            EXPECT_EQ(run.status, 2);
            EXPECT_TRUE(run.out.empty()) << run.out;
            EXPECT_FALSE(std::filesystem::exists(testing::TempDir() + "refused-bands.pdf"));
            EXPECT_EQ(
                run.err.rfind("isoberg-fit: " + given.front() + ": " + std::string(refusal.why), 0),
                0U)
                << run.err;
            if (refusal.instead) {
                const std::string& instead = choiceArguments.at(*refusal.instead).front();
                EXPECT_NE(run.err.find(instead), std::string::npos) << run.err;
            }
        }
    }
}

// The kind follows from the choices that select it, a thermal model before energies.
TEST(FitKinds, TheChoicesThatSelectAKind) {
    EXPECT_EQ(fitKindOf(false, false), FitKind::PressureVolume);
    EXPECT_EQ(fitKindOf(false, true), FitKind::OverTemperature);
    EXPECT_EQ(fitKindOf(true, false), FitKind::EnergyVolume);
    EXPECT_EQ(fitKindOf(true, true), FitKind::OverTemperature);
}

// --fix and --start name what any compared model refines, and what the order implies (refused
// for its own reason); E0 only where energies are fitted.
TEST(FitKinds, TheParametersAFitMayBeGiven) {
    FitSettings settings;
    settings.eosOrder = 3;
    const auto keywords = [](const std::vector<Parameter>& parameters) {
        std::string text;
        for (const Parameter parameter : parameters) {
            text += std::string(parameterInfo(parameter).keyword) + " ";
        }
        return text;
    };
    EXPECT_EQ(keywords(nameableParametersOf(FitKind::PressureVolume, settings, {})),
              "v0 k0 kp0 kpp0 ");
    EXPECT_EQ(keywords(nameableParametersOf(FitKind::EnergyVolume, settings, {})),
              "e0 v0 k0 kp0 kpp0 ");
    const std::string both = keywords(nameableParametersOf(
        FitKind::OverTemperature, settings,
        {ThermalKind::MieGrueneisenDebye, ThermalKind::HollandPowellEinstein}));
    for (const std::string keyword : {"theta0", "gamma0", "q0", "thetae", "kpp0"}) {
        EXPECT_NE(both.find(keyword + " "), std::string::npos) << keyword << " in " << both;
    }
    const Invocation implied = runFit({mgo, "--fix", "kpp0=-0.02"});
    EXPECT_EQ(implied.status, 2);
    EXPECT_NE(implied.err.find("--fix:"), std::string::npos) << implied.err;
    const Invocation compared =
        runFit({ISOBERG_MGO_PVT_DATA, "--compare-thermal", "mgd,hp", "--natoms", "2", "--z", "4",
                "--volume-unit", "A3", "--fix", "thetae=600"});
    EXPECT_EQ(compared.status, 0) << compared.err;
    EXPECT_NE(compared.out.find("hp"), std::string::npos) << compared.out;
}

} // namespace
} // namespace isoberg::test

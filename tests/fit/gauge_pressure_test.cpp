#include "fit/eos_fit.h"
#include "fit/gauge_pressure.h"
#include "fit/pv_data.h"
#include "model/number_text.h"

#include "engine/thermal_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>

namespace isoberg {
namespace {

PressureGauge gaugeNamed(std::string_view name) {
    Result<PressureGauge> gauge = findPressureGauge(name);
    EXPECT_TRUE(gauge) << gauge.problem().message();
    return gauge ? *gauge : PressureGauge{};
}

PvData readWith(const std::string& text, const PvReadOptions& options) {
    PvReadError error;
    const auto data = readPvData(text, options, error);
    EXPECT_TRUE(data) << error.message << " (line " << error.line << ", column " << error.column
                      << ")";
    return data.value_or(PvData{});
}

double standardDeviation(const std::vector<double>& values) {
    double mean = 0.0;
    for (const double value : values) {
        mean += value;
    }
    mean /= static_cast<double>(values.size());
    double sum = 0.0;
    for (const double value : values) {
        sum += (value - mean) * (value - mean);
    }
    return std::sqrt(sum / static_cast<double>(values.size() - 1));
}

constexpr int monteCarloDraws = 20000;

// sigP of a volume gauge is the spread of P(V, T) over the scatter of the standard's volume and
// temperature: a Monte Carlo of both, at points over the scales' ranges.
struct VolumeCase {
    std::string_view scale;
    double V;
    double sigV;
    double T;
    double sigT;
};

class VolumeGaugeSigma : public testing::TestWithParam<VolumeCase> {};

TEST_P(VolumeGaugeSigma, AgreesWithAMonteCarloOfVolumeAndTemperature) {
    const VolumeCase c = GetParam();
    const PressureGauge gauge = gaugeNamed(c.scale);
    ASSERT_NE(gauge.volumeScale, nullptr);
    const auto pressure = gaugePointPressure(gauge, {GaugeKind::Volume, c.V, c.sigV}, c.T, c.sigT);
    ASSERT_TRUE(pressure) << pressure.problem().message();
    std::mt19937_64 random(20260215);
    std::normal_distribution<double> volume(c.V, c.sigV);
    std::normal_distribution<double> temperature(c.T, c.sigT);
    std::vector<double> drawn;
    drawn.reserve(monteCarloDraws);
    for (int i = 0; i < monteCarloDraws; ++i) {
        drawn.push_back(pressureAtVolumeAndTemperature(gauge.volumeScale->model, volume(random),
                                                       c.sigT > 0.0 ? temperature(random) : c.T));
    }
    EXPECT_NEAR(pressure->sigma / standardDeviation(drawn), 1.0, 0.05);
    EXPECT_NEAR(pressure->P, pressureAtVolumeAndTemperature(gauge.volumeScale->model, c.V, c.T),
                1e-12 * std::abs(pressure->P) + 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Scales, VolumeGaugeSigma,
                         testing::Values(VolumeCase{"pt-fei2007", 58.4, 0.02, 300.0, 10.0},
                                         VolumeCase{"pt-fei2007", 57.3, 0.03, 2000.0, 180.0},
                                         VolumeCase{"au-fei2007", 62.0, 0.05, 1500.0, 100.0},
                                         VolumeCase{"ne-fei2007", 30.0, 0.1, 300.0, 0.0}));

// A cubic standard's lattice parameter gives the cell a^3 and its sigma 3 a^2 sigma_a: the
// pressure of an aStd column is that of a Vstd column holding the cell.
TEST(GaugeColumns, LatticeParameterGivesTheCubicCellAndItsSigma) {
    for (const double a : {3.9231, 3.8824, 3.70}) {
        const double sigmaA = 4e-4;
        const GaugeVolume cell = cubicCellVolume(a, sigmaA);
        EXPECT_DOUBLE_EQ(cell.V, std::pow(a, 3.0));
        const double step = 1e-6;
        const double slope = (std::pow(a + step, 3.0) - std::pow(a - step, 3.0)) / (2.0 * step);
        EXPECT_NEAR(cell.sigma, slope * sigmaA, 1e-8 * cell.sigma);

        PvReadOptions options;
        options.gauge = gaugeNamed("pt-fei2007");
        std::ostringstream lattice;
        lattice << "V,T,aStd,sigaStd\n70,1500," << a << ',' << sigmaA << '\n';
        std::ostringstream volume;
        volume.precision(17);
        volume << "V,T,Vstd,sigVstd\n70,1500," << cell.V << ',' << cell.sigma << '\n';
        const PvData fromA = readWith(lattice.str(), options);
        const PvData fromV = readWith(volume.str(), options);
        ASSERT_EQ(fromA.points.size(), 1U);
        ASSERT_EQ(fromV.points.size(), 1U);
        EXPECT_NEAR(fromA.points[0].P, fromV.points[0].P, 1e-12 * std::abs(fromV.points[0].P));
        EXPECT_NEAR(fromA.points[0].sigP, fromV.points[0].sigP, 1e-9 * fromV.points[0].sigP);
        EXPECT_EQ(fromA.pressureScale, "pt-fei2007");
        EXPECT_EQ(fromA.gaugePressures, 1U);
    }
}

// A ruby line read from a lambda column gives the pressure of the optical scale at the row's
// temperature, and sigP the spread over the line's and the temperature's scatter.
TEST(GaugeColumns, RubyLineGivesTheOpticalScalesPressureAndSigma) {
    PvReadOptions options;
    options.gauge = gaugeNamed("shen2020");
    options.allTemperatures = true;
    const PvData data = readWith("V,T,sigT,lambda,sigLambda\n70,300,0,700.1,0.02\n"
                                 "69,600,20,705.5,0.03\n",
                                 options);
    ASSERT_EQ(data.points.size(), 2U);
    const OpticalScale& scale = *opticalScaleNamed("shen2020");
    std::mt19937_64 random(7);
    for (const PvPoint& point : data.points) {
        const double wavelength = point.row == 1 ? 700.1 : 705.5;
        const double sigma = point.row == 1 ? 0.02 : 0.03;
        OpticalReading reading{wavelength, sigma, scale.line0, 0.0, point.T, point.sigT};
        EXPECT_EQ(point.P, opticalPressure(scale, reading).P);
        std::normal_distribution<double> line(wavelength, sigma);
        std::normal_distribution<double> temperature(point.T, point.sigT);
        std::vector<double> drawn;
        drawn.reserve(monteCarloDraws);
        for (int i = 0; i < monteCarloDraws; ++i) {
            OpticalReading one = reading;
            one.line = line(random);
            one.T = point.sigT > 0.0 ? temperature(random) : point.T;
            drawn.push_back(opticalPressure(scale, one).P);
        }
        EXPECT_NEAR(point.sigP / standardDeviation(drawn), 1.0, 0.05) << "row " << point.row;
    }
    EXPECT_EQ(data.pressureScale, "shen2020");
    EXPECT_EQ(data.pressureUnit, "GPa");
}

// A diamond Raman edge read from a nu column gives the pressure of akahama2006 and sigP the
// spread over the edge's scatter; the scale's own sigmas shift every point alike and stay out.
TEST(GaugeColumns, RamanEdgeGivesTheDiamondScalesPressureAndSigma) {
    PvReadOptions options;
    options.gauge = gaugeNamed("akahama2006");
    const PvData data = readWith("V,sigV,nu,sigNu\n70,0.01,1400,1\n66,0.01,1500.5,2\n", options);
    ASSERT_EQ(data.points.size(), 2U);
    const OpticalScale& scale = *opticalScaleNamed("akahama2006");
    std::mt19937_64 random(11);
    for (const PvPoint& point : data.points) {
        const double nu = point.row == 1 ? 1400.0 : 1500.5;
        const double sigma = point.row == 1 ? 1.0 : 2.0;
        const double x = (nu - 1334.0) / 1334.0;
        EXPECT_NEAR(point.P, 547.0 * x * (1.0 + 0.5 * 2.75 * x), 1e-12 * point.P);
        std::normal_distribution<double> edge(nu, sigma);
        std::vector<double> drawn;
        drawn.reserve(monteCarloDraws);
        for (int i = 0; i < monteCarloDraws; ++i) {
            drawn.push_back(opticalGaugePressure(scale, edge(random), scale.line0).P);
        }
        EXPECT_NEAR(point.sigP / standardDeviation(drawn), 1.0, 0.05) << "row " << point.row;
    }
    EXPECT_EQ(data.pressureScale, "akahama2006");
    EXPECT_TRUE(data.warnings.empty());
    // Without sigNu the warning names the sigma column the edge lacks.
    const PvData bare = readWith("V,nu\n70,1400\n", options);
    ASSERT_EQ(bare.warnings.size(), 1U);
    EXPECT_NE(bare.warnings[0].find("(sigNu)"), std::string::npos) << bare.warnings[0];
}

// Each gauge column is read by the scales of its kind of reading alone.
TEST(GaugeColumns, EachKindIsReadByItsScales) {
    for (const GaugeColumn& column : gaugeColumns) {
        EXPECT_EQ(&gaugeColumnOf(column.kind), &column);
        for (const std::string& name : pressureGaugeNames()) {
            const PressureGauge gauge = gaugeNamed(name);
            const bool reads =
                gauge.volumeScale != nullptr
                    ? column.kind == GaugeKind::Volume || column.kind == GaugeKind::LatticeParameter
                    : column.kind == (gauge.opticalScale->sensor == OpticalSensor::Diamond
                                          ? GaugeKind::Wavenumber
                                          : GaugeKind::Wavelength);
            EXPECT_EQ(gauge.reads(column.kind), reads) << name << " " << pvColumnName(column.value);
            if (!reads) {
                const auto refused =
                    gaugePointPressure(gauge, {column.kind, 1400.0, 0.0}, std::nullopt, 0.0);
                EXPECT_FALSE(refused) << name;
            }
        }
    }
    EXPECT_EQ(gaugeColumnNamesText(), "Vstd, aStd, lambda or nu");
}

// The gauge wins over a P column; a row without a reading keeps the file's P.
TEST(GaugeColumns, RowWithoutAReadingKeepsTheFilesPressure) {
    PvReadOptions options;
    options.gauge = gaugeNamed("pt-fei2007");
    const PvData data = readWith("P,sigP,V,a_Pt\n0,0,74.7,0\n99,1,70,3.90\n4,0.1,73,\n", [&] {
        PvReadOptions mapped = options;
        mapped.columnNames = {{PvColumn::AStd, "a_Pt"}};
        return mapped;
    }());
    ASSERT_EQ(data.points.size(), 3U);
    EXPECT_EQ(data.points[0].P, 0.0);
    EXPECT_EQ(data.points[2].P, 4.0);
    EXPECT_EQ(data.points[2].sigP, 0.1);
    const auto gauge = gaugePointPressure(
        options.gauge.value(), {GaugeKind::LatticeParameter, 3.90, 0.0}, std::nullopt, 0.0);
    ASSERT_TRUE(gauge);
    EXPECT_EQ(data.points[1].P, gauge->P);
    EXPECT_EQ(data.gaugePressures, 1U);
}

struct RefusedCase {
    std::string_view name;
    std::string text;
    std::string_view scale; // empty: none
    std::string message;    // a part of the message
    std::size_t column;
};

class GaugeRefusal : public testing::TestWithParam<RefusedCase> {};

TEST_P(GaugeRefusal, SaysWhy) {
    const RefusedCase c = GetParam();
    PvReadOptions options;
    if (!c.scale.empty()) {
        options.gauge = gaugeNamed(c.scale);
    }
    PvReadError error;
    EXPECT_FALSE(readPvData(c.text, options, error));
    EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
    EXPECT_EQ(error.column, c.column) << error.message;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GaugeRefusal,
    testing::Values(
        RefusedCase{"GaugeWithoutScale", "V,aStd\n70,3.9\n", "", "need a scale", 2},
        RefusedCase{"ScaleWithoutGauge", "P,V\n1,70\n", "pt-fei2007", "no gauge column", 0},
        RefusedCase{"TwoGauges", "V,aStd,Vstd\n70,3.9,59\n", "pt-fei2007", "two gauge columns", 3},
        RefusedCase{"OpticalScaleOnAVolume", "V,Vstd\n70,59\n", "shen2020", "optical scale", 2},
        RefusedCase{"VolumeScaleOnALine", "V,lambda\n70,700\n", "au-fei2007", "volume scale", 2},
        RefusedCase{"NoReadingAndNoP", "V,aStd\n70,3.9\n69,0\n", "pt-fei2007",
                    "row 2 has no gauge reading and no P", 2},
        RefusedCase{"LineBelowAmbient", "V,lambda\n70,690\n", "mao1986", "below the ambient", 2},
        RefusedCase{"IsothermAtAnotherTemperature", "V,Vstd,T\n70,43,300\n69,42,1500\n",
                    "ni-dewaele2008",
                    "ni-dewaele2008 is an isotherm of 295 to 305 K, not for 1500 K", 2},
        RefusedCase{"RubyScaleOnARamanEdge", "V,nu\n70,1400\n", "shen2020",
                    "the scale shen2020 is an optical scale: it reads lambda, not nu", 2},
        RefusedCase{"RamanScaleOnALine", "V,sigV,lambda\n70,0.1,700\n", "akahama2006",
                    "the scale akahama2006 is an optical scale: it reads nu, not lambda", 3},
        RefusedCase{"VolumeScaleOnARamanEdge", "V,nu\n70,1400\n", "pt-fei2007",
                    "it reads Vstd or aStd, not nu", 2},
        RefusedCase{"EdgeBelowAmbient", "V,nu\n70,1331\n", "akahama2006",
                    "the line 1331 cm-1 lies below the ambient line 1334 cm-1 of akahama2006", 2},
        RefusedCase{"LineAndEdge", "V,lambda,nu\n70,700,1400\n", "akahama2006",
                    "two gauge columns, lambda and nu", 3},
        RefusedCase{"NeitherPNorGauge", "V,sigV\n70,0.1\n", "", "no P column", 0}),
    [](const testing::TestParamInfo<RefusedCase>& tested) {
        return std::string(tested.param.name);
    });

std::string mgoText() {
    std::ifstream file(ISOBERG_MGO_PVT_DATA);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Dewaele et al. (2000) computed each pressure from the lattice parameter of the Pt mixed with
// the MgO, with the Pt scale of their time; pt-fei2007 read from the same lattice parameters
// reproduces the published pressures at 300 K to a few tenths of a GPa on average (1.3 GPa at
// most), and at 1750-2474 K gives pressures higher by 2.6 GPa on average (7.6 at most): the
// thermal pressure of Pt in pt-fei2007 is larger than in the older scale.
TEST(GaugeColumns, PtStandardOfTheMgODataReproducesThePublishedPressures) {
    const std::string text = mgoText();
    PvReadOptions published;
    published.allTemperatures = true;
    PvReadOptions fromPt = published;
    fromPt.columnNames = {{PvColumn::AStd, "a_Pt"}};
    fromPt.gauge = gaugeNamed("pt-fei2007");
    const PvData file = readWith(text, published);
    const PvData scale = readWith(text, fromPt);
    ASSERT_EQ(file.points.size(), scale.points.size());
    ASSERT_EQ(scale.gaugePressures, file.points.size() - 1); // the ambient row has no Pt
    struct Group {
        std::size_t count = 0;
        double sum = 0.0;
        double largest = 0.0;
    };
    std::map<bool, Group> groups; // by hot (above 1000 K) or not
    for (std::size_t i = 0; i < file.points.size(); ++i) {
        const PvPoint& given = file.points[i];
        const PvPoint& made = scale.points[i];
        if (made.P == given.P && made.sigP == given.sigP) {
            continue; // the ambient row keeps the file's P
        }
        const double difference = made.P - given.P;
        Group& group = groups[given.T > 1000.0];
        ++group.count;
        group.sum += difference;
        group.largest = std::max(group.largest, std::abs(difference));
    }
    for (const auto& [hot, group] : groups) {
        const double mean = group.sum / static_cast<double>(group.count);
        std::cout << (hot ? "1750-2474 K" : "300 K") << ": " << group.count
                  << " points, mean P(pt-fei2007) - P(file) " << mean
                  << " GPa, largest |difference| " << group.largest << " GPa\n";
        if (hot) {
            EXPECT_GT(mean, 2.0);
            EXPECT_LT(mean, 3.0);
            EXPECT_LT(group.largest, 8.0);
        } else {
            EXPECT_LT(std::abs(mean), 0.5);
            EXPECT_LT(group.largest, 1.5);
        }
    }
    EXPECT_EQ(groups.size(), 2U);
}

// A gauge without its sigma column and points beyond the scale's temperatures are said, never
// passed over: the data carry the warnings and every fit of them too.
struct GaugeWarningCase {
    const char* name;
    const char* text;
    bool sigmaWarning;
    std::vector<std::size_t> outsideRows;
};

class GaugeWarnings : public ::testing::TestWithParam<GaugeWarningCase> {};

TEST_P(GaugeWarnings, AreCarriedByTheDataAndTheFit) {
    const GaugeWarningCase& c = GetParam();
    PvReadOptions options;
    options.gauge = gaugeNamed("pt-fei2007");
    options.allTemperatures = true;
    const PvData data = readWith(c.text, options);
    const auto has = [](const std::vector<std::string>& warnings, std::string_view part) {
        return std::ranges::any_of(warnings, [part](const std::string& warning) {
            return warning.find(part) != std::string::npos;
        });
    };
    EXPECT_EQ(has(data.warnings, "no sigma column (sigaStd)"), c.sigmaWarning);
    std::vector<std::size_t> outside;
    for (const PvPoint& point : data.points) {
        if (point.outsideScale) {
            outside.push_back(point.row);
        }
    }
    EXPECT_EQ(outside, c.outsideRows);
    EXPECT_EQ(has(data.warnings, "extrapolation"), !c.outsideRows.empty());
    if (!c.outsideRows.empty()) {
        const PressureScale& scale = *options.gauge->volumeScale;
        EXPECT_TRUE(has(data.warnings, shortestText(scale.highestTemperature) + " K"));
        std::string rows = c.outsideRows.size() == 1 ? "(row " : "(rows ";
        for (std::size_t i = 0; i < c.outsideRows.size(); ++i) {
            rows += (i == 0 ? "" : ", ") + std::to_string(c.outsideRows[i]);
        }
        EXPECT_TRUE(has(data.warnings, rows + ")")) << rows;
    }
    // An isothermal fit of the points carries them beside its own.
    FitOptions fit;
    fit.parameters[indexOf(Parameter::Kp0)] = ParameterChoice{false, 5.0};
    PvData oneTemperature = data;
    std::erase_if(oneTemperature.points,
                  [&](const PvPoint& point) { return point.T != data.points.front().T; });
    fit.temperature = oneTemperature.points.front().T;
    const FitResult result = fitEquationOfState(oneTemperature, fit);
    ASSERT_TRUE(result.converged()) << result.message;
    for (const std::string& warning : data.warnings) {
        EXPECT_TRUE(has(result.warnings, warning)) << warning;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Gauges, GaugeWarnings,
    ::testing::Values(
        GaugeWarningCase{"sigmas given, temperatures inside",
                         "V,sigV,T,aStd,sigaStd\n70,0.01,300,3.90,0.0002\n69,0.01,300,3.88,0.0002\n"
                         "68,0.01,300,3.86,0.0002\n",
                         false,
                         {}},
        GaugeWarningCase{"no sigma column",
                         "V,sigV,T,sigT,aStd\n70,0.01,300,5,3.90\n69,0.01,300,5,3.88\n"
                         "68,0.01,300,5,3.86\n",
                         true,
                         {}},
        GaugeWarningCase{
            "rows beyond the scale's temperatures",
            "V,sigV,T,aStd,sigaStd\n70,0.01,3500,3.95,0.0002\n69,0.01,3500,3.93,0.0002\n"
            "68,0.01,3500,3.91,0.0002\n67,0.01,300,3.86,0.0002\n",
            false,
            {1, 2, 3}}),
    [](const ::testing::TestParamInfo<GaugeWarningCase>& param) {
        std::string name = param.param.name;
        std::ranges::replace_if(
            name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

TEST(GaugeNames, UnknownNameOffersTheNearestOfBothSorts) {
    for (const auto& [typed, offered] :
         {std::pair{"pt-fie2007", "pt-fei2007"}, std::pair{"shen2002", "shen2020"},
          std::pair{"dewaele2080", "dewaele2008"}, std::pair{"akahama2060", "akahama2006"}}) {
        const Result<PressureGauge> gauge = findPressureGauge(typed);
        ASSERT_FALSE(gauge);
        EXPECT_NE(gauge.problem().message().find(offered), std::string::npos)
            << gauge.problem().message();
    }
    EXPECT_TRUE(findPressureGauge("PT-FEI2007"));
    EXPECT_TRUE(findPressureGauge("Shen2020"));
}

} // namespace
} // namespace isoberg

#include "fit/fit_report.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <sstream>

namespace isoberg {
namespace {

struct EsdCase {
    double value;
    double esd;
    const char* text;
};

class EsdNotation : public testing::TestWithParam<EsdCase> {};

TEST_P(EsdNotation, TwoDigitsOfTheEsdFixTheLastDecimal) {
    EXPECT_EQ(esdNotation(GetParam().value, GetParam().esd), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Values, EsdNotation,
    testing::Values(EsdCase{163.955, 3.47, "164.0(35)"}, EsdCase{74.7441, 0.00862, "74.7441(86)"},
                    EsdCase{3.5949, 0.308, "3.59(31)"}, EsdCase{159.707, 1.04, "159.7(10)"},
                    EsdCase{2.0, 0.996, "2.0(10)"}, EsdCase{1234.5, 12.3, "1235(12)"},
                    EsdCase{1234.5, 123.0, "1230(120)"}, EsdCase{-0.0236, 0.0041, "-0.0236(41)"},
                    EsdCase{5.0, 0.0, "5"}));

PvData mgoData() {
    std::ifstream file(ISOBERG_MGO_DATA, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    PvReadError error;
    return readPvData(text, {}, error).value();
}

FitResult mgoFit() {
    FitOptions options;
    options.temperature = 300.0;
    return fitEquationOfState(mgoData(), options);
}

TEST(FitReportJson, CarriesTheModelWithItsCovariance) {
    const FitResult fit = mgoFit();
    ASSERT_TRUE(fit.converged());
    std::ostringstream out;
    ASSERT_TRUE(writeFitReport(fit, mgoData(), ReportFormat::Json, out));
    const auto report = nlohmann::json::parse(out.str());
    const auto& model = report.at("model");
    EXPECT_EQ(model.at("eos"), "birch-murnaghan");
    EXPECT_EQ(model.at("order"), 3);
    // Numbers read back to the same doubles.
    EXPECT_EQ(model.at("V0").get<double>(), fit.model.parameters.V0);
    EXPECT_EQ(model.at("K0").get<double>(), fit.model.parameters.K0);
    EXPECT_EQ(model.at("Kp0").get<double>(), fit.model.parameters.Kp0);
    EXPECT_EQ(model.at("Kpp0").get<double>(), fit.model.parameters.Kpp0);
    EXPECT_EQ(model.at("implied"), nlohmann::json::array({"Kpp0"}));
    EXPECT_EQ(model.at("temperature"), 300.0);
    EXPECT_EQ(model.at("Tref"), 300.0);
    const auto& covariance = model.at("covariance");
    EXPECT_EQ(covariance.at("parameters"), nlohmann::json::array({"V0", "K0", "Kp0"}));
    EXPECT_EQ(covariance.at("esd"), "scaled");
    EXPECT_EQ(covariance.at("matrix").at(1).at(1).get<double>(), fit.covariance(1, 1));
    EXPECT_EQ(covariance.at("matrix").at(1).at(2).get<double>(), fit.covariance(1, 2));
    EXPECT_EQ(report.at("points").size(), 19u);
    EXPECT_TRUE(report.at("points").at(8).at("F").is_null()); // the P = 0 point
    EXPECT_EQ(report.at("fit").at("dof"), 16);
}

TEST(FitReportTable, ShowsEsdNotationImpliedMarkAndStatistics) {
    const FitResult fit = mgoFit();
    std::ostringstream out;
    ASSERT_TRUE(writeFitReport(fit, mgoData(), ReportFormat::Table, out));
    const std::string text = out.str();
    EXPECT_NE(text.find("74.7441(86)"), std::string::npos) << text;
    EXPECT_NE(text.find("3.60(31)"), std::string::npos) << text;
    EXPECT_NE(text.find("(implied)"), std::string::npos);
    EXPECT_NE(text.find("n 19, refined 3, dof 16"), std::string::npos);
    EXPECT_NE(text.find("chi^2/dof 0.74"), std::string::npos);
    EXPECT_NE(text.find("correlation"), std::string::npos);
}

TEST(FitReportCsv, SectionsHaveTheirHeaders) {
    const FitResult fit = mgoFit();
    std::ostringstream out;
    ASSERT_TRUE(writeFitReport(fit, mgoData(), ReportFormat::Csv, out));
    const std::string text = out.str();
    EXPECT_EQ(text.rfind("parameter,value,esd,status\nV0,", 0), 0u) << text;
    EXPECT_NE(text.find("\nKpp0,"), std::string::npos);
    EXPECT_NE(text.find(",implied\n"), std::string::npos);
    EXPECT_NE(text.find("\nrow,use,P,sigP,V,sigV,Pcalc,dP,wres,f,F,sigf,sigF\n"),
              std::string::npos);
}

} // namespace
} // namespace isoberg

#include "page_state.h"

#include "support/eos_models.h"
#include "support/print_case.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

// The page's permalink fragment and its model file, outside the browser.
namespace isoberg {
namespace {

using test::PrintTo;

struct FragmentCase {
    const char* name;
    FragmentFields fields;
    std::string fragment;
};

class Fragments : public ::testing::TestWithParam<FragmentCase> {};

// Every text comes back as it was typed, whatever it holds.
TEST_P(Fragments, EncodeAndDecodeAreInverse) {
    const FragmentCase& c = GetParam();
    EXPECT_EQ(encodeFragment(c.fields), c.fragment);
    EXPECT_EQ(decodeFragment(c.fragment), c.fields);
    EXPECT_EQ(decodeFragment("#" + c.fragment), c.fields);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Fragments,
    ::testing::Values(
        FragmentCase{"Plain", {{"eos", "vinet"}, {"V0", "67.850"}}, "eos=vinet&V0=67.850"},
        FragmentCase{"Signs", {{"pressure", "-2.5e+3"}}, "pressure=-2.5e%2B3"},
        FragmentCase{"Separators", {{"K0", "160,2 & =5/"}}, "K0=160%2C2%20%26%20%3D5%2F"},
        FragmentCase{"Percent", {{"ratio", "100%"}}, "ratio=100%25"},
        FragmentCase{"Empty", {{"volume", ""}}, "volume="},
        FragmentCase{"Utf8", {{"V0", "\xC2\xB5"}}, "V0=%C2%B5"}, FragmentCase{"Nothing", {}, ""}),
    test::caseName<FragmentCase>);

TEST(Fragments, ALinkWrittenByHandIsReadLeniently) {
    const FragmentFields expected{{"a", "%zz"}, {"b", ""}, {"c", "1%2"}, {"d", "x=y"}};
    EXPECT_EQ(decodeFragment("#a=%zz&&b&c=1%2&d=x=y&"), expected);
}

// The model file names the form, the order and every parameter as isoberg-table's own model
// files do, in numbers that read back to the same doubles.
TEST(ModelFile, NamesEveryParameterAndTheImpliedOnes) {
    const EosModel model = test::modelOf(EosType::BirchMurnaghan, 3);
    const std::string json = modelJson(model);
    EXPECT_EQ(json.find("{\"eos\": \"birch-murnaghan\", \"order\": 3, \"V0\": 10, \"K0\": 100, "
                        "\"Kp0\": 4, \"Kpp0\": "),
              0u);
    EXPECT_NE(json.find("\"implied\": [\"Kpp0\"], \"Tref\": 298, \"alpha0\": 0, \"alpha1\": 0, "
                        "\"dKdT\": 0, \"temperature\": 298, \"solver\": \"calculator\"}"),
              std::string::npos);
    const std::string kpp0 = json.substr(json.find("\"Kpp0\": ") + 8);
    EXPECT_EQ(std::stod(kpp0.substr(0, kpp0.find(','))), model.parameters.Kpp0);
}

TEST(ModelFile, ListsBothImpliedParametersAtSecondOrderAndNoneAtFourth) {
    EXPECT_NE(modelJson(test::modelOf(EosType::Vinet, 2)).find("\"implied\": [\"Kp0\", \"Kpp0\"]"),
              std::string::npos);
    EXPECT_NE(modelJson(test::modelOf(EosType::NaturalStrain, 4, 4.5, -0.03))
                  .find("\"order\": 4, \"V0\": 10, \"K0\": 100, \"Kp0\": 4.5, \"Kpp0\": -0.03, "
                        "\"implied\": []"),
              std::string::npos);
}

TEST(ModelFile, ANumberThatIsNotFiniteIsNull) {
    EosModel model = test::modelOf(EosType::Murnaghan, 3);
    model.parameters.K0 = std::numeric_limits<double>::infinity();
    EXPECT_NE(modelJson(model).find("\"K0\": null"), std::string::npos);
}

} // namespace
} // namespace isoberg

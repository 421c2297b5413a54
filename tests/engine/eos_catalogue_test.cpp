#include "engine/eos_catalogue.h"

#include "engine/single_precision.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <ostream>

namespace isoberg {
namespace {

struct NameCase {
    const char* text;
    std::optional<EosType> type;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class EosName : public testing::TestWithParam<NameCase> {};

TEST_P(EosName, IsRecognisedWithoutRegardToCase) {
    EXPECT_EQ(eosTypeFromName(GetParam().text), GetParam().type);
}

INSTANTIATE_TEST_SUITE_P(
    EosCatalogue, EosName,
    testing::Values(NameCase{"murnaghan", EosType::Murnaghan}, NameCase{"m", EosType::Murnaghan},
                    NameCase{"birch-murnaghan", EosType::BirchMurnaghan},
                    NameCase{"bm", EosType::BirchMurnaghan}, NameCase{"vinet", EosType::Vinet},
                    NameCase{"v", EosType::Vinet},
                    NameCase{"natural-strain", EosType::NaturalStrain},
                    NameCase{"ns", EosType::NaturalStrain}, NameCase{"birch", std::nullopt},
                    NameCase{"BM", EosType::BirchMurnaghan},
                    NameCase{"Natural-Strain", EosType::NaturalStrain},
                    NameCase{"vinet ", std::nullopt}, NameCase{"", std::nullopt}));

TEST(EosCatalogue, NamesReadBack) {
    for (const EosType type :
         {EosType::Murnaghan, EosType::BirchMurnaghan, EosType::Vinet, EosType::NaturalStrain}) {
        EXPECT_EQ(eosTypeFromName(eosFormOf(type).name), type);
    }
}

TEST(EosCatalogue, OrdersAreThoseTheCalculatorOffers) {
    struct Offer {
        EosType type;
        bool orders[6];
    };
    const Offer offers[] = {
        {EosType::Murnaghan, {false, false, false, true, false, false}},
        {EosType::BirchMurnaghan, {false, false, true, true, true, false}},
        {EosType::Vinet, {false, false, true, true, false, false}},
        {EosType::NaturalStrain, {false, false, true, true, true, false}},
    };
    for (const Offer& offer : offers) {
        for (EosOrder order = 0; order < 6; ++order) {
            EXPECT_EQ(eosHasOrder(offer.type, order), offer.orders[order])
                << eosFormOf(offer.type).name << " order " << order;
        }
    }
}

// The flags that mark implied parameters say exactly which ones applyImpliedParameters writes.
TEST(EosCatalogue, ImpliedFlagsMatchWhatTheEngineReplaces) {
    for (const EosType type :
         {EosType::Murnaghan, EosType::BirchMurnaghan, EosType::Vinet, EosType::NaturalStrain}) {
        for (EosOrder order = 2; order <= 4; ++order) {
            EosModel model;
            model.parameters = defaultEosParameters;
            model.parameters.Kp0 = 7.5;
            model.parameters.Kpp0 = 123.0;
            model.eosType = type;
            model.eosOrder = order;
            applyImpliedParameters(model);
            EXPECT_EQ(impliesKp0(type, order), model.parameters.Kp0 != 7.5)
                << eosFormOf(type).name << " order " << order;
            EXPECT_EQ(impliesKpp0(type, order), model.parameters.Kpp0 != 123.0)
                << eosFormOf(type).name << " order " << order;
        }
    }
}

// The dialog's radio labels and the command line's names come from the same rows.
TEST(EosCatalogue, EveryFormHasItsDefaultOrderOnOffer) {
    for (const EosForm& form : eosCatalogue) {
        EXPECT_TRUE(eosHasOrder(form.type, form.defaultOrder)) << form.name;
        EXPECT_EQ(&eosFormOf(form.type), &form);
        EXPECT_EQ(form.hasStrainForm, form.type != EosType::Murnaghan) << form.name;
    }
}

TEST(EosCatalogue, UnknownCodesAreEvaluatedAsMurnaghan) {
    EXPECT_EQ(eosFormOf(EosType{0}).type, EosType::Murnaghan);
    EXPECT_EQ(eosFormOf(EosType{7}).type, EosType::Murnaghan);
}

TEST(EosCatalogue, NameListsForHelpAndErrors) {
    EXPECT_EQ(eosNameList(), "murnaghan, birch-murnaghan, vinet, natural-strain");
    EXPECT_EQ(eosShortNameList(), "m, bm, v, ns");
}

// Each constant is the single-precision value of its fraction or decimal, widened, bit for bit.
TEST(SinglePrecision, ConstantsAreTheWidenedFloats) {
    struct Constant {
        double value;
        float single;
    };
    const Constant constants[] = {
        {single_precision::thirtyFiveNinths, 35.0f / 9.0f},
        {single_precision::nineteenThirtySixths, 19.0f / 36.0f},
        {single_precision::sevenThirds, 7.0f / 3.0f},
        {single_precision::fiveThirds, 5.0f / 3.0f},
        {single_precision::twoThirds, 2.0f / 3.0f},
        {single_precision::oneThird, 1.0f / 3.0f},
        {single_precision::searchStartFactor, 0.95f},
        {single_precision::searchStepFactor, 0.01f},
        {single_precision::oneInTenThousand, 1e-4f},
        {single_precision::oneInHundredThousand, 1e-5f},
        {single_precision::parameterFloor, 0.001f},
    };
    for (const Constant& c : constants) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(c.value),
                  std::bit_cast<std::uint64_t>(static_cast<double>(c.single)))
            << c.value;
    }
}

// The values the published tables were computed with, as they were written before.
TEST(SinglePrecision, ConstantsKeepTheirLiterals) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(single_precision::thirtyFiveNinths),
              std::bit_cast<std::uint64_t>(3.8888888359069824));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(single_precision::twoThirds),
              std::bit_cast<std::uint64_t>(0.6666666865348816));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(single_precision::oneInTenThousand),
              std::bit_cast<std::uint64_t>(9.999999747378752e-05));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(single_precision::oneInHundredThousand),
              std::bit_cast<std::uint64_t>(9.999999747378752e-06));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(single_precision::parameterFloor),
              std::bit_cast<std::uint64_t>(0.0010000000474974513));
}

} // namespace
} // namespace isoberg

#include "calculator/calculator.h"
#include "calculator/value_text.h"
#include "resources/resource_ids.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <map>
#include <sstream>
#include <string>

#include <unistd.h>

namespace isoberg {
namespace {

// Decimal comma and a point between thousands, as German and French users have them.
class CommaDecimal : public std::numpunct<char> {
  protected:
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

// Switches the C library to a German locale, compiling one into a scratch directory when the
// system has none installed (localedef needs no root for that), and the C++ library to a
// decimal comma. Both go back to "C" at the end.
class CommaDecimalLocale : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
            // One directory per process, as the test may run in several builds at once.
            localeDir_ = std::filesystem::path(::testing::TempDir()) /
                         ("isoberg-locales-" + std::to_string(getpid()));
            const std::filesystem::path& dir = localeDir_;
            std::filesystem::create_directories(dir);
            const std::string command = "localedef -i de_DE -f UTF-8 '" +
                                        (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
            EXPECT_EQ(std::system(command.c_str()), 0) << "is the locales package installed?";
            setenv("LOCPATH", dir.c_str(), 1);
            ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
        }
        std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    }

    void TearDown() override {
        std::setlocale(LC_ALL, "C");
        std::locale::global(std::locale::classic());
        unsetenv("LOCPATH");
        if (!localeDir_.empty()) {
            std::filesystem::remove_all(localeDir_);
        }
    }

  private:
    std::filesystem::path localeDir_;
};

std::map<int, std::string> boxesAfter(const char* pressure, const char* v0) {
    DialogRecord dialog;
    CalculatorState state;
    EXPECT_TRUE(loadDialog(IDD_CALCULATOR, dialog));
    prepareCalculator(dialog, state);
    userEditedText(dialog, IDC_V0, v0, 0);
    userEditedText(dialog, IDC_PRESSURE, pressure, 0);
    std::map<int, std::string> texts;
    for (const ControlRecord& control : dialog.controls) {
        if (control.kind == ControlKind::Edit) {
            texts[control.id] = control.text;
        }
    }
    return texts;
}

TEST_F(CommaDecimalLocale, TextsAreTheSameAsInTheCLocale) {
    // The locale really is in force for the C and C++ libraries' own number formatting.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
    ASSERT_STREQ(buffer, "1,5");
    std::ostringstream stream;
    stream << 1.5;
    ASSERT_EQ(stream.str(), "1,5");

    EXPECT_EQ(formatValue(10.0, 7), "10.0000");
    EXPECT_EQ(formatValue(-1.5, 7), "-1.5000");
    double value = 0.0;
    EXPECT_TRUE(readNumber("1.5", value));
    EXPECT_EQ(value, 1.5);
    EXPECT_TRUE(readNumber("1,5", value));
    EXPECT_EQ(value, 1.0);
    EXPECT_TRUE(readNumber("-1.25d2", value));
    EXPECT_EQ(value, -125.0);
    float precision = 0.0f;
    EXPECT_TRUE(readNumber("7.9", precision));
    EXPECT_EQ(precision, 7.9f);

    const std::map<int, std::string> comma = boxesAfter("10.5", "10.25");
    EXPECT_EQ(comma.at(IDC_V0), "10.25");
    EXPECT_EQ(comma.at(IDC_BULK_MODULUS).find(','), std::string::npos);
    std::setlocale(LC_ALL, "C");
    std::locale::global(std::locale::classic());
    EXPECT_EQ(comma, boxesAfter("10.5", "10.25"));
}

} // namespace
} // namespace isoberg

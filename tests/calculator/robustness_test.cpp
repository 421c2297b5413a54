/*
 * Plays long runs of random user events against the calculator dialog and checks after each event
 * that the record, the calculator state and the screen still agree. runDialogModal gets its window
 * from the factory that FakeWindowSystem installs, and that window's script calls
 * playRandomEvents, which sends one event at a time and then calls checkInvariants. One generator,
 * seeded by the test parameter, makes every choice, so a seed and the event number in the trace
 * identify a failing step. The script ends by pressing the exit button, which gives the modal run
 * its result.
 */
#include "calculator/calculator.h"
#include "calculator/value_text.h"
#include "engine/eos_catalogue.h"
#include "engine/single_precision.h"
#include "fake_window.h"
#include "resources/resource_ids.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace isoberg {
namespace {

using testing::FakeScreen;
using testing::FakeWindowSystem;
using testing::typeInto;

using single_precision::parameterFloor;

// Being listed does not mean a box takes typing: playRandomEvents skips disabled and read-only
// ones, but may still give any of them the focus for a key.
constexpr std::array editBoxes = {
    IDC_PRESSURE, IDC_VOLUME,        IDC_VRATIO,       IDC_V0,
    IDC_K0,       IDC_KP0,           IDC_KPP0,         IDC_PRECISION,
    IDC_STRAIN,   IDC_NORM_PRESSURE, IDC_BULK_MODULUS, IDC_BULK_MODULUS_DERIV};
constexpr std::array radioButtons = {IDC_MURNAGHAN,      IDC_BIRCH_MURNAGHAN, IDC_VINET,
                                     IDC_NATURAL_STRAIN, IDC_ORDER2,          IDC_ORDER3,
                                     IDC_ORDER4};

// Texts that readNumber accepts are mixed with ones it refuses: "3*" is a null entry that keeps
// the old value, "(1," is an unfinished pair, and "1e999" is refused yet yields infinity.
const std::vector<std::string> hostileTexts = {
    "NaN",      "nan", "Inf", "1e999", "-1e999",   "1e-999",   "-",
    "+",        ".",   ",",   "/",     "3*",       "3*2.5",    "(1,2)",
    "(",        "(1,", ")",   "t",     "f",        ".T.",      "",
    " ",        "\t",  "0",   "-0",    "1e308",    "-1e308",   "1.7976931348623157e308",
    "4.9e-324", "-2",  "-20", "0.001", "1e-5",     "99999999", "1+2",
    "1.5-3",    "2e",  "1e-", "0x1p3", "\xff\xfe", "12",       "1000000000000",
    "-0.5",     "9"};

// Keeps a reference to the caller's generator, which must outlive it. Events and texts draw from
// the same sequence, so adding or removing one draw changes everything played after it.
class RandomTexts {
  public:
    explicit RandomTexts(std::mt19937& rng) : rng_(rng) {}

    std::string next() {
        switch (pick(6)) {
        case 0:
            return hostileTexts[pick(hostileTexts.size())];
        case 1:
            return number(std::uniform_real_distribution<double>(-100.0, 100.0)(rng_));
        case 2: {
            // Huge and tiny magnitudes, with the exponent letters the entry rule knows.
            const double magnitude =
                std::pow(10.0, std::uniform_real_distribution<double>(-330.0, 330.0)(rng_));
            // Powers above about 308 overflow to infinity and those below about -324 become zero,
            // so this can also give "inf", "-inf", "0" or "-0".
            std::string text = number(pick(2) == 0 ? magnitude : -magnitude);
            const std::size_t e = text.find('e');
            if (e != std::string::npos) {
                // std::to_chars writes an exponent only when that form is shorter, so a text such
                // as "100" has no letter to replace.
                text[e] = "eEdDqQ"[pick(6)];
            }
            return text;
        }
        case 3:
            // Even 300 nines stay just under 1e300, so these long texts are finite numbers, unlike
            // "1e999".
            return std::string(300, "0123456789"[pick(10)]);
        case 4: {
            std::string text(300, ' ');
            for (char& c : text) {
                // Every byte value can occur, including a null character in the middle of the
                // text.
                c = static_cast<char>(pick(256));
            }
            return text;
        }
        default: {
            std::string text(pick(12), ' ');
            for (char& c : text) {
                // The literal has 25 characters, so its terminating null is not picked.
                c = "0123456789.+-eEdD,/*() tT"[pick(25)];
            }
            return text;
        }
        }
    }

    // Gives an index from 0 to n - 1. n must be at least 1, since n - 1 would wrap around for 0.
    std::size_t pick(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
    }

  private:
    // Gives the shortest text that reads back as the same double, with a decimal point in any
    // locale. std::to_chars adds no terminating null, so result.ptr marks the end.
    static std::string number(double value) {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        return std::string(buffer, result.ptr);
    }

    std::mt19937& rng_;
};

// An empty text also passes, because it holds no character other than an asterisk.
bool isDisplayForm(const std::string& text) {
    double ignored = 0.0;
    return text == "NaN" || text == "Inf" || text == "-Inf" ||
           text.find_first_not_of('*') == std::string::npos || readNumber(text, ignored);
}

// Other kinds of control get an empty entry, so that an index here matches the same index in
// dialog.controls.
std::vector<std::string> editTexts(const DialogRecord& dialog) {
    std::vector<std::string> texts;
    for (const ControlRecord& control : dialog.controls) {
        texts.push_back(control.kind == ControlKind::Edit ? control.text : std::string());
    }
    return texts;
}

// After every event: no crash, nothing left unwritten, the parameters at or above their
// floors, an order the type allows, a precision of 1 to 8, and every box whose text the
// event changed holding a display form no wider than its width.
void checkInvariants(DialogRecord& dialog, const CalculatorState& state, FakeScreen& screen,
                     const std::vector<std::string>& textsBefore, int event) {
    SCOPED_TRACE("event " + std::to_string(event));
    const EosParameters& p = state.model.parameters;
    EXPECT_GE(p.V0, parameterFloor);
    EXPECT_GE(p.K0, parameterFloor);
    // Kp0 may be negative, so its floor limits the magnitude. A NaN fails these comparisons too.
    EXPECT_GE(std::fabs(p.Kp0), parameterFloor);
    EXPECT_TRUE(eosHasOrder(state.model.eosType, state.model.eosOrder));
    EXPECT_GE(state.precision, 1);
    EXPECT_LE(state.precision, 8);
    // Every handler must have returned, and no event played here may end the dialog, not even
    // closing its window.
    EXPECT_EQ(dialog.handlerDepth, 0);
    EXPECT_FALSE(dialog.ended);
    EXPECT_EQ(screen.writesWhileNotUpdating, 0);
    for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
        const ControlRecord& control = dialog.controls[i];
        EXPECT_FALSE(control.dirty) << control.id;
        // A marked box always says what is used.
        EXPECT_TRUE(!control.warning || !control.tooltip.empty()) << control.id;
        EXPECT_EQ(screen.controls[i].text, control.text) << control.id;
        EXPECT_EQ(screen.controls[i].enabled, control.enabled) << control.id;
        EXPECT_EQ(screen.controls[i].checked, control.checked) << control.id;
    }
    const int orderIds[] = {IDC_ORDER2, IDC_ORDER3, IDC_ORDER4};
    for (int i = 0; i < 3; ++i) {
        // i = 1 pairs IDC_ORDER3 with order 3, so the marked button must be the one for the order
        // in use.
        EXPECT_EQ(findControl(dialog, orderIds[i])->checked, state.model.eosOrder == i + 2);
    }
    for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
        const ControlRecord& control = dialog.controls[i];
        // Typed text was put into textsBefore, so the user's own entry is not held to the display
        // rule unless the event rewrote it.
        if (control.kind != ControlKind::Edit || control.text == textsBefore[i]) {
            continue;
        }
        const int id = control.id;
        // A K'o or K''o box that an order frees again gets back the text it held before.
        if ((id == IDC_KP0 && control.text == state.freeKp0.text) ||
            (id == IDC_KPP0 && control.text == state.freeKpp0.text)) {
            continue;
        }
        // The precision is read after the event, so a box rewritten by a precision change must fit
        // the new width.
        const int width =
            id == IDC_KP0 || id == IDC_KPP0 ? 7 : (id == IDC_PRECISION ? 1 : state.precision);
        EXPECT_LE(control.text.size(), static_cast<std::size_t>(width))
            << id << " \"" << control.text << '"';
        EXPECT_TRUE(isDisplayForm(control.text)) << id << " \"" << control.text << '"';
    }
}

void playRandomEvents(DialogRecord& dialog, const CalculatorState& state, FakeScreen& screen,
                      unsigned seed, int events) {
    std::mt19937 rng(seed);
    RandomTexts texts(rng);
    for (int event = 0; event < events; ++event) {
        // The user's own text in the box typed into counts as there before the event.
        std::vector<std::string> textsBefore = editTexts(dialog);
        const std::size_t action = texts.pick(10);
        if (action < 6) {
            ControlRecord& box = *findControl(dialog, editBoxes[texts.pick(editBoxes.size())]);
            if (box.enabled && (box.source->style & ES_READONLY) == 0) {
                const std::string text = texts.next();
                // This must come before typeInto, which changes the record that the later
                // comparison reads.
                textsBefore[static_cast<std::size_t>(&box - dialog.controls.data())] = text;
                typeInto(dialog, screen, box.id, text,
                         static_cast<int>(texts.pick(text.size() + 1)));
            }
        } else if (action == 6) {
            userClickedRadio(dialog, radioButtons[texts.pick(radioButtons.size())]);
        } else if (action == 7) {
            // Steps run from -3 to 3, including 0.
            userSteppedUpDown(dialog, IDC_PRECISION_SPIN, static_cast<int>(texts.pick(7)) - 3);
        } else if (action == 8) {
            const DialogKey keys[] = {DialogKey::Up, DialogKey::Down, DialogKey::Enter,
                                      DialogKey::Escape, DialogKey::Space};
            // IDC_PRECISION is also one of the 12 edit boxes, so it gets the focus in 13 of 24
            // cases.
            const int focus =
                texts.pick(2) == 0 ? IDC_PRECISION : editBoxes[texts.pick(editBoxes.size())];
            userPressedKey(dialog, focus, keys[texts.pick(5)]);
        } else {
            userClosedWindow(dialog);
        }
        checkInvariants(dialog, state, screen, textsBefore, event);
        // The checks do not stop the test themselves, and later events would only repeat the first
        // failure.
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
}

class CalculatorRobustness : public ::testing::TestWithParam<unsigned> {};

TEST_P(CalculatorRobustness, RandomEventsKeepTheInvariants) {
    DialogRecord dialog;
    CalculatorState state;
    ASSERT_TRUE(loadDialog(IDD_CALCULATOR, dialog));
    prepareCalculator(dialog, state);
    FakeScreen screen;
    const unsigned seed = GetParam();
    // The factory keeps a reference to screen, so screen is declared first and outlives it.
    FakeWindowSystem windows(screen, [&](DialogRecord& record, FakeScreen& shown) {
        playRandomEvents(record, state, shown, seed, 5000);
        userPressedButton(record, ID_EXIT);
    });
    // FakeWindow returns -2 when endModal was not called, so ID_EXIT shows that the button ended
    // the run.
    EXPECT_EQ(runDialogModal(dialog), ID_EXIT);
    releaseDialog(dialog);
}

INSTANTIATE_TEST_SUITE_P(Seeds, CalculatorRobustness, ::testing::Values(1u, 20261214u, 4242u));

} // namespace
} // namespace isoberg

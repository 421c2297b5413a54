#pragma once

#include "calculator/calculator.h"
#include "calculator/value_text.h"
#include "engine/pressure_volume.h"
#include "resources/resource_ids.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace isoberg::test {

using BoxTexts = std::map<int, std::string>;

// A box's text after showValue: the formatted field without its trailing blanks.
inline std::string shownAt(double value, int width) {
    std::string text = formatValue(value, width);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The calculator after start-up, driven through the dialog layer's user path with no window.
class Calculator : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(loadDialog(IDD_CALCULATOR, dialog));
        prepareCalculator(dialog, state);
    }

    std::string text(int id) { return getControlText(dialog, id); }
    bool enabled(int id) { return getControlLogical(dialog, id, ControlSelector::ENABLED); }
    bool checked(int id) { return getControlLogical(dialog, id); }
    void type(int id, const std::string& typed) {
        userEditedText(dialog, id, typed, static_cast<int>(typed.size()));
    }
    void click(int id) { userClickedRadio(dialog, id); }
    bool warned(int id) { return findControl(dialog, id)->warning; }
    std::string tooltip(int id) { return findControl(dialog, id)->tooltip; }

    BoxTexts boxes() {
        BoxTexts texts;
        for (const ControlRecord& control : dialog.controls) {
            if (control.kind == ControlKind::Edit) {
                texts[control.id] = control.text;
            }
        }
        return texts;
    }

    // What the handlers show for a value at the current precision.
    std::string shown(double value) { return shownAt(value, state.precision); }

    double pressureAt(double V) { return pressureAtVolume(state.model, V, 298.0); }

    DialogRecord dialog;
    CalculatorState state;
};

} // namespace isoberg::test

#include "resources/resource_ids.h"
#include "window_driver.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <fstream>
#include <string>

// The window case table that the web page's tests type into the browser (tests/web), typed into
// the Qt window: each case's boxes and radio buttons must be those of the calculator run
// through the dialog layer with no window, so the table ties the two windows together.
namespace isoberg {
namespace {

using nlohmann::json;
using test::edit;
using test::runWindow;

int idOf(const std::string& name) {
    for (const ControlName& entry : controlNames) {
        if (entry.name == name) {
            return entry.id;
        }
    }
    ADD_FAILURE() << "no control named " << name;
    return 0;
}

// The user's step through the dialog layer's calls, as a window makes them.
void runStepAlone(DialogRecord& dialog, const json& step) {
    const std::string action = step.at(0);
    const int id = idOf(step.at(1));
    if (action == "click") {
        userClickedRadio(dialog, id);
    } else if (action == "type") {
        if (!getControlText(dialog, id).empty()) {
            userEditedText(dialog, id, "", 0);
        }
        const std::string keys = step.at(2);
        for (std::size_t i = 1; i <= keys.size(); ++i) {
            userEditedText(dialog, id, keys.substr(0, i), static_cast<int>(i));
        }
    } else {
        userPressedKey(dialog, id, step.at(2) == "Up" ? DialogKey::Up : DialogKey::Down);
    }
}

// The same step as key presses and clicks on the Qt window.
void runStepOnWindow(QWidget& window, const json& step) {
    const std::string action = step.at(0);
    const int id = idOf(step.at(1));
    if (action == "click") {
        test::click(window, id);
    } else if (action == "type") {
        QLineEdit* box = edit(window, id);
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, QString::fromStdString(step.at(2)));
    } else {
        QTest::keyClick(edit(window, id), step.at(2) == "Up" ? Qt::Key_Up : Qt::Key_Down);
    }
}

TEST(WindowCases, TheQtWindowShowsWhatTheDialogLayerComputes) {
    std::ifstream in(ISOBERG_WINDOW_CASES);
    const json table = json::parse(in);
    for (const json& c : table.at("cases")) {
        SCOPED_TRACE(c.at("name").get<std::string>());
        DialogRecord alone;
        CalculatorState state;
        loadDialog(IDD_CALCULATOR, alone);
        prepareCalculator(alone, state);
        for (const json& step : c.at("steps")) {
            runStepAlone(alone, step);
        }
        runWindow([&](QWidget& window) {
            for (const json& step : c.at("steps")) {
                runStepOnWindow(window, step);
            }
            for (const ControlRecord& control : alone.controls) {
                const std::string name(controlName(control.id));
                if (control.kind == ControlKind::Edit) {
                    QLineEdit* box = edit(window, control.id);
                    EXPECT_EQ(box->text().toStdString(), control.text) << name;
                    EXPECT_EQ(box->isEnabled(), control.enabled) << name;
                    EXPECT_EQ(box->toolTip().toStdString(), control.tooltip) << name;
                } else if (control.kind == ControlKind::RadioButton) {
                    auto* radio = test::control<QRadioButton>(window, control.id);
                    EXPECT_EQ(radio->isChecked(), control.checked) << name;
                    EXPECT_EQ(radio->isEnabled(), control.enabled) << name;
                }
            }
            for (const auto& [name, text] : c.at("expect").items()) {
                EXPECT_EQ(test::textOf(window, idOf(name)), text.get<std::string>()) << name;
            }
        });
        releaseDialog(alone);
    }
}

} // namespace
} // namespace isoberg

// What each case of window_cases.json must show: the calculator is run through the dialog layer
// with no window, by the same "user..." calls that a window makes for the case's keys and
// clicks, and every box, radio button and the copied values are written as JSON for the browser
// tests to compare with the page, text for text. A case's own expectations (the desktop
// window's tests' texts) are checked here too: a mismatch fails the run.
#include "calculator/calculator.h"
#include "calculator/copy_values.h"
#include "resources/resource_ids.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iostream>
#include <string>

namespace {

using nlohmann::json;
using namespace isoberg;

int idOf(const std::string& name) {
    for (const ControlName& entry : controlNames) {
        if (entry.name == name) {
            return entry.id;
        }
    }
    throw std::runtime_error("no control named " + name);
}

void runStep(DialogRecord& dialog, const json& step) {
    const std::string action = step.at(0);
    const int id = idOf(step.at(1));
    if (action == "click") {
        userClickedRadio(dialog, id);
    } else if (action == "type") {
        // The box's text selected and deleted (no change when it is empty already), then one
        // key a character.
        if (!getControlText(dialog, id).empty()) {
            userEditedText(dialog, id, "", 0);
        }
        const std::string keys = step.at(2);
        for (std::size_t i = 1; i <= keys.size(); ++i) {
            userEditedText(dialog, id, keys.substr(0, i), static_cast<int>(i));
        }
    } else if (action == "key") {
        userPressedKey(dialog, id, step.at(2) == "Up" ? DialogKey::Up : DialogKey::Down);
    } else {
        throw std::runtime_error("no step " + action);
    }
}

json shown(DialogRecord& dialog) {
    json boxes = json::object();
    json radios = json::object();
    for (const ControlRecord& control : dialog.controls) {
        const std::string name(controlName(control.id));
        if (control.kind == ControlKind::Edit) {
            boxes[name] = {{"text", control.text},
                           {"enabled", control.enabled},
                           {"warning", control.warning},
                           {"tooltip", control.tooltip}};
        } else if (control.kind == ControlKind::RadioButton) {
            radios[name] = {{"checked", control.checked}, {"enabled", control.enabled}};
        }
    }
    return {{"boxes", boxes}, {"radios", radios}, {"copy", userRanDialogCommand(dialog)}};
}

} // namespace

namespace {

int run(const char* casesPath, const char* outPath) {
    std::ifstream in(casesPath);
    const json table = json::parse(in);
    json out = json::array();
    bool allHeld = true;
    for (const json& c : table.at("cases")) {
        DialogRecord dialog;
        CalculatorState state;
        loadDialog(IDD_CALCULATOR, dialog);
        prepareCalculator(dialog, state);
        for (const json& step : c.at("steps")) {
            runStep(dialog, step);
        }
        json result = shown(dialog);
        for (const auto& [name, text] : c.at("expect").items()) {
            const std::string actual = result["boxes"][name]["text"];
            if (actual != text) {
                std::cerr << c.at("name").get<std::string>() << ": " << name << " shows \""
                          << actual << "\", the desktop window's tests expect " << text << "\n";
                allHeld = false;
            }
        }
        result["name"] = c.at("name");
        out.push_back(result);
        releaseDialog(dialog);
    }
    std::ofstream(outPath) << out.dump(1) << "\n";
    return allHeld ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: window_cases_expected CASES.json OUT.json\n";
        return 2;
    }
    try {
        return run(argv[1], argv[2]);
    } catch (const std::exception& error) {
        std::cerr << "window_cases_expected: " << error.what() << "\n";
        return 2;
    }
}

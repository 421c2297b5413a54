// One keystroke in the Pressure box, end to end on the dialog record (text in, handler,
// engine, formatting, the dirty boxes flushed to a window that discards them), beside its
// floor: the engine's own cost for the same recomputation. BM/Floor is the share of the dialog
// layer and the number text.
#include "calculator/calculator_state.h"
#include "engine/bulk_modulus.h"
#include "engine/pressure_volume.h"
#include "engine/strain.h"
#include "resources/resource_ids.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>

namespace isoberg {
namespace {

class DiscardingWindow : public DialogWindow {
  public:
    void writeControl(const ControlRecord& control) override { benchmark::DoNotOptimize(&control); }
    void writeCommand(const DialogCommand& command) override { benchmark::DoNotOptimize(&command); }
    int runModal() override { return 0; }
    void endModal(int) override {}
};

struct Keystrokes {
    EosType type;
    std::array<std::string, 2> texts; // typed in turn, so that every keystroke changes the text
    std::array<double, 2> pressures;  // the same, as numbers
};

// The calculator after start-up with a window attached, so that every handler's writes are
// flushed to it.
void selectType(DialogRecord& dialog, EosType type) {
    switch (type) {
    case EosType::Vinet:
        userClickedRadio(dialog, IDC_VINET);
        break;
    case EosType::NaturalStrain:
        userClickedRadio(dialog, IDC_NATURAL_STRAIN);
        break;
    default:
        break;
    }
}

void BM_Keystroke(benchmark::State& state, const Keystrokes& keys) {
    DialogRecord dialog;
    CalculatorState calculator;
    loadDialog(IDD_CALCULATOR, dialog);
    prepareCalculator(dialog, calculator);
    dialog.window = std::make_unique<DiscardingWindow>();
    selectType(dialog, keys.type);
    std::size_t turn = 0;
    for (auto _ : state) {
        turn ^= 1;
        const std::string& text = keys.texts[turn];
        userEditedText(dialog, IDC_PRESSURE, text, static_cast<int>(text.size()));
    }
    benchmark::DoNotOptimize(calculator.currentVolume);
}

void Floor_Keystroke(benchmark::State& state, const Keystrokes& keys) {
    EosModel model;
    model.parameters = defaultEosParameters;
    model.eosType = keys.type;
    model.eosOrder = 3;
    applyImpliedParameters(model);
    const double Tref = model.parameters.Tref;
    std::size_t turn = 0;
    for (auto _ : state) {
        turn ^= 1;
        const double V = volumeAtPressure(model, keys.pressures[turn], Tref);
        const double f = strainFromVolume(model, V);
        benchmark::DoNotOptimize(V / model.parameters.V0);
        benchmark::DoNotOptimize(normalisedPressureFromStrain(model, f));
        benchmark::DoNotOptimize(bulkModulusAtVolume(model, V));
        benchmark::DoNotOptimize(bulkModulusDerivativeAtVolume(model, V));
    }
}

const Keystrokes typicalBirchMurnaghan{EosType::BirchMurnaghan, {"10", "10.5"}, {10.0, 10.5}};
const Keystrokes typicalVinet{EosType::Vinet, {"10", "10.5"}, {10.0, 10.5}};
// No volume has these pressures: the search takes every step before it gives up.
const Keystrokes unreachable{EosType::BirchMurnaghan, {"-20", "-21"}, {-20.0, -21.0}};

BENCHMARK_CAPTURE(BM_Keystroke, BirchMurnaghan, typicalBirchMurnaghan);
BENCHMARK_CAPTURE(Floor_Keystroke, BirchMurnaghan, typicalBirchMurnaghan);
BENCHMARK_CAPTURE(BM_Keystroke, Vinet, typicalVinet);
BENCHMARK_CAPTURE(Floor_Keystroke, Vinet, typicalVinet);
BENCHMARK_CAPTURE(BM_Keystroke, Unreachable, unreachable);
BENCHMARK_CAPTURE(Floor_Keystroke, Unreachable, unreachable);

} // namespace
} // namespace isoberg

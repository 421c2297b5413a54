// isoberg-table on a million pressures beside its floor: Floor_ computes the same million rows
// with the engine alone (no option parsing, formatting or output), so table/floor is the cost
// of the whole run against the engine's, and 1 - floor/table the share of time spent outside it.
#include "engine/eos_state.h"
#include "isoberg-table/table_command.h"
#include "isoberg-table/table_input.h"
#include "isoberg-table/table_output.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace isoberg {
namespace {

constexpr const char* range = "0:99.9999:0.0001";
constexpr std::int64_t rows = 1'000'000;

// isoberg-table --pressure 0:99.9999:0.0001 --format csv > /dev/null, in-process.
void BM_TableCsvMillionPressures(benchmark::State& state) {
    std::ofstream devNull("/dev/null");
    std::istringstream noInput;
    const char* const argv[] = {"isoberg-table", "--pressure", range, "--format", "csv"};
    for (auto _ : state) {
        if (runTableCommand(5, argv, noInput, devNull, std::cerr) != 0) {
            state.SkipWithError("isoberg-table failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_TableCsvMillionPressures)->Unit(benchmark::kMillisecond);

// The same rows of the start-up model (Birch-Murnaghan, 3rd order): a volume solve by the
// table's solver, strain, normalised pressure, bulk modulus and its derivative for each pressure.
void Floor_TableCsvMillionPressures(benchmark::State& state) {
    EosModel model;
    model.parameters = defaultEosParameters;
    model.eosType = EosType::BirchMurnaghan;
    model.eosOrder = 3;
    const EosModel atTref = isothermalModelAt(model, model.parameters.Tref);
    std::string problem;
    const auto pressures = expandDecimalRange("0", "99.9999", "0.0001", problem);
    if (!pressures || static_cast<std::int64_t>(pressures->size()) != rows) {
        state.SkipWithError("the range does not have a million rows");
        return;
    }
    for (auto _ : state) {
        for (const double P : *pressures) {
            const EosState row = stateOfSolid(atTref, InputKind::Pressure, P, defaultVolumeSolver);
            benchmark::DoNotOptimize(row);
        }
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(Floor_TableCsvMillionPressures)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace isoberg

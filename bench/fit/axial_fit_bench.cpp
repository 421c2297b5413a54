// An axial fit beside the volume fit of the same points (goal: within 1.2x): stishovite's a edge
// cubed, and its volumes from the same cells, each read once and fitted with BM3 in every
// iteration; the data transform of the cells into cubes of a timed beside it.
#include "fit/axial_data.h"
#include "fit/eos_fit.h"
#include "fit/pv_data.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

namespace isoberg {
namespace {

PvData stishovite() {
    std::ifstream file(ISOBERG_STISHOVITE_DATA);
    std::ostringstream text;
    text << file.rdbuf();
    PvReadError error;
    return readPvData(text.str(), PvReadOptions{}, error).value();
}

// The cells' own volumes (no V column), so that both fits weigh the same cells alike.
PvData volumesOfCells() {
    PvData data = stishovite();
    for (PvPoint& point : data.points) {
        const CellQuantity V = volumeOf(*point.cell);
        point.V = V.value;
        point.sigV = V.sigma;
    }
    return data;
}

void fitEach(benchmark::State& state, const PvData& data) {
    const FitOptions options;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fitEquationOfState(data, options).chi2);
    }
}

void BM_AxialFitOfA(benchmark::State& state) {
    fitEach(state, axialDataOf(stishovite(), *axialQuantityNamed("a")).value());
}

void Floor_AxialFitOfA(benchmark::State& state) {
    fitEach(state, volumesOfCells());
}

void BM_AxialDataOfA(benchmark::State& state) {
    const PvData data = stishovite();
    const AxialQuantity a = *axialQuantityNamed("a");
    for (auto _ : state) {
        benchmark::DoNotOptimize(axialDataOf(data, a).value().points.size());
    }
}

BENCHMARK(BM_AxialFitOfA);
BENCHMARK(Floor_AxialFitOfA);
BENCHMARK(BM_AxialDataOfA);

} // namespace
} // namespace isoberg

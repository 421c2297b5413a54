// The strain tensor of a cell from a reference, with its principal values and directions and
// their esd's from both cells' covariances (goal: under 2 us a cell): a triclinic cell, the
// general case, in each measure, and a tetragonal one; and a cell volume with its esd.
#include "engine/cell_strain.h"
#include "engine/unit_cell.h"

#include <benchmark/benchmark.h>

namespace isoberg {
namespace {

const CellParameters triclinicReference{8.142, 12.785, 7.159, 94.19, 116.61, 87.68};
const CellParameters triclinicCell{7.981, 12.602, 7.093, 93.42, 116.05, 88.91};
const CellParameters triclinicEsd{0.002, 0.003, 0.002, 0.02, 0.02, 0.02};

void strainWithEsds(benchmark::State& state, StrainMeasure measure, const CellParameters& from,
                    const CellParameters& to, const CellSetting& setting) {
    const CellCovariance covariance = cellCovariance(triclinicEsd, setting);
    const StrainReference reference = strainReference(from, covariance);
    CellParameters cell = to;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cell);
        const CellStrain strain = cellStrain(reference, cell, covariance, measure);
        benchmark::DoNotOptimize(strain.sigmaPrincipal);
        benchmark::DoNotOptimize(strain.principal.directions);
    }
}

void BM_CellStrainLagrangian(benchmark::State& state) {
    strainWithEsds(state, StrainMeasure::Lagrangian, triclinicReference, triclinicCell,
                   usualSetting(CrystalSystem::Triclinic));
}

void BM_CellStrainEulerian(benchmark::State& state) {
    strainWithEsds(state, StrainMeasure::Eulerian, triclinicReference, triclinicCell,
                   usualSetting(CrystalSystem::Triclinic));
}

void BM_CellStrainInfinitesimal(benchmark::State& state) {
    strainWithEsds(state, StrainMeasure::Infinitesimal, triclinicReference, triclinicCell,
                   usualSetting(CrystalSystem::Triclinic));
}

void BM_CellStrainTetragonal(benchmark::State& state) {
    strainWithEsds(state, StrainMeasure::Lagrangian, {4.17755, 4.17755, 2.66518, 90, 90, 90},
                   {3.9859, 3.9859, 2.5806, 90, 90, 90}, usualSetting(CrystalSystem::Tetragonal));
}

void BM_CellVolumeWithEsd(benchmark::State& state) {
    const CellCovariance covariance =
        cellCovariance(triclinicEsd, usualSetting(CrystalSystem::Triclinic));
    CellParameters cell = triclinicCell;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cell);
        benchmark::DoNotOptimize(cellVolume(cell));
        benchmark::DoNotOptimize(propagatedSigma(cellVolumeGradient(cell), covariance));
    }
}

BENCHMARK(BM_CellStrainLagrangian);
BENCHMARK(BM_CellStrainEulerian);
BENCHMARK(BM_CellStrainInfinitesimal);
BENCHMARK(BM_CellStrainTetragonal);
BENCHMARK(BM_CellVolumeWithEsd);

} // namespace
} // namespace isoberg

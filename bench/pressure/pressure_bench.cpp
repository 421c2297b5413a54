// A pressure with its esd from a gauge (goal: under 5 us): gold's volume at 1500 K on
// au-fei2007, with the esd from the volume and the temperature alone and with a covariance of
// four parameters too (eight more pressures by central differences); every shipped scale with
// its own published esd's at V/V0 = 0.85 and a temperature in its range; and a ruby reading
// with its analytic derivatives, for scale.
#include "model/pressure_scale.h"

#include "engine/optical_gauges.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace isoberg {
namespace {

// The covariance of K0, K'0, gamma0 and q0 that a P-V-T fit of gold might give.
PressureScale goldWithCovariance() {
    PressureScale scale = *pressureScaleNamed("au-fei2007");
    ParameterCovariance covariance;
    covariance.parameters = {Parameter::K0, Parameter::Kp0, Parameter::gamma0, Parameter::q0};
    covariance.matrix = Eigen::MatrixXd::Zero(4, 4);
    covariance.matrix.diagonal() << 9.0, 0.0225, 0.01, 0.09;
    covariance.matrix(0, 1) = covariance.matrix(1, 0) = -0.405;
    scale.file.covariance = covariance;
    return scale;
}

void scalePressureWithEsd(benchmark::State& state, const PressureScale& scale) {
    double V = 60.12;
    double T = 1500.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(V);
        benchmark::DoNotOptimize(T);
        benchmark::DoNotOptimize(scalePressure(scale, V, 0.01, T, 20.0).sigma);
    }
}

void BM_ScalePressureWithEsd(benchmark::State& state) {
    PressureScale scale = *pressureScaleNamed("au-fei2007");
    scale.file.covariance.reset();
    scalePressureWithEsd(state, scale);
}

void BM_ScalePressureWithEsdAndCovariance(benchmark::State& state) {
    scalePressureWithEsd(state, goldWithCovariance());
}

void BM_RubyPressure(benchmark::State& state) {
    const OpticalScale& ruby = opticalScale(OpticalScaleId::RubyShen2020);
    double wavelength = 700.1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(wavelength);
        benchmark::DoNotOptimize(opticalGaugePressure(ruby, wavelength, ruby.line0).P);
    }
}

// Each scale as it ships, its papers' esd's in the scale's part.
const bool everyScaleRegistered = [] {
    for (const PressureScale& scale : pressureScales()) {
        benchmark::RegisterBenchmark(
            ("BM_EveryScalePressureWithEsd/" + scale.name).c_str(),
            [&scale](benchmark::State& state) {
                double V = 0.85 * scale.model.isotherm.parameters.V0;
                double T = scale.isothermal ? scale.model.isotherm.parameters.Tref
                                            : std::min(scale.highestTemperature, 1500.0);
                for (auto _ : state) {
                    benchmark::DoNotOptimize(V);
                    benchmark::DoNotOptimize(T);
                    benchmark::DoNotOptimize(scalePressure(scale, V, 0.01, T, 20.0).sigma);
                }
            });
    }
    return true;
}();

BENCHMARK(BM_ScalePressureWithEsd);
BENCHMARK(BM_ScalePressureWithEsdAndCovariance);
BENCHMARK(BM_RubyPressure);

} // namespace
} // namespace isoberg

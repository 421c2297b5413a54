#pragma once

#include "model/pressure_scale.h"
#include "model/problem.h"

#include "engine/optical_gauges.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Pressures of measured points from a gauge loaded beside the sample: the cell volume or the
// lattice parameter of a metal standard read with a published volume scale, or the line of an
// optical gauge read with its scale. Each point's pressure is computed at the point's own
// temperature; its esd comes from the reading's sigma and sigT only, since the scale's own
// uncertainty shifts every point alike and so is no weight of one point against another.
namespace isoberg {

// What a gauge column holds.
enum class GaugeKind {
    Volume,           // the standard's cell volume, A^3
    LatticeParameter, // a cubic standard's lattice parameter a, A: V = a^3
    Wavelength,       // an optical gauge's line, nm
    Wavenumber,       // the diamond anvils' Raman edge, cm-1
};

/// The kind of reading an optical scale takes: a wavelength, or the wavenumber of a Raman edge.
GaugeKind opticalGaugeKind(const OpticalScale& scale);

// A scale of either sort, by the name the user gives.
struct PressureGauge {
    const PressureScale* volumeScale = nullptr;
    const OpticalScale* opticalScale = nullptr;

    std::string name() const;
    /// Whether the scale reads a column of this kind: a volume scale reads volumes and lattice
    /// parameters, an optical scale the wavelengths or wavenumbers of its sensor.
    bool reads(GaugeKind kind) const;
};

/// The names of every scale, volume scales first.
std::vector<std::string> pressureGaugeNames();

/// The volume or optical scale of a name, without regard to case, or the problem naming the
/// nearest names of both sorts.
Result<PressureGauge> findPressureGauge(std::string_view name);

// A reading and its sigma as a column gives them.
struct GaugeReading {
    GaugeKind kind = GaugeKind::Volume;
    double value = 0.0;
    double sigma = 0.0;
};

// A cell volume with its sigma.
struct GaugeVolume {
    double V = 0.0;
    double sigma = 0.0;
};

/// The cell of a cubic lattice parameter: V = a^3, sigma_V = 3 a^2 sigma_a.
GaugeVolume cubicCellVolume(double a, double sigmaA);

// The pressure of one point and the part of its esd each source gives.
struct GaugePointPressure {
    double P = 0.0;
    double sigma = 0.0;            // from the reading and the temperature: the point's sigP
    double sigmaReading = 0.0;     // from the reading's sigma
    double sigmaTemperature = 0.0; // from sigT
    double sigmaScale = 0.0;       // the scale's own, common to every point (not in sigma)
    // T lies outside the temperatures a volume scale was fitted over: the pressure is an
    // extrapolation of the scale.
    bool outsideTemperatures = false;
};

/// The pressure of a reading at temperature T (K) with sigma sigmaT. An optical reading takes T
/// only for ruby, whose ambient line moves with it; pass no T for a reading whose temperature is
/// not known. Fails on a reading not above 0 or a line below its ambient value.
Result<GaugePointPressure> gaugePointPressure(const PressureGauge& gauge,
                                              const GaugeReading& reading, std::optional<double> T,
                                              double sigmaT);

/// The warnings about the pressures a gauge made, which every program shows: a gauge column
/// without its sigma column `sigmaColumn` (each sigP then comes from sigT alone, and chi^2 comes
/// out inflated), and the data rows (1 for the first) whose temperature lies outside those the
/// scale was fitted over.
std::vector<std::string> gaugeWarnings(const PressureGauge& gauge, std::string_view sigmaColumn,
                                       bool hasSigma, const std::vector<std::size_t>& rowsOutside);

} // namespace isoberg

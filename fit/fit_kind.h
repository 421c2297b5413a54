#pragma once

#include "engine/eos_model.h"
#include "engine/thermal_model.h"
#include "engine/units.h"
#include "fit/energy_fit.h"
#include "fit/eos_fit.h"
#include "fit/pv_data.h"
#include "fit/pvt_fit.h"
#include "model/parameters.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The kinds of fit in one shape: what data each reads, which choices it takes and refuses, what
// it refines, how it solves and what its result tells. Every front end (isoberg-fit's options,
// the Python module's keywords, the fit window's panel) binds its own names to the choices once
// and asks these rows; a new kind of fit is a row of fitKinds.
namespace isoberg {

enum class FitKind {
    PressureVolume,  // measured P-V points of one temperature
    OverTemperature, // measured P-V-T points, each at its own temperature, with a thermal model
    EnergyVolume,    // computed E-V points
};

// The choices that not every kind of fit takes; each front end has its own name for each.
enum class FitChoice {
    Energies,            // the points are energies: the energy-volume kind
    Thermal,             // a thermal model: the kind over temperature
    CompareThermal,      // several thermal models, compared
    Temperature,         // the one temperature of isothermal points
    Weights,             // sigma or none
    EsdScaling,          // scaled or unscaled
    Gauge,               // pressures from a gauge's readings through a scale
    CrystalSystem,       // of the cell columns
    Axis,                // an edge or spacing of the cells fitted as its cube
    EveryAxis,           // the volume and every free edge of the cells in one table
    AtomsPerFormulaUnit, // units of a thermal pressure
    Z,
    Tref,
    VolumeUnit, // of energy-volume points or of a thermal pressure
    EnergyUnit,
    CellAtoms, // atoms in the cell of energy-volume points
    CompareOrders,
    Bands, // confidence bands about a fitted P-V curve
};

// Why a kind refuses a choice, and more words in brackets after it, where "{}" stands for the
// name the front end gives to the choice `instead` ("--thermal", "thermal=...").
struct FitRefusal {
    FitChoice choice;
    std::string_view why;
    std::string_view more = {};
    std::optional<FitChoice> instead = std::nullopt;
};

/// The refusal in a front end's words: "why (more)", the name of `instead` in place of "{}".
std::string refusalText(const FitRefusal& refusal, std::string_view insteadName);

// A kind of fit: its name, and what it reads and refuses.
struct FitKindInfo {
    FitKind kind;
    std::string_view name; // "P-V", "P-V-T", "E-V"
    // P-V points with every row at its own temperature (a T column is required); with
    // `energies`, energy-volume points instead.
    bool everyTemperature;
    bool energies;
    std::span<const FitRefusal> refuses;
};

/// The row of a kind.
const FitKindInfo& fitKindInfo(FitKind kind);

/// The kind the choices ask for: energies, else a thermal model (one or several to compare),
/// else the isothermal fit.
FitKind fitKindOf(bool energies, bool thermal);

/// The first refusal of `kind` whose choice `given` says is given, or nothing.
template <class Given> const FitRefusal* refusalOf(FitKind kind, const Given& given) {
    for (const FitRefusal& refusal : fitKindInfo(kind).refuses) {
        if (given(refusal.choice)) {
            return &refusal;
        }
    }
    return nullptr;
}

// Everything a fit of any kind takes besides its data, as numbers; a kind reads the fields it
// takes (its refusals list the others).
struct FitSettings {
    EosType eosType = EosType::BirchMurnaghan;
    EosOrder eosOrder = 3;
    // By indexOf(parameter): the isotherm's, the thermal rows and E0 alike.
    std::array<ParameterChoice, parameterCount> parameters{};
    Weighting weighting = Weighting::Sigma;
    EsdScaling esdScaling = EsdScaling::Scaled;
    // The isothermal kind: the points' one temperature, where the data do not give it.
    std::optional<double> temperature;
    // Over temperature: the thermal model, the units its pressure needs and its Tref.
    ThermalKind thermal = ThermalKind::MieGrueneisenDebye;
    ModelUnits units{};
    std::optional<double> tref;
    // Energy-volume points: their units.
    EnergyUnit energyUnit = EnergyUnit::ElectronVolt;
    VolumeUnit volumeUnit = VolumeUnit::CubicAngstrom;
};

/// The parameters a fit of `kind` refines for the form, order and thermal model of `settings`
/// when none is held, in table order.
std::vector<Parameter> refinableParametersOf(FitKind kind, const FitSettings& settings);

/// The parameters that fix and start of `kind` may name: those it refines under any of
/// `thermal` (over temperature), and those the order implies, which parameterValueProblem
/// refuses with their reason.
std::vector<Parameter> nameableParametersOf(FitKind kind, const FitSettings& settings,
                                            const std::vector<ThermalKind>& thermal);

/// "unknown parameter 'x' (use v0, k0, ...)" with the keywords of `nameable`.
std::string unknownParameterText(std::string_view name, const std::vector<Parameter>& nameable);

/// Why `value` cannot be given for `parameter`: the order implies it, or it is no value the
/// parameter takes.
std::optional<std::string> parameterValueProblem(Parameter parameter, double value, EosType type,
                                                 EosOrder order);

/// Whether the settings leave a parameter to refine.
bool refinesAny(FitKind kind, const FitSettings& settings);

/// The options of each kind's solver.
FitOptions fitOptionsOf(const FitSettings& settings, const PvData& data);
PvtFitOptions pvtFitOptionsOf(const FitSettings& settings);
EnergyFitOptions energyFitOptionsOf(const FitSettings& settings);

/// What makes the settings of a kind undefined before any data are read: over temperature, a
/// unit the thermal pressure needs, a value no model of the kind takes, a Tref not above 0 K,
/// by its keyword ("natoms", "z", "volume_unit", "tref", a parameter's).
std::optional<ThermalProblem> settingsProblem(FitKind kind, const FitSettings& settings);

// A fit of any kind: its solver's own result, and what every front end asks of it alike.
struct FitOutcome {
    std::variant<FitResult, PvtFitResult, EnergyFitResult> result;

    bool converged() const;
    /// The data or choices cannot be fitted, as against a fit that failed.
    bool badInput() const;
    const std::string& message() const;
    /// What the user can do about a failed fit of measured points (none for energies).
    FitRemedy remedy() const;
    std::optional<Parameter> unresolvedParameter() const;
    const std::vector<std::string>& warnings() const;
};

/// Fits measured points by the kind of the settings (isothermal or over temperature).
FitOutcome fitMeasuredPoints(FitKind kind, const FitSettings& settings, const PvData& data);
/// Fits energy-volume points.
FitOutcome fitEnergyPoints(const FitSettings& settings, const EnergyVolumeData& data);

} // namespace isoberg

#pragma once

#include "data_sheet.h"

#include "engine/eos_model.h"
#include "engine/thermal_model.h"
#include "fit/eos_fit.h"
#include "fit/fit_kind.h"
#include "fit/pvt_fit.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>
#include <string>
#include <vector>

// The model choices of the window and the project file that keeps them with the data. Values
// are kept as the user typed them, so a project reopens exactly as it was saved.
namespace isoberg::fitgui {

// One parameter: refined from a start value or held at a value; an empty value means the
// automatic start (refined) or the engine's default (held).
struct ParameterText {
    bool refine = true;
    std::string value;
    bool operator==(const ParameterText&) const = default;
};

struct FitChoices {
    EosType eosType = EosType::BirchMurnaghan;
    EosOrder eosOrder = 3;
    // By indexOf(parameter): the isotherm's and the thermal rows alike.
    std::array<ParameterText, parameterCount> parameters{};
    Weighting weighting = Weighting::Sigma;
    EsdScaling esdScaling = EsdScaling::Scaled;
    // None: the isothermal fit. Otherwise a fit over temperature with this thermal model, the
    // units its thermal pressure needs (the atoms per formula unit, Z and the volume unit, as
    // typed) and its reference temperature (empty: the lowest of the data).
    std::optional<ThermalKind> thermal;
    VolumeUnit volumeUnit = VolumeUnit::CubicAngstrom;
    std::string natoms, z, tref;
    // What the table's gauge column holds and the scale that gives P from it, by its name; no
    // gauge: the typed P.
    std::optional<GaugeKind> gauge;
    std::string scale;
    // The quantity fitted: empty for V, else an edge or spacing of the cells as
    // axialQuantityNamed names it ("a", "c", "d(110)", its indices as typed), fitted as its cube.
    std::string axis;
    bool operator==(const FitChoices&) const = default;
};

/// A value as typed into a box of the Model panel into `value`: nothing for a box of blanks,
/// else its number. False, `value` untouched, when the text is no number.
bool readTypedValue(const std::string& typed, std::optional<double>& value);

/// The name of a gauge's reading in projects and the panel: "Vstd", "aStd", "lambda", "nu".
std::string_view gaugeKindName(GaugeKind kind);

// Why the choices make no model, and what to do in the window.
struct ChoicesProblem {
    std::string message; // one line naming the value
    std::string remedy;  // what to change in the Model panel
};

/// The kind of fit the choices ask for: over temperature with a thermal model, else isothermal.
FitKind fitKindOf(const FitChoices& choices);

/// The fit settings of the choices for their kind, or nothing with the problem: a typed value
/// that is not a number, a missing unit the thermal pressure needs, a Tref not above 0 K.
/// Parameters the order implies take no value from the choices.
std::optional<FitSettings> fitSettingsOf(const FitChoices& choices, ChoicesProblem& problem);

struct Project {
    std::vector<DataRow> rows; // a row's `use` false: excluded from the fit
    FitChoices choices;
    std::string pressureUnit, volumeUnit;
    // The data file's comment lines (its source, citation, units), kept as its provenance.
    std::vector<std::string> comments;
};

/// The project as JSON: {"format": "isoberg-fit project", "version": 3, "model": {...},
/// "units": {...}, "comments": [the data file's comment lines], "columns": [...], "rows": [[cell
/// texts]...], "excluded": [row numbers]}.
/// Version 2 added the thermal model and the gauge to "model"; version 1 files read as
/// isothermal projects with the typed pressures. Version 3 added the unit cell's columns and the
/// fitted quantity ("axis" in "model": "V", "a", "d(110)"); a project without cells or an axis is
/// written as version 2, which the programs before them read whole, and files of versions 1 and 2
/// read as fits of V.
QByteArray projectJson(const Project& project);

/// Reads a project file, or nothing with a one-line reason.
std::optional<Project> readProjectJson(const QByteArray& json, QString& error);

} // namespace isoberg::fitgui

#pragma once

#include "data_sheet.h"

#include "engine/eos_model.h"
#include "fit/eos_fit.h"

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
    std::array<ParameterText, fitParameterCount> parameters{};
    Weighting weighting = Weighting::Sigma;
    EsdScaling esdScaling = EsdScaling::Scaled;
    bool operator==(const FitChoices&) const = default;
};

/// The fit options of the choices, or nothing with the reason in `error` when a typed value is
/// not a number. Parameters the order implies take no value from the choices.
std::optional<FitOptions> fitOptionsOf(const FitChoices& choices, std::string& error);

struct Project {
    std::vector<DataRow> rows; // a row's `use` false: excluded from the fit
    FitChoices choices;
    std::string pressureUnit, volumeUnit;
};

/// The project as JSON: {"format": "isoberg-fit project", "version": 1, "model": {...},
/// "units": {...}, "columns": [...], "rows": [[cell texts]...], "excluded": [row numbers]}.
QByteArray projectJson(const Project& project);

/// Reads a project file, or nothing with a one-line reason.
std::optional<Project> readProjectJson(const QByteArray& json, QString& error);

} // namespace isoberg::fitgui

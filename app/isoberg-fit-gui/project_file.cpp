#include "project_file.h"

#include "fit/axial_data.h"
#include "fit/pv_data.h"
#include "model/number_text.h"

#include "engine/eos_catalogue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <tuple>
#include <utility>

namespace isoberg::fitgui {
namespace {

const QString formatName = QStringLiteral("isoberg-fit project");
constexpr int projectVersion = 3;
// The version programs without cells read: a project that has none is written as it.
constexpr int versionWithoutCells = 2;
// The name of the fitted volume in projects.
const QString volumeName = QStringLiteral("V");

// The rows of the parameter table a project keeps: those a fit of either sort can refine.
bool keptInProject(Parameter parameter) {
    return parameterInfo(parameter).refinable;
}

// The name of a value box of the Model panel, for a message about what is typed there.
std::string fieldName(std::string_view keyword) {
    for (const auto& [key, name] :
         {std::pair{"natoms", "Atoms per formula unit"}, std::pair{"z", "Z"},
          std::pair{"volume_unit", "Volume unit"}, std::pair{"tref", "Tref"}}) {
        if (keyword == key) {
            return name;
        }
    }
    if (const auto parameter = parameterFromName(keyword)) {
        return std::string(parameterSymbol(*parameter));
    }
    return std::string(keyword);
}

QString text(std::string_view view) {
    return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
}

} // namespace

bool readTypedValue(const std::string& typed, std::optional<double>& value) {
    if (typed.find_first_not_of(" \t") == std::string::npos) {
        value.reset();
        return true;
    }
    const auto number = parseNumber(typed);
    if (!number) {
        return false;
    }
    value = *number;
    return true;
}

std::string_view gaugeKindName(GaugeKind kind) {
    return pvColumnName(gaugeFileColumns(kind).first);
}

FitKind fitKindOf(const FitChoices& choices) {
    return isoberg::fitKindOf(false, choices.thermal.has_value());
}

std::optional<FitSettings> fitSettingsOf(const FitChoices& choices, ChoicesProblem& problem) {
    const FitKind kind = fitKindOf(choices);
    FitSettings settings;
    settings.eosType = choices.eosType;
    settings.eosOrder = choices.eosOrder;
    settings.thermal = choices.thermal.value_or(ThermalKind::MieGrueneisenDebye);
    settings.weighting = choices.weighting;
    settings.esdScaling = choices.esdScaling;
    const auto notANumber = [&problem](std::string_view field, const std::string& typed,
                                       std::string_view empty) {
        problem = {std::string(field) + ": \"" + typed + "\" is not a number",
                   "Correct the value in the Model panel, or empty the box" + std::string(empty) +
                       "."};
        return std::nullopt;
    };
    // The parameters the order implies take no value from the choices.
    for (const Parameter parameter : refinableParametersOf(kind, settings)) {
        const ParameterText& typed = choices.parameters[indexOf(parameter)];
        ParameterChoice& choice = settings.parameters[indexOf(parameter)];
        choice.refine = typed.refine;
        if (!readTypedValue(typed.value, choice.value)) {
            return notANumber(parameterSymbol(parameter), typed.value,
                              typed.refine ? " for the automatic start" : "");
        }
    }
    if (kind != FitKind::OverTemperature) {
        return settings;
    }
    // The units count only for a thermal pressure, whose energies they turn into pressures.
    if (isThermalPressure(settings.thermal)) {
        settings.units.volume = choices.volumeUnit;
        settings.units.pressure = PressureUnit::GPa;
        for (const auto& [typed, field, target] :
             {std::tuple{&choices.natoms, "natoms", &settings.units.atomsPerFormulaUnit},
              std::tuple{&choices.z, "z", &settings.units.Z}}) {
            std::optional<double> value;
            if (!readTypedValue(*typed, value)) {
                return notANumber(fieldName(field), *typed, "");
            }
            if (value) {
                *target = *value;
            }
        }
    }
    if (!readTypedValue(choices.tref, settings.tref)) {
        return notANumber("Tref", choices.tref, "");
    }
    if (const auto thermalProblem = settingsProblem(kind, settings)) {
        const std::string field = fieldName(thermalProblem->parameter);
        problem = {field + ": " + thermalProblem->message,
                   "Type a value for " + field + " in the Model panel."};
        return std::nullopt;
    }
    return settings;
}

QByteArray projectJson(const Project& project) {
    QJsonObject parameters;
    for (const ParameterInfo& row : parameterTable) {
        if (!keptInProject(row.parameter)) {
            continue;
        }
        const Parameter parameter = row.parameter;
        const ParameterText& typed = project.choices.parameters[indexOf(parameter)];
        parameters.insert(text(parameterKey(parameter)),
                          QJsonObject{{QStringLiteral("refine"), typed.refine},
                                      {QStringLiteral("value"), text(typed.value)}});
    }
    const FitChoices& choices = project.choices;
    const QJsonObject thermal{
        {QStringLiteral("model"),
         choices.thermal ? text(thermalKindInfo(*choices.thermal).name) : QStringLiteral("none")},
        {QStringLiteral("volume_unit"), text(volumeUnitName(choices.volumeUnit))},
        {QStringLiteral("natoms"), text(choices.natoms)},
        {QStringLiteral("z"), text(choices.z)},
        {QStringLiteral("tref"), text(choices.tref)}};
    const QJsonObject gauge{{QStringLiteral("reading"), choices.gauge
                                                            ? text(gaugeKindName(*choices.gauge))
                                                            : QStringLiteral("none")},
                            {QStringLiteral("scale"), text(choices.scale)}};
    const QJsonObject model{
        {QStringLiteral("eos"), text(eosFormOf(project.choices.eosType).name)},
        {QStringLiteral("thermal"), thermal},
        {QStringLiteral("gauge"), gauge},
        {QStringLiteral("order"), project.choices.eosOrder},
        {QStringLiteral("axis"), choices.axis.empty() ? volumeName : text(choices.axis)},
        {QStringLiteral("weights"), project.choices.weighting == Weighting::Sigma
                                        ? QStringLiteral("sigma")
                                        : QStringLiteral("none")},
        {QStringLiteral("esd"), project.choices.esdScaling == EsdScaling::Scaled
                                    ? QStringLiteral("scaled")
                                    : QStringLiteral("unscaled")},
        {QStringLiteral("parameters"), parameters}};
    QJsonArray columns;
    for (std::size_t c = 0; c < dataColumnCount; ++c) {
        columns.append(text(columnName(static_cast<Column>(c))));
    }
    QJsonArray rows;
    QJsonArray excluded;
    for (std::size_t r = 0; r < project.rows.size(); ++r) {
        QJsonArray cells;
        for (const std::string& cell : project.rows[r].cells) {
            cells.append(text(cell));
        }
        rows.append(cells);
        if (!project.rows[r].use) {
            excluded.append(static_cast<qint64>(r + 1));
        }
    }
    QJsonArray comments;
    for (const std::string& comment : project.comments) {
        comments.append(text(comment));
    }
    const bool cells =
        !choices.axis.empty() || std::any_of(project.rows.begin(), project.rows.end(), hasCellText);
    const QJsonObject root{
        {QStringLiteral("format"), formatName},
        {QStringLiteral("version"), cells ? projectVersion : versionWithoutCells},
        {QStringLiteral("model"), model},
        {QStringLiteral("units"),
         QJsonObject{{QStringLiteral("pressure"), text(project.pressureUnit)},
                     {QStringLiteral("volume"), text(project.volumeUnit)}}},
        {QStringLiteral("comments"), comments},
        {QStringLiteral("columns"), columns},
        {QStringLiteral("rows"), rows},
        {QStringLiteral("excluded"), excluded}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<Project> readProjectJson(const QByteArray& json, QString& error) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (document.isNull()) {
        error = QStringLiteral("not a project file: ") + parseError.errorString();
        return std::nullopt;
    }
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("format")).toString() != formatName) {
        error = QStringLiteral("not an isoberg-fit project file");
        return std::nullopt;
    }
    const int version = root.value(QStringLiteral("version")).toInt();
    if (version < 1 || version > projectVersion) {
        error = QStringLiteral("a project file of a version this program does not know");
        return std::nullopt;
    }
    Project project;
    const QJsonObject model = root.value(QStringLiteral("model")).toObject();
    const auto type = eosTypeFromName(model.value(QStringLiteral("eos")).toString().toStdString());
    const int order = model.value(QStringLiteral("order")).toInt();
    if (!type || !eosHasOrder(*type, order)) {
        error = QStringLiteral("the project's form or order is not one this program offers");
        return std::nullopt;
    }
    project.choices.eosType = *type;
    project.choices.eosOrder = order;
    project.choices.weighting =
        model.value(QStringLiteral("weights")).toString() == QStringLiteral("none")
            ? Weighting::None
            : Weighting::Sigma;
    project.choices.esdScaling =
        model.value(QStringLiteral("esd")).toString() == QStringLiteral("unscaled")
            ? EsdScaling::Unscaled
            : EsdScaling::Scaled;
    // A version 1 project has no "thermal": an isothermal fit.
    const QJsonObject thermal = model.value(QStringLiteral("thermal")).toObject();
    const QString kindName =
        thermal.value(QStringLiteral("model")).toString(QStringLiteral("none"));
    if (kindName != QStringLiteral("none")) {
        project.choices.thermal = thermalKindFromName(kindName.toStdString());
        if (!project.choices.thermal) {
            error = QStringLiteral("the project's thermal model \"%1\" is not one this program "
                                   "offers")
                        .arg(kindName);
            return std::nullopt;
        }
    }
    const auto volumeUnit =
        volumeUnitFromName(thermal.value(QStringLiteral("volume_unit"))
                               .toString(text(volumeUnitName(VolumeUnit::CubicAngstrom)))
                               .toStdString());
    if (!volumeUnit) {
        error = QStringLiteral("the project's volume unit is not one this program knows");
        return std::nullopt;
    }
    project.choices.volumeUnit = *volumeUnit;
    project.choices.natoms = thermal.value(QStringLiteral("natoms")).toString().toStdString();
    project.choices.z = thermal.value(QStringLiteral("z")).toString().toStdString();
    project.choices.tref = thermal.value(QStringLiteral("tref")).toString().toStdString();
    const QJsonObject gauge = model.value(QStringLiteral("gauge")).toObject();
    const QString reading = gauge.value(QStringLiteral("reading")).toString(QStringLiteral("none"));
    for (const GaugeColumn& column : gaugeColumns) {
        if (reading == text(gaugeKindName(column.kind))) {
            project.choices.gauge = column.kind;
        }
    }
    if (reading != QStringLiteral("none") && !project.choices.gauge) {
        error = QStringLiteral("the project's gauge reading \"%1\" is not one this program knows")
                    .arg(reading);
        return std::nullopt;
    }
    project.choices.scale = gauge.value(QStringLiteral("scale")).toString().toStdString();
    // Before version 3 every project fits V. A spacing keeps its indices as they were typed.
    const QString axis = model.value(QStringLiteral("axis")).toString(volumeName);
    if (axis != volumeName) {
        if (!axis.startsWith(QStringLiteral("d(")) && !axialQuantityNamed(axis.toStdString())) {
            error = QStringLiteral("the project's fitted quantity \"%1\" is not one this program "
                                   "knows")
                        .arg(axis);
            return std::nullopt;
        }
        project.choices.axis = axis.toStdString();
    }
    const QJsonObject parameters = model.value(QStringLiteral("parameters")).toObject();
    for (const ParameterInfo& row : parameterTable) {
        if (!keptInProject(row.parameter)) {
            continue;
        }
        const Parameter parameter = row.parameter;
        const QJsonObject typed = parameters.value(text(parameterKey(parameter))).toObject();
        ParameterText& choice = project.choices.parameters[indexOf(parameter)];
        choice.refine = typed.value(QStringLiteral("refine")).toBool(true);
        choice.value = typed.value(QStringLiteral("value")).toString().toStdString();
    }
    const QJsonObject units = root.value(QStringLiteral("units")).toObject();
    project.pressureUnit = units.value(QStringLiteral("pressure")).toString().toStdString();
    project.volumeUnit = units.value(QStringLiteral("volume")).toString().toStdString();

    for (const QJsonValue comment : root.value(QStringLiteral("comments")).toArray()) {
        project.comments.push_back(comment.toString().toStdString());
    }
    // The columns are named, so a later version may add or reorder them.
    std::vector<std::optional<Column>> columns;
    for (const QJsonValue name : root.value(QStringLiteral("columns")).toArray()) {
        columns.push_back(columnFromName(name.toString().toStdString()));
    }
    for (const QJsonValue rowValue : root.value(QStringLiteral("rows")).toArray()) {
        const QJsonArray cells = rowValue.toArray();
        DataRow row;
        for (qsizetype c = 0; c < cells.size() && static_cast<std::size_t>(c) < columns.size();
             ++c) {
            if (const auto column = columns[static_cast<std::size_t>(c)]) {
                row.cells[static_cast<std::size_t>(*column)] = cells[c].toString().toStdString();
            }
        }
        project.rows.push_back(std::move(row));
    }
    for (const QJsonValue number : root.value(QStringLiteral("excluded")).toArray()) {
        const qint64 rowNumber = number.toInteger();
        if (rowNumber >= 1 && static_cast<std::size_t>(rowNumber) <= project.rows.size()) {
            project.rows[static_cast<std::size_t>(rowNumber - 1)].use = false;
        }
    }
    return project;
}

} // namespace isoberg::fitgui

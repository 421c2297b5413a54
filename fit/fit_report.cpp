#include "fit/fit_report.h"

#include "fit/axial_data.h"

#include "engine/eos_catalogue.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace isoberg {

namespace {

using Json = nlohmann::ordered_json;

// A report in the format asked for: the text of a table, CSV lines, or the JSON value, each
// made only when asked for. False when the stream fails.
template <class TableText, class CsvText, class JsonValue>
bool writeInFormat(ReportFormat format, std::ostream& out, TableText table, CsvText csv,
                   JsonValue json) {
    switch (format) {
    case ReportFormat::Table:
        out << table();
        break;
    case ReportFormat::Csv:
        out << csv();
        break;
    case ReportFormat::Json:
        out << json().dump(2) << '\n';
        break;
    }
    out.flush();
    return static_cast<bool>(out);
}

// The JSON report of one fit: its model file, its statistics and its points.
Json fitReportJson(Json model, Json statistics, Json points) {
    Json report = Json::object();
    report["model"] = std::move(model);
    report["fit"] = std::move(statistics);
    report["points"] = std::move(points);
    return report;
}

// JSON has no NaN or infinity: such values are null.
Json jsonNumber(double x) {
    if (!std::isfinite(x)) {
        return nullptr;
    }
    return x;
}

std::string weightingText(const FitResult& fit) {
    if (fit.weighting == Weighting::None) {
        return "none (pressure residuals, unweighted)";
    }
    return "by each point's sigmas (orthogonal distance where it has sigP and sigV)";
}

std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) {
        text.append(width - text.size(), ' ');
    }
    return text;
}

Json matrixJson(const Eigen::MatrixXd& matrix) {
    Json rows = Json::array();
    for (Eigen::Index i = 0; i < matrix.rows(); ++i) {
        Json row = Json::array();
        for (Eigen::Index j = 0; j < matrix.cols(); ++j) {
            row.push_back(jsonNumber(matrix(i, j)));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// The statistics of any fit of P(V) or P(V, T): its fields share their names.
template <class Fit> Json statisticsJson(const Fit& fit) {
    Json statistics = Json::object();
    statistics["n"] = fit.n;
    statistics["refined"] = fit.refinedParameters.size();
    statistics["dof"] = fit.dof;
    statistics["chi2"] = jsonNumber(fit.chi2);
    statistics["chi2PerDof"] = jsonNumber(fit.chi2PerDof);
    statistics["largestResidual"] = jsonNumber(fit.largestResidual);
    statistics["largestResidualRow"] = fit.largestResidualRow;
    statistics["weighting"] = fit.weighting == Weighting::None ? "none" : "sigma";
    statistics["esd"] = std::string(esdScalingName(fit.esdScaling));
    Json esd = Json::object();
    for (const FitParameter parameter : fit.refinedParameters) {
        esd[std::string(parameterKey(parameter))] = jsonNumber(fit.esd[indexOf(parameter)]);
    }
    statistics["esds"] = esd;
    Json warnings = Json::array();
    for (const std::string& warning : fit.warnings) {
        warnings.push_back(warning);
    }
    statistics["warnings"] = warnings;
    statistics["correlation"] = matrixJson(fit.correlation);
    statistics["unscaledCovariance"] = matrixJson(fit.unscaledCovariance);
    return statistics;
}

constexpr std::array<std::string_view, 13> pointColumns{
    "row", "use", "P", "sigP", "V", "sigV", "Pcalc", "dP", "wres", "f", "F", "sigf", "sigF"};

std::array<double, 11> pointValues(const PointResult& point) {
    return {
        point.P, point.sigP, point.V,    point.sigV, point.Pcalc, point.dP, point.weightedResidual,
        point.f, point.F,    point.sigf, point.sigF};
}

constexpr std::array<std::string_view, 11> pvtPointColumns{
    "row", "use", "P", "sigP", "V", "sigV", "T", "sigT", "Pcalc", "dP", "wres"};

std::array<double, 9> pointValues(const PvtPointResult& point) {
    return {point.P,     point.sigP, point.V,
            point.sigV,  point.T,    point.sigT,
            point.Pcalc, point.dP,   point.weightedResidual};
}

// An order comparison as JSON: each order's model file and statistics, or why its fit failed,
// and the F-test against the order before.
template <class Line, class ModelOf, class StatisticsOf>
Json orderComparisonJson(const std::vector<Line>& fits, ModelOf modelOf,
                         StatisticsOf statisticsOf) {
    Json lines = Json::array();
    for (const Line& line : fits) {
        Json object = Json::object();
        object["order"] = line.order;
        object["converged"] = line.fit.converged();
        if (line.fit.converged()) {
            object["model"] = modelOf(line.fit);
            object["fit"] = statisticsOf(line.fit);
        } else {
            object["message"] = line.fit.message;
        }
        object["fTestProbability"] = jsonNumber(line.fTestProbability);
        lines.push_back(std::move(object));
    }
    return lines;
}

// Ends a line of padded cells: no blanks before the newline.
void trimLine(std::string& text) {
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    text += '\n';
}

// Rows of cells in left-aligned columns. Each column is as wide as asked or one blank wider than
// its widest cell, whichever is wider, so that every line splits on blanks into its cells.
class TextColumns {
  public:
    explicit TextColumns(std::vector<std::size_t> widths) : widths_(std::move(widths)) {}

    void add(std::vector<std::string> cells) {
        widths_.resize(std::max(widths_.size(), cells.size()));
        for (std::size_t c = 0; c < cells.size(); ++c) {
            widths_[c] = std::max(widths_[c], cells[c].size() + 1);
        }
        rows_.push_back(std::move(cells));
    }

    std::string text() const {
        std::string text;
        for (const std::vector<std::string>& row : rows_) {
            std::string line;
            for (std::size_t c = 0; c < row.size(); ++c) {
                line += padded(row[c], widths_[c]);
            }
            trimLine(line);
            text += line;
        }
        return text;
    }

  private:
    std::vector<std::size_t> widths_;
    std::vector<std::vector<std::string>> rows_;
};

// A parameter's label as one cell: without its blanks ("alpha K_T" is alphaK_T).
std::string labelCell(Parameter parameter) {
    std::string label(parameterLabel(parameter));
    std::erase(label, ' ');
    return label;
}

// The header row of a table: its column names as cells.
template <std::size_t N>
std::vector<std::string> cellsOf(const std::array<std::string_view, N>& names) {
    return {names.begin(), names.end()};
}

template <class Fit> double chi2PerDofOf(const Fit& fit) {
    return fit.chi2PerDof;
}

double chi2PerDofOf(const EnergyFitResult& fit) {
    return fit.chi2 / static_cast<double>(fit.dof);
}

// The size and goodness of a fit on one line, its numbers exact.
template <class Fit> std::string statisticsLine(const Fit& fit) {
    return "n " + std::to_string(fit.n) + ", refined " +
           std::to_string(fit.refinedParameters.size()) + ", dof " + std::to_string(fit.dof) +
           ", chi2 " + shortestText(fit.chi2) + ", chi2PerDof " + shortestText(chi2PerDofOf(fit)) +
           "\n";
}

// Every line of a text as a comment line, which spreadsheets and plotting tools skip.
std::string commentLines(std::string_view text) {
    std::string lines;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        lines += line.empty() ? "#\n" : "# " + std::string(line) + "\n";
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

// An order comparison as a table: a row an order, with parameterCells(fit) under the labels of
// the parameters, then n, dof, chi^2, chi^2/dof and the F-test's p. A failed order's row is of
// dashes and its reason follows the table; `units` begins the footnote's second part.
template <class Line, class ParameterCells>
std::string orderComparisonText(const std::vector<Line>& fits,
                                const std::vector<std::string>& labels, std::size_t parameterWidth,
                                std::size_t chi2Width, ParameterCells parameterCells,
                                const std::string& units) {
    std::vector<std::size_t> widths{7};
    widths.insert(widths.end(), labels.size(), parameterWidth);
    widths.insert(widths.end(), {5, 5, chi2Width, chi2Width});
    TextColumns table(std::move(widths));
    std::vector<std::string> header{"order"};
    header.insert(header.end(), labels.begin(), labels.end());
    header.insert(header.end(), {"n", "dof", "chi2", "chi2PerDof", "p(F)"});
    table.add(std::move(header));
    std::string failures;
    for (const Line& line : fits) {
        const auto& fit = line.fit;
        std::vector<std::string> cells{std::to_string(line.order)};
        if (!fit.converged()) {
            cells.resize(labels.size() + 6, "-");
            failures += "order " + std::to_string(line.order) + " failed: " + fit.message + "\n";
        } else {
            const std::vector<std::string> parameters = parameterCells(fit);
            cells.insert(cells.end(), parameters.begin(), parameters.end());
            cells.insert(cells.end(), {std::to_string(fit.n), std::to_string(fit.dof),
                                       roundedText(fit.chi2, 6), roundedText(chi2PerDofOf(fit), 6),
                                       std::isfinite(line.fTestProbability)
                                           ? roundedText(line.fTestProbability, 3)
                                           : std::string("-")});
        }
        table.add(std::move(cells));
    }
    return table.text() + failures + "(* implied or held; " + units +
           "p(F): the F-test's probability that the added parameter is not needed)\n";
}

// The points of a fit, every one under `columns`: its data row, its use, then pointValues.
template <class Fit, std::size_t N>
std::string pointsText(const Fit& fit, const PvData& data,
                       const std::array<std::string_view, N>& columns) {
    std::vector<std::size_t> widths(columns.size(), 12);
    widths[0] = widths[1] = 5;
    TextColumns table(std::move(widths));
    table.add(cellsOf(columns));
    for (const auto& point : fit.points) {
        std::vector<std::string> cells{std::to_string(data.points[point.index].row),
                                       point.used ? "1" : "0"};
        for (const double value : pointValues(point)) {
            cells.push_back(roundedText(value, 6));
        }
        table.add(std::move(cells));
    }
    return table.text();
}

// The same points as CSV lines.
template <class Fit, std::size_t N>
std::string pointsCsv(const Fit& fit, const PvData& data,
                      const std::array<std::string_view, N>& columns) {
    std::string text;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        text += columns[c];
        text += c + 1 < columns.size() ? ',' : '\n';
    }
    for (const auto& point : fit.points) {
        text += std::to_string(data.points[point.index].row) + (point.used ? ",1" : ",0");
        for (const double value : pointValues(point)) {
            text += ',';
            text += shortestText(value);
        }
        text += "\n";
    }
    return text;
}

// The same points as JSON objects by column name.
template <class Fit, std::size_t N>
Json pointsJson(const Fit& fit, const PvData& data,
                const std::array<std::string_view, N>& columns) {
    Json points = Json::array();
    for (const auto& point : fit.points) {
        Json object = Json::object();
        object["row"] = data.points[point.index].row;
        object["use"] = point.used;
        const auto values = pointValues(point);
        for (std::size_t c = 0; c < values.size(); ++c) {
            object[std::string(columns[c + 2])] = jsonNumber(values[c]);
        }
        points.push_back(std::move(object));
    }
    return points;
}

// The lines after the model's of a fit's table: how its esd's are scaled, and its warnings.
template <class Fit> std::string esdAndWarningLines(const Fit& fit) {
    std::string text = "Esd's: " + std::string(esdScalingName(fit.esdScaling)) +
                       (fit.esdScaling == EsdScaling::Scaled ? " by chi^2/dof" : "") + "\n";
    for (const std::string& warning : fit.warnings) {
        text += "Warning: " + warning + "\n";
    }
    return text;
}

// A covariance or correlation matrix under and beside the labels of its parameters.
std::string matrixText(const std::vector<std::string>& labels, const Eigen::MatrixXd& matrix,
                       int digits) {
    // The row labels' column: "K''0" and a gap, or wider for a thermal parameter's label.
    std::size_t labelWidth = 6;
    for (const std::string& label : labels) {
        labelWidth = std::max(labelWidth, label.size() + 2);
    }
    std::vector<std::size_t> widths(labels.size() + 1, 14);
    widths[0] = labelWidth;
    TextColumns table(std::move(widths));
    std::vector<std::string> header{""};
    header.insert(header.end(), labels.begin(), labels.end());
    table.add(std::move(header));
    for (Eigen::Index i = 0; i < matrix.rows(); ++i) {
        std::vector<std::string> cells{labels[static_cast<std::size_t>(i)]};
        for (Eigen::Index j = 0; j < matrix.cols(); ++j) {
            cells.push_back(roundedText(matrix(i, j), digits));
        }
        table.add(std::move(cells));
    }
    return table.text();
}

template <class Fit> std::vector<std::string> refinedLabels(const Fit& fit) {
    std::vector<std::string> labels;
    for (const Parameter parameter : fit.refinedParameters) {
        labels.push_back(labelCell(parameter));
    }
    return labels;
}

// The statistics, covariance and correlation of a fit, as the table gives them.
template <class Fit> std::string statisticsText(const Fit& fit) {
    std::string text = "\nn " + std::to_string(fit.n) + ", refined " +
                       std::to_string(fit.refinedParameters.size()) + ", dof " +
                       std::to_string(fit.dof) + "\nchi^2 " + roundedText(fit.chi2, 6) +
                       ", chi^2/dof " + roundedText(fit.chi2PerDof, 6) +
                       "\nlargest |weighted residual| " + roundedText(fit.largestResidual, 4) +
                       " (row " + std::to_string(fit.largestResidualRow) + ")\n";
    text += "\ncovariance (" + std::string(esdScalingName(fit.esdScaling)) + ")\n";
    text += matrixText(refinedLabels(fit), fit.covariance, 6);
    text += "\ncorrelation\n";
    text += matrixText(refinedLabels(fit), fit.correlation, 4);
    return text;
}

// The line saying which scale made the pressures from a gauge column, if one did.
std::string pressureSourceText(const PvData& data) {
    if (data.pressureScale.empty()) {
        return {};
    }
    const std::size_t others = data.points.size() - data.gaugePressures;
    return "Pressures: from the gauge with " + data.pressureScale +
           (others == 0
                ? std::string()
                : " (" + std::to_string(others) + " of " + std::to_string(data.points.size()) +
                      " points without a reading as the file gives them)") +
           "\n";
}

ModelFile withPressureScale(ModelFile file, const PvData& data) {
    if (!data.pressureScale.empty()) {
        file.pressureScale = data.pressureScale;
    }
    return file;
}

void addPressureScale(const PvData& data, Json& statistics) {
    if (!data.pressureScale.empty()) {
        statistics["pressure_scale"] = data.pressureScale;
        statistics["gauge_pressures"] = data.gaugePressures;
    }
}

std::vector<std::string> parameterHeader() {
    return {"parameter", "value(esd)", "value", "esd"};
}

// The line naming the crystal system of the data's cells and where V came from, if they have
// cells.
std::string cellLineOf(const PvData& data) {
    if (!data.cells) {
        return {};
    }
    return "Cells: " + cellSourceText(*data.cells) +
           (data.cells->volumesFromCells ? "; V and sigV from each cell\n"
                                         : "; V as the file gives it, checked against each cell\n");
}

void addCells(const PvData& data, Json& statistics) {
    if (data.cells) {
        const CellSetting& setting = *data.cells->setting;
        statistics["cells"] = {{"system", std::string(crystalSystemName(setting.system))},
                               {"axes", std::string(setting.axes)},
                               {"system_from", data.cells->fromOption ? "option" : "columns"},
                               {"volumes_from_cells", data.cells->volumesFromCells}};
    }
}

// A parameter's row: refined, its value with the esd in brackets, the value and the esd in full;
// otherwise the rounded value, the value in full and its status.
std::vector<std::string> parameterCells(std::string label, double value, bool refined, double esd,
                                        std::string_view status) {
    if (refined) {
        return {std::move(label), esdNotation(value, esd), shortestText(value), shortestText(esd)};
    }
    return {std::move(label), roundedText(value, 6), shortestText(value),
            "(" + std::string(status) + ")"};
}

// The lines above a fit's parameters: the model, where the pressures came from, the weighting,
// the esd's and the warnings.
std::string descriptionText(const FitResult& fit, const PvData& data) {
    const EosForm& form = eosFormOf(fit.model.eosType);
    return "Model: " + std::string(form.displayName) + ", order " +
           std::to_string(fit.model.eosOrder) + ", T " + shortestText(fit.model.parameters.Tref) +
           "\n" + pressureSourceText(data) + cellLineOf(data) + "Weighting: " + weightingText(fit) +
           "\n" + esdAndWarningLines(fit);
}

std::string tableText(const FitResult& fit, const PvData& data) {
    std::string text = descriptionText(fit, data) + "\n";
    TextColumns parameters({11, 18, 24});
    parameters.add(parameterHeader());
    for (const FitParameter parameter : allFitParameters) {
        const auto i = static_cast<std::size_t>(parameter);
        parameters.add(parameterCells(labelCell(parameter), parameterValue(fit.model, parameter),
                                      fit.refined[i], fit.esd[i],
                                      fit.implied[i] ? "implied" : "held"));
    }
    text += parameters.text();
    text += statisticsText(fit);

    text += "\npoints (Pcalc = P(Vobs), dP = Pcalc - Pobs, wres = weighted residual, calculated "
            "minus observed)\n";
    return text + pointsText(fit, data, pointColumns);
}

// The statistics, covariance and correlation sections of a fit's CSV.
template <class Fit> std::string statisticsCsv(const Fit& fit) {
    std::string text;
    text += "\nstatistic,value\n";
    text += "n," + std::to_string(fit.n) + "\nrefined," +
            std::to_string(fit.refinedParameters.size()) + "\ndof," + std::to_string(fit.dof) +
            "\nchi2," + shortestText(fit.chi2) + "\nchi2PerDof," + shortestText(fit.chi2PerDof) +
            "\nlargestResidual," + shortestText(fit.largestResidual) + "\nlargestResidualRow," +
            std::to_string(fit.largestResidualRow) + "\n";
    for (const auto& [title, matrix] :
         {std::pair{"covariance", &fit.covariance}, std::pair{"correlation", &fit.correlation}}) {
        text += "\n";
        text += title;
        for (const FitParameter parameter : fit.refinedParameters) {
            text += ',';
            text += parameterKey(parameter);
        }
        text += "\n";
        for (Eigen::Index i = 0; i < matrix->rows(); ++i) {
            text += std::string(parameterKey(fit.refinedParameters[static_cast<std::size_t>(i)]));
            for (Eigen::Index j = 0; j < matrix->cols(); ++j) {
                text += ',';
                text += shortestText((*matrix)(i, j));
            }
            text += "\n";
        }
    }
    return text;
}

// The parameters section of a fit's CSV.
std::string parametersCsv(const FitResult& fit) {
    std::string text = "parameter,value,esd,status\n";
    for (const FitParameter parameter : allFitParameters) {
        const auto i = static_cast<std::size_t>(parameter);
        text += std::string(parameterKey(parameter)) + "," +
                shortestText(parameterValue(fit.model, parameter)) + "," +
                (fit.refined[i] ? shortestText(fit.esd[i]) : std::string()) + "," +
                (fit.refined[i]   ? "refined"
                 : fit.implied[i] ? "implied"
                                  : "held") +
                "\n";
    }
    return text;
}

std::string csvText(const FitResult& fit, const PvData& data) {
    return parametersCsv(fit) + statisticsCsv(fit) + "\n" + pointsCsv(fit, data, pointColumns);
}

} // namespace

ModelFile modelFileOf(const FitResult& fit) {
    return {fit.model, fit.model.parameters.Tref, std::nullopt,
            ParameterCovariance{fit.refinedParameters, fit.covariance, fit.esdScaling}};
}

bool writeOrderComparison(const std::vector<OrderFit>& fits, ReportFormat format,
                          std::ostream& out) {
    if (format == ReportFormat::Json) {
        out << orderComparisonJson(
                   fits, [](const FitResult& fit) { return modelJson(modelFileOf(fit)); },
                   [](const FitResult& fit) { return statisticsJson(fit); })
                   .dump(2)
            << '\n';
        out.flush();
        return static_cast<bool>(out);
    }
    if (format == ReportFormat::Table) {
        std::vector<std::string> labels;
        labels.reserve(allFitParameters.size());
        for (const FitParameter parameter : allFitParameters) {
            labels.push_back(labelCell(parameter));
        }
        out << orderComparisonText(
            fits, labels, 16, 12,
            [](const FitResult& fit) {
                std::vector<std::string> cells;
                for (const FitParameter parameter : allFitParameters) {
                    const auto i = static_cast<std::size_t>(parameter);
                    const double value = parameterValue(fit.model, parameter);
                    cells.push_back(fit.refined[i] ? esdNotation(value, fit.esd[i])
                                                   : roundedText(value, 6) + "*");
                }
                return cells;
            },
            "");
        out.flush();
        return static_cast<bool>(out);
    }
    std::string text = "order,";
    for (const FitParameter parameter : allFitParameters) {
        text += std::string(parameterKey(parameter)) + ",esd_" +
                std::string(parameterKey(parameter)) + ",";
    }
    text += "n,dof,chi2,chi2PerDof,fTestProbability\n";
    for (const OrderFit& line : fits) {
        const FitResult& fit = line.fit;
        text += std::to_string(line.order) + ",";
        for (const FitParameter parameter : allFitParameters) {
            const auto i = static_cast<std::size_t>(parameter);
            text += !fit.converged() ? "-,,"
                                     : shortestText(parameterValue(fit.model, parameter)) + "," +
                                           (fit.refined[i] ? shortestText(fit.esd[i]) : "") + ",";
        }
        if (fit.converged()) {
            text += std::to_string(fit.n) + "," + std::to_string(fit.dof) + "," +
                    shortestText(fit.chi2) + "," + shortestText(fit.chi2PerDof) + "," +
                    shortestText(line.fTestProbability);
        } else {
            text += ",,,,\"" + fit.message + "\"";
        }
        text += "\n";
    }
    out << text;
    out.flush();
    return static_cast<bool>(out);
}

std::vector<Parameter> pvtReportedParameters(ThermalKind kind) {
    std::vector<Parameter> rows;
    for (const ParameterInfo& row : parameterTable) {
        if ((row.refinable || row.parameter == Parameter::Tref) &&
            thermalKindReads(kind, row.parameter)) {
            rows.push_back(row.parameter);
        }
    }
    return rows;
}

namespace {

std::string statusOf(const PvtFitResult& fit, Parameter parameter) {
    if (fit.refined[indexOf(parameter)]) {
        return "refined";
    }
    const EosModel& isotherm = fit.model.isotherm;
    return isImplied(parameter, isotherm.eosType, isotherm.eosOrder) ? "implied" : "held";
}

std::string unitsText(const ModelUnits& units) {
    if (!units.volume) {
        return "as the data's (P in the unit of K0, V in that of V0), T in K";
    }
    std::string text = "V in " + std::string(volumeUnitName(*units.volume));
    if (*units.volume != VolumeUnit::CubicCentimetrePerMole) {
        text += " per cell of Z = " + shortestText(units.Z);
    }
    return text + ", natoms " + shortestText(units.atomsPerFormulaUnit) + ", P in GPa, T in K";
}

std::string descriptionText(const PvtFitResult& fit, const PvData& data) {
    const EosModel& isotherm = fit.model.isotherm;
    std::string text = "Model: " + std::string(eosFormOf(isotherm.eosType).displayName) +
                       ", order " + std::to_string(isotherm.eosOrder) + ", with " +
                       std::string(thermalKindInfo(fit.model.thermal.kind).longName) + ", Tref " +
                       shortestText(isotherm.parameters.Tref) + " K\n";
    text += "Units: " + unitsText(fit.model.units) + "\n";
    text += pressureSourceText(data);
    text += cellLineOf(data);
    text += "Weighting: " +
            std::string(fit.weighting == Weighting::None
                            ? "none (pressure residuals, unweighted)"
                            : "by each point's sigmas (its distance from the P-V-T surface; sigV "
                              "through K_T/V, sigT through alpha K_T)") +
            "\n";
    return text + esdAndWarningLines(fit);
}

std::string tableText(const PvtFitResult& fit, const PvData& data) {
    std::string text = descriptionText(fit, data);
    TextColumns parameters({13, 18, 24});
    parameters.add(parameterHeader());
    for (const Parameter parameter : pvtReportedParameters(fit.model.thermal.kind)) {
        const std::size_t i = indexOf(parameter);
        parameters.add(parameterCells(labelCell(parameter), parameterValue(fit.model, parameter),
                                      fit.refined[i], fit.esd[i], statusOf(fit, parameter)));
    }
    text += "\n" + parameters.text();
    text += statisticsText(fit);
    text += "\npoints (Pcalc = P(Vobs, Tobs), dP = Pcalc - Pobs, wres = weighted residual, "
            "calculated minus observed)\n";
    return text + pointsText(fit, data, pvtPointColumns);
}

std::string parametersCsv(const PvtFitResult& fit) {
    std::string text = "parameter,value,esd,status\n";
    for (const Parameter parameter : pvtReportedParameters(fit.model.thermal.kind)) {
        const std::size_t i = indexOf(parameter);
        text += std::string(parameterKey(parameter)) + "," +
                shortestText(parameterValue(fit.model, parameter)) + "," +
                (fit.refined[i] ? shortestText(fit.esd[i]) : std::string()) + "," +
                statusOf(fit, parameter) + "\n";
    }
    return text;
}

std::string csvText(const PvtFitResult& fit, const PvData& data) {
    return parametersCsv(fit) + statisticsCsv(fit) + "\n" + pointsCsv(fit, data, pvtPointColumns);
}

// The parameters any of the compared models reads, in table order.
std::vector<Parameter> comparedParameters(const std::vector<ThermalModelFit>& fits) {
    std::vector<Parameter> rows;
    for (const ParameterInfo& row : parameterTable) {
        const bool read = std::any_of(fits.begin(), fits.end(), [&](const ThermalModelFit& line) {
            return row.refinable && thermalKindReads(line.kind, row.parameter);
        });
        if (read) {
            rows.push_back(row.parameter);
        }
    }
    return rows;
}

std::string comparisonCell(const ThermalModelFit& line, Parameter parameter) {
    const PvtFitResult& fit = line.fit;
    if (!fit.converged() || !thermalKindReads(line.kind, parameter)) {
        return "-";
    }
    const double value = parameterValue(fit.model, parameter);
    return fit.refined[indexOf(parameter)] ? esdNotation(value, fit.esd[indexOf(parameter)])
                                           : roundedText(value, 6) + "*";
}

std::string thermalComparisonText(const std::vector<ThermalModelFit>& fits) {
    std::vector<std::size_t> widths(fits.size() + 1, 16);
    widths[0] = 14;
    TextColumns table(std::move(widths));
    std::vector<std::string> header{""};
    for (const ThermalModelFit& line : fits) {
        header.emplace_back(thermalKindInfo(line.kind).name);
    }
    table.add(std::move(header));
    const auto addRow = [&](std::string name, const auto& cellOf) {
        std::vector<std::string> cells{std::move(name)};
        for (const ThermalModelFit& line : fits) {
            cells.push_back(cellOf(line));
        }
        table.add(std::move(cells));
    };
    for (const Parameter parameter : comparedParameters(fits)) {
        addRow(labelCell(parameter),
               [&](const ThermalModelFit& line) { return comparisonCell(line, parameter); });
    }
    const auto statisticRow = [&](std::string_view name, const auto& cellOf) {
        addRow(std::string(name), [&](const ThermalModelFit& line) {
            return line.fit.converged() ? cellOf(line) : std::string("-");
        });
    };
    statisticRow("n", [](const ThermalModelFit& line) { return std::to_string(line.fit.n); });
    statisticRow("dof", [](const ThermalModelFit& line) { return std::to_string(line.fit.dof); });
    statisticRow("chi^2/dof",
                 [](const ThermalModelFit& line) { return roundedText(line.fit.chi2PerDof, 6); });
    const auto tested = [](const ThermalModelFit& line) {
        return line.nestedIn && std::isfinite(line.fTestProbability);
    };
    statisticRow("nested-in", [&](const ThermalModelFit& line) {
        return tested(line) ? std::string(thermalKindInfo(fits[*line.nestedIn].kind).name)
                            : std::string("-");
    });
    statisticRow("p(F)", [&](const ThermalModelFit& line) {
        return tested(line) ? roundedText(line.fTestProbability, 3) : std::string("-");
    });
    std::string text = table.text();
    for (const ThermalModelFit& line : fits) {
        if (!line.fit.converged()) {
            text += std::string(thermalKindInfo(line.kind).name) + " failed: " + line.fit.message +
                    "\n";
        }
    }
    text += "(* held; nested-in: the model that the column's model adds parameters to; p(F): the "
            "F-test's probability that those parameters are not needed)\n";
    return text;
}

std::string thermalComparisonCsv(const std::vector<ThermalModelFit>& fits) {
    std::string text = "thermal";
    const std::vector<Parameter> rows = comparedParameters(fits);
    for (const Parameter parameter : rows) {
        text += "," + std::string(parameterKey(parameter)) + ",esd_" +
                std::string(parameterKey(parameter));
    }
    text += ",n,dof,chi2,chi2PerDof,nestedIn,fTestProbability,message\n";
    for (const ThermalModelFit& line : fits) {
        const PvtFitResult& fit = line.fit;
        text += thermalKindInfo(line.kind).name;
        for (const Parameter parameter : rows) {
            const bool shown = fit.converged() && thermalKindReads(line.kind, parameter);
            text += "," + (shown ? shortestText(parameterValue(fit.model, parameter)) : "") + "," +
                    (shown && fit.refined[indexOf(parameter)]
                         ? shortestText(fit.esd[indexOf(parameter)])
                         : "");
        }
        if (fit.converged()) {
            text += "," + std::to_string(fit.n) + "," + std::to_string(fit.dof) + "," +
                    shortestText(fit.chi2) + "," + shortestText(fit.chi2PerDof) + "," +
                    (line.nestedIn ? std::string(thermalKindInfo(fits[*line.nestedIn].kind).name)
                                   : "") +
                    "," + shortestText(line.fTestProbability) + ",\n";
        } else {
            text += ",,,,,,,\"" + fit.message + "\"\n";
        }
    }
    return text;
}

} // namespace

ModelFile modelFileOf(const PvtFitResult& fit) {
    ModelFile file{fit.model.isotherm, fit.model.isotherm.parameters.Tref, std::nullopt,
                   ParameterCovariance{fit.refinedParameters, fit.covariance, fit.esdScaling}};
    file.units = fit.model.units;
    file.thermal = fit.model.thermal;
    return file;
}

namespace {

// The text of an axial fit's parameters: the model above is of l^3.
template <class Fit> std::string axialText(const Fit& fit, const PvData& data) {
    if (data.axis.empty()) {
        return {};
    }
    const AxialModuli moduli = axialModuliOfFit(fit, data);
    std::string text = "\naxis " + moduli.name + " (the model above is of " + moduli.name +
                       "^3; M = 3 K, beta = 1/M)\n";
    TextColumns columns({11, 18, 24});
    columns.add({"parameter", "value(esd)", "value", "esd"});
    for (const auto& [key, label, value, esd] : axialParameterRows(moduli)) {
        columns.add({label, esd > 0.0 ? esdNotation(value, esd) : shortestText(value),
                     shortestText(value), shortestText(esd)});
    }
    return text + columns.text();
}

template <class Fit> std::string axialCsv(const Fit& fit, const PvData& data) {
    if (data.axis.empty()) {
        return {};
    }
    std::string text = "\naxis parameter,value,esd\n";
    for (const auto& [key, label, value, esd] : axialParameterRows(axialModuliOfFit(fit, data))) {
        text += key + "," + shortestText(value) + "," + shortestText(esd) + "\n";
    }
    return text;
}

// The JSON "axis" object: its name, l0, M0, Mp0 (Mpp0), beta0 and their esd's by the same keys.
template <class Fit> void addAxis(const Fit& fit, const PvData& data, Json& report) {
    if (data.axis.empty()) {
        return;
    }
    const AxialModuli moduli = axialModuliOfFit(fit, data);
    Json axis = Json::object();
    Json esds = Json::object();
    axis["name"] = moduli.name;
    for (const auto& [key, label, value, esd] : axialParameterRows(moduli)) {
        axis[key] = jsonNumber(value);
        esds[key] = jsonNumber(esd);
    }
    axis["esds"] = std::move(esds);
    report["axis"] = std::move(axis);
}

// The report of a fit of P(V) or P(V, T) with the columns of its points: its table, its CSV, or
// the JSON of its model file, statistics and points.
template <class Fit, std::size_t N>
bool writeReportOfFit(const Fit& fit, const PvData& data,
                      const std::array<std::string_view, N>& columns, ReportFormat format,
                      std::ostream& out) {
    return writeInFormat(
        format, out, [&] { return tableText(fit, data) + axialText(fit, data); },
        [&] { return csvText(fit, data) + axialCsv(fit, data); },
        [&] {
            Json report = fitReportJson(modelJson(withPressureScale(modelFileOf(fit), data)),
                                        statisticsJson(fit), pointsJson(fit, data, columns));
            addPressureScale(data, report["fit"]);
            addCells(data, report["fit"]);
            addAxis(fit, data, report);
            return report;
        });
}

// The points of a fit as one CSV table under its description, parameters and statistics as
// "#" lines.
template <class Fit, std::size_t N>
bool writePointsOfFit(const Fit& fit, const PvData& data,
                      const std::array<std::string_view, N>& columns, std::ostream& out) {
    out << commentLines(descriptionText(fit, data) + parametersCsv(fit) + statisticsLine(fit))
        << pointsCsv(fit, data, columns);
    out.flush();
    return static_cast<bool>(out);
}

} // namespace

bool writeFitReport(const FitResult& fit, const PvData& data, ReportFormat format,
                    std::ostream& out) {
    return writeReportOfFit(fit, data, pointColumns, format, out);
}

bool writePointsCsv(const FitResult& fit, const PvData& data, std::ostream& out) {
    return writePointsOfFit(fit, data, pointColumns, out);
}

bool writePvtFitReport(const PvtFitResult& fit, const PvData& data, ReportFormat format,
                       std::ostream& out) {
    return writeReportOfFit(fit, data, pvtPointColumns, format, out);
}

bool writePointsCsv(const PvtFitResult& fit, const PvData& data, std::ostream& out) {
    return writePointsOfFit(fit, data, pvtPointColumns, out);
}

bool writeThermalComparison(const std::vector<ThermalModelFit>& fits, ReportFormat format,
                            std::ostream& out) {
    return writeInFormat(
        format, out, [&] { return thermalComparisonText(fits); },
        [&] { return thermalComparisonCsv(fits); },
        [&] {
            Json lines = Json::array();
            for (const ThermalModelFit& line : fits) {
                Json object = Json::object();
                object["thermal"] = std::string(thermalKindInfo(line.kind).name);
                object["converged"] = line.fit.converged();
                if (line.fit.converged()) {
                    object["model"] = modelJson(modelFileOf(line.fit));
                    object["fit"] = statisticsJson(line.fit);
                } else {
                    object["message"] = line.fit.message;
                }
                object["nestedIn"] =
                    line.nestedIn
                        ? Json(std::string(thermalKindInfo(fits[*line.nestedIn].kind).name))
                        : Json(nullptr);
                object["fTestProbability"] = jsonNumber(line.fTestProbability);
                lines.push_back(std::move(object));
            }
            return lines;
        });
}

} // namespace isoberg

namespace isoberg {

namespace {

std::size_t at(EnergyParameter parameter) {
    return static_cast<std::size_t>(parameter);
}

std::string unitsText(const EnergyBasis& basis) {
    return "E in " + std::string(energyUnitName(basis.options.energyUnit)) + ", V in " +
           std::string(volumeUnitName(basis.options.volumeUnit)) +
           (basis.perAtom ? " per atom" : " per cell") + "; K0 in GPa, K''0 in 1/GPa";
}

std::string energyEsdText(const EnergyFitResult& fit) {
    return fit.esdScaledByResidual ? "scaled by the residual (chi^2/dof; the data have no sigE)"
                                   : "from sigE (unscaled)";
}

std::string statusOf(const EnergyFitResult& fit, EnergyParameter parameter) {
    return fit.refined[at(parameter)] ? "refined" : fit.implied[at(parameter)] ? "implied" : "held";
}

// The points' columns: data row, use, V, E, sigE, Ecalc, dE = Ecalc - E, P(V) of the fit.
constexpr std::array<std::string_view, 8> energyPointColumns{"row",  "use",   "V",  "E",
                                                             "sigE", "Ecalc", "dE", "Pcalc"};

std::array<double, 6> energyPointValues(const EnergyFitResult& fit, const EnergyBasis& basis,
                                        const EnergyPoint& point) {
    const double Ecalc = fittedEnergyAt(fit, basis.options, point.V);
    return {point.V, point.E, point.sigE, Ecalc, Ecalc - point.E, fittedPressureAt(fit, point.V)};
}

Json energyStatisticsJson(const EnergyFitResult& fit, const EnergyBasis& basis) {
    Json statistics = Json::object();
    statistics["E0"] = jsonNumber(fit.E0);
    statistics["n"] = fit.n;
    statistics["refined"] = fit.refinedParameters.size();
    statistics["dof"] = fit.dof;
    statistics["chi2"] = jsonNumber(fit.chi2);
    statistics["chi2PerDof"] = jsonNumber(fit.chi2 / static_cast<double>(fit.dof));
    statistics["esd"] = fit.esdScaledByResidual ? "scaled" : "unscaled";
    statistics["basis"] = basis.perAtom ? "atom" : "cell";
    if (basis.atoms) {
        statistics["atoms"] = *basis.atoms;
    }
    Json esd = Json::object();
    Json names = Json::array();
    for (const EnergyParameter parameter : fit.refinedParameters) {
        esd[std::string(parameterKey(parameterOf(parameter)))] = jsonNumber(fit.esd[at(parameter)]);
        names.push_back(std::string(parameterKey(parameterOf(parameter))));
    }
    statistics["esds"] = esd;
    if (const auto other = otherBasisOf(basis)) {
        Json object = Json::object();
        object["basis"] = basis.perAtom ? "cell" : "atom";
        for (const EnergyParameter parameter : {EnergyParameter::V0, EnergyParameter::E0}) {
            const std::string key(parameterKey(parameterOf(parameter)));
            object[key] = jsonNumber(fit.value(parameter) * other->factor);
            if (fit.refined[at(parameter)]) {
                object["esd_" + key] = jsonNumber(fit.esd[at(parameter)] * other->factor);
            }
        }
        statistics["otherBasis"] = object;
    }
    Json warnings = Json::array();
    for (const std::string& warning : fit.warnings) {
        warnings.push_back(warning);
    }
    statistics["warnings"] = warnings;
    statistics["parameters"] = names;
    statistics["covariance"] = matrixJson(fit.covariance);
    statistics["correlation"] = matrixJson(fit.correlation);
    return statistics;
}

std::vector<std::string> refinedLabels(const EnergyFitResult& fit) {
    std::vector<std::string> labels;
    for (const EnergyParameter parameter : fit.refinedParameters) {
        labels.push_back(labelCell(parameterOf(parameter)));
    }
    return labels;
}

std::string energyDescriptionText(const EnergyFitResult& fit, const EnergyBasis& basis) {
    std::string text = "Model: " + std::string(eosFormOf(fit.model.eosType).displayName) +
                       ", order " + std::to_string(fit.model.eosOrder) + ", fitted to E(V)\n";
    text += "Units: " + unitsText(basis) + "\n";
    text += "Esd's: " + energyEsdText(fit) + "\n";
    for (const std::string& warning : fit.warnings) {
        text += "Warning: " + warning + "\n";
    }
    return text;
}

std::string energyTableText(const EnergyFitResult& fit, const EnergyData& data,
                            const EnergyBasis& basis) {
    std::string text = energyDescriptionText(fit, basis);
    TextColumns parameters({11, 18, 24});
    parameters.add(parameterHeader());
    for (const EnergyParameter parameter : allEnergyParameters) {
        parameters.add(parameterCells(labelCell(parameterOf(parameter)), fit.value(parameter),
                                      fit.refined[at(parameter)], fit.esd[at(parameter)],
                                      statusOf(fit, parameter)));
    }
    text += "\n" + parameters.text();
    if (const auto other = otherBasisOf(basis)) {
        TextColumns inOther({11, 18, 24});
        for (const EnergyParameter parameter : {EnergyParameter::V0, EnergyParameter::E0}) {
            inOther.add(
                parameterCells(labelCell(parameterOf(parameter)),
                               fit.value(parameter) * other->factor, fit.refined[at(parameter)],
                               fit.esd[at(parameter)] * other->factor, statusOf(fit, parameter)));
        }
        text += "\n" + other->name + ":\n" + inOther.text();
    }
    text +=
        "\nn " + std::to_string(fit.n) + ", refined " +
        std::to_string(fit.refinedParameters.size()) + ", dof " + std::to_string(fit.dof) +
        "\nchi^2 " + roundedText(fit.chi2, 6) + ", chi^2/dof " +
        roundedText(fit.chi2 / static_cast<double>(fit.dof), 6) +
        (fit.esdScaledByResidual ? " (sum of squared residuals in " +
                                       std::string(energyUnitName(basis.options.energyUnit)) + "^2)"
                                 : "") +
        "\n";
    text += "\ncovariance\n" + matrixText(refinedLabels(fit), fit.covariance, 6);
    text += "\ncorrelation\n" + matrixText(refinedLabels(fit), fit.correlation, 4);
    text += "\npoints (Ecalc = E(Vobs), dE = Ecalc - Eobs, Pcalc = P(Vobs) in GPa)\n";
    std::vector<std::size_t> widths(energyPointColumns.size(), 17);
    widths[0] = widths[1] = 5;
    TextColumns points(std::move(widths));
    std::vector<std::string> header;
    for (const std::string_view name : energyPointColumns) {
        if (name != "sigE" || data.hasSigE) {
            header.emplace_back(name);
        }
    }
    points.add(std::move(header));
    for (const EnergyPoint& point : data.points) {
        std::vector<std::string> cells{std::to_string(point.row), point.use ? "1" : "0"};
        const auto values = energyPointValues(fit, basis, point);
        for (std::size_t c = 0; c < values.size(); ++c) {
            if (c != 2 || data.hasSigE) {
                cells.push_back(roundedText(values[c], c == 1 || c == 3 ? 10 : 6));
            }
        }
        points.add(std::move(cells));
    }
    return text + points.text();
}

// The parameters section of an energy fit's CSV, with V0 and E0 in the other basis.
std::string energyParametersCsv(const EnergyFitResult& fit, const EnergyBasis& basis) {
    std::string text = "parameter,value,esd,status\n";
    for (const EnergyParameter parameter : allEnergyParameters) {
        text +=
            std::string(parameterKey(parameterOf(parameter))) + "," +
            shortestText(fit.value(parameter)) + "," +
            (fit.refined[at(parameter)] ? shortestText(fit.esd[at(parameter)]) : std::string()) +
            "," + statusOf(fit, parameter) + "\n";
    }
    if (const auto other = otherBasisOf(basis)) {
        text += "\nbasis,V0,esd_V0,E0,esd_E0\n";
        text += std::string(basis.perAtom ? "cell" : "atom");
        for (const EnergyParameter parameter : {EnergyParameter::V0, EnergyParameter::E0}) {
            text +=
                "," + shortestText(fit.value(parameter) * other->factor) + "," +
                (fit.refined[at(parameter)] ? shortestText(fit.esd[at(parameter)] * other->factor)
                                            : std::string());
        }
        text += "\n";
    }
    return text;
}

std::string energyPointsCsv(const EnergyFitResult& fit, const EnergyData& data,
                            const EnergyBasis& basis) {
    std::string text;
    for (std::size_t c = 0; c < energyPointColumns.size(); ++c) {
        text +=
            std::string(energyPointColumns[c]) + (c + 1 < energyPointColumns.size() ? "," : "\n");
    }
    for (const EnergyPoint& point : data.points) {
        text += std::to_string(point.row) + (point.use ? ",1" : ",0");
        const auto values = energyPointValues(fit, basis, point);
        for (std::size_t c = 0; c < values.size(); ++c) {
            text += "," + (c == 2 && !data.hasSigE ? std::string() : shortestText(values[c]));
        }
        text += "\n";
    }
    return text;
}

std::string energyCsvText(const EnergyFitResult& fit, const EnergyData& data,
                          const EnergyBasis& basis) {
    std::string text = energyParametersCsv(fit, basis);
    text += "\nstatistic,value\nn," + std::to_string(fit.n) + "\nrefined," +
            std::to_string(fit.refinedParameters.size()) + "\ndof," + std::to_string(fit.dof) +
            "\nchi2," + shortestText(fit.chi2) + "\nchi2PerDof," +
            shortestText(fit.chi2 / static_cast<double>(fit.dof)) + "\nesd," +
            (fit.esdScaledByResidual ? "scaled" : "unscaled") + "\n";
    for (const auto& [title, matrix] :
         {std::pair{"covariance", &fit.covariance}, std::pair{"correlation", &fit.correlation}}) {
        text += "\n";
        text += title;
        for (const EnergyParameter parameter : fit.refinedParameters) {
            text += ',';
            text += parameterKey(parameterOf(parameter));
        }
        text += "\n";
        for (Eigen::Index i = 0; i < matrix->rows(); ++i) {
            text += std::string(
                parameterKey(parameterOf(fit.refinedParameters[static_cast<std::size_t>(i)])));
            for (Eigen::Index j = 0; j < matrix->cols(); ++j) {
                text += ',' + shortestText((*matrix)(i, j));
            }
            text += "\n";
        }
    }
    return text + "\n" + energyPointsCsv(fit, data, basis);
}

Json energyPointsJson(const EnergyFitResult& fit, const EnergyData& data,
                      const EnergyBasis& basis) {
    Json points = Json::array();
    for (const EnergyPoint& point : data.points) {
        Json object = Json::object();
        object["row"] = point.row;
        object["use"] = point.use;
        const auto values = energyPointValues(fit, basis, point);
        for (std::size_t c = 0; c < values.size(); ++c) {
            object[std::string(energyPointColumns[c + 2])] =
                c == 2 && !data.hasSigE ? Json(nullptr) : jsonNumber(values[c]);
        }
        points.push_back(std::move(object));
    }
    return points;
}

} // namespace

std::optional<OtherBasis> otherBasisOf(const EnergyBasis& basis) {
    if (!basis.atoms) {
        return std::nullopt;
    }
    if (basis.perAtom) {
        return OtherBasis{"per cell (" + shortestText(*basis.atoms) + " atoms)", *basis.atoms};
    }
    return OtherBasis{"per atom (cell of " + shortestText(*basis.atoms) + " atoms)",
                      1.0 / *basis.atoms};
}

ModelFile modelFileOf(const EnergyFitResult& fit, const EnergyBasis& basis) {
    ModelFile file{fit.model, std::nullopt, std::nullopt, std::nullopt};
    std::vector<Parameter> parameters;
    std::vector<Eigen::Index> indices;
    for (std::size_t j = 0; j < fit.refinedParameters.size(); ++j) {
        if (fit.refinedParameters[j] != EnergyParameter::E0) {
            parameters.push_back(parameterOf(fit.refinedParameters[j]));
            indices.push_back(static_cast<Eigen::Index>(j));
        }
    }
    if (!parameters.empty()) {
        file.covariance = ParameterCovariance{parameters, fit.covariance(indices, indices),
                                              fit.esdScaledByResidual ? EsdScaling::Scaled
                                                                      : EsdScaling::Unscaled};
    }
    file.units.volume = basis.options.volumeUnit;
    file.units.pressure = PressureUnit::GPa;
    file.E0 = fit.E0;
    file.energyUnit = basis.options.energyUnit;
    return file;
}

bool writeEnergyFitReport(const EnergyFitResult& fit, const EnergyData& data,
                          const EnergyBasis& basis, ReportFormat format, std::ostream& out) {
    return writeInFormat(
        format, out, [&] { return energyTableText(fit, data, basis); },
        [&] { return energyCsvText(fit, data, basis); },
        [&] {
            return fitReportJson(modelJson(modelFileOf(fit, basis)),
                                 energyStatisticsJson(fit, basis),
                                 energyPointsJson(fit, data, basis));
        });
}

bool writePointsCsv(const EnergyFitResult& fit, const EnergyData& data, const EnergyBasis& basis,
                    std::ostream& out) {
    out << commentLines(energyDescriptionText(fit, basis) + energyParametersCsv(fit, basis) +
                        statisticsLine(fit))
        << energyPointsCsv(fit, data, basis);
    out.flush();
    return static_cast<bool>(out);
}

bool writeEnergyOrderComparison(const std::vector<EnergyOrderFit>& fits, const EnergyBasis& basis,
                                ReportFormat format, std::ostream& out) {
    if (format == ReportFormat::Json) {
        out << orderComparisonJson(
                   fits,
                   [&](const EnergyFitResult& fit) { return modelJson(modelFileOf(fit, basis)); },
                   [&](const EnergyFitResult& fit) { return energyStatisticsJson(fit, basis); })
                   .dump(2)
            << '\n';
        out.flush();
        return static_cast<bool>(out);
    }
    if (format == ReportFormat::Table) {
        std::vector<std::string> labels;
        labels.reserve(allEnergyParameters.size());
        for (const EnergyParameter parameter : allEnergyParameters) {
            labels.push_back(labelCell(parameterOf(parameter)));
        }
        out << orderComparisonText(
            fits, labels, 20, 14,
            [](const EnergyFitResult& fit) {
                std::vector<std::string> cells;
                for (const EnergyParameter parameter : allEnergyParameters) {
                    const double value = fit.value(parameter);
                    cells.push_back(fit.refined[at(parameter)]
                                        ? esdNotation(value, fit.esd[at(parameter)])
                                        : roundedText(value, 6) + "*");
                }
                return cells;
            },
            "units: " + unitsText(basis) + "; ");
        out.flush();
        return static_cast<bool>(out);
    }
    std::string text = "order,";
    for (const EnergyParameter parameter : allEnergyParameters) {
        const std::string key(parameterKey(parameterOf(parameter)));
        text += key + ",esd_" + key + ",";
    }
    text += "n,dof,chi2,chi2PerDof,fTestProbability\n";
    for (const EnergyOrderFit& line : fits) {
        const EnergyFitResult& fit = line.fit;
        text += std::to_string(line.order) + ",";
        for (const EnergyParameter parameter : allEnergyParameters) {
            text +=
                !fit.converged()
                    ? "-,,"
                    : shortestText(fit.value(parameter)) + "," +
                          (fit.refined[at(parameter)] ? shortestText(fit.esd[at(parameter)]) : "") +
                          ",";
        }
        if (fit.converged()) {
            text += std::to_string(fit.n) + "," + std::to_string(fit.dof) + "," +
                    shortestText(fit.chi2) + "," + shortestText(chi2PerDofOf(fit)) + "," +
                    shortestText(line.fTestProbability);
        } else {
            text += ",,,,\"" + fit.message + "\"";
        }
        text += "\n";
    }
    out << text;
    out.flush();
    return static_cast<bool>(out);
}

std::vector<AxialParameterRow> axialParameterRows(const AxialModuli& moduli) {
    std::vector<AxialParameterRow> rows{{"l0", moduli.name + "0", moduli.l0, moduli.sigmaL0},
                                        {"M0", "M0", moduli.M0, moduli.sigmaM0},
                                        {"Mp0", "M'0", moduli.Mp0, moduli.sigmaMp0}};
    if (moduli.Mpp0) {
        rows.push_back({"Mpp0", "M''0", *moduli.Mpp0, moduli.sigmaMpp0});
    }
    rows.push_back({"beta0", "beta0", moduli.beta0, moduli.sigmaBeta0});
    return rows;
}

// The moduli of an axial fit from the esd's of V0, K0, K'0 and K''0 of its isotherm.
AxialModuli axialModuliOfFit(const FitResult& fit, const PvData& data) {
    return axialModuliOf(data.axis, fit.model,
                         {fit.esd[static_cast<std::size_t>(FitParameter::V0)],
                          fit.esd[static_cast<std::size_t>(FitParameter::K0)],
                          fit.esd[static_cast<std::size_t>(FitParameter::Kp0)],
                          fit.esd[static_cast<std::size_t>(FitParameter::Kpp0)]});
}

AxialModuli axialModuliOfFit(const PvtFitResult& fit, const PvData& data) {
    return axialModuliOf(data.axis, fit.model.isotherm,
                         {fit.esd[indexOf(Parameter::V0)], fit.esd[indexOf(Parameter::K0)],
                          fit.esd[indexOf(Parameter::Kp0)], fit.esd[indexOf(Parameter::Kpp0)]});
}

AxesTableRow axesTableRowOf(const AxisFit& fit) {
    const AxialModuli& m = fit.moduli;
    if (fit.name != "V") {
        return {fit.name, false,      m.l0,    m.sigmaL0,    m.M0,          m.sigmaM0,
                m.Mp0,    m.sigmaMp0, m.beta0, m.sigmaBeta0, fit.chi2PerDof};
    }
    // The volume's own numbers: V0 = l0^3, K0 = M0 / 3, beta_V = 1 / K0.
    const double V0 = m.l0 * m.l0 * m.l0;
    return {fit.name,
            true,
            V0,
            3.0 * V0 / m.l0 * m.sigmaL0,
            m.M0 / 3.0,
            m.sigmaM0 / 3.0,
            m.Mp0 / 3.0,
            m.sigmaMp0 / 3.0,
            3.0 * m.beta0,
            3.0 * m.sigmaBeta0,
            fit.chi2PerDof};
}

std::optional<AxesCheck> axesCheckOf(const std::vector<AxisFit>& fits, const CellSetting& setting) {
    const bool right = std::all_of(setting.ties.begin() + 3, setting.ties.end(),
                                   [](CellTie tie) { return tie == CellTie::Right; });
    if (!right || fits.empty()) {
        return std::nullopt;
    }
    // Each edge's beta is its fit's, or that of the edge it equals: such errors add in full.
    double sumOfAxes = 0.0;
    double variance = 0.0;
    for (const AxisFit& fit : fits) {
        double count = 0.0;
        for (std::size_t e = 0; e < 3; ++e) {
            const std::string_view edge = std::array{"a", "b", "c"}[e];
            const std::string_view stands = setting.ties[e] == CellTie::Free ? edge : "a";
            count += fit.name == stands ? 1.0 : 0.0;
        }
        sumOfAxes += count * fit.moduli.beta0;
        variance += count * count * fit.moduli.sigmaBeta0 * fit.moduli.sigmaBeta0;
    }
    const AxesTableRow volume = axesTableRowOf(fits.front());
    return AxesCheck{volume.beta0, volume.sigmaBeta0, sumOfAxes, std::sqrt(variance)};
}

bool writeAxesReport(const std::vector<AxisFit>& fits, const PvData& data, ReportFormat format,
                     std::ostream& out) {
    const std::optional<AxesCheck> check = axesCheckOf(fits, *data.cells->setting);
    if (format == ReportFormat::Json) {
        Json report = Json::object();
        Json rows = Json::array();
        for (const AxisFit& fit : fits) {
            const AxesTableRow n = axesTableRowOf(fit);
            Json row = {{"name", fit.name},
                        {n.volume ? "V0" : "l0", jsonNumber(n.l0)},
                        {n.volume ? "K0" : "M0", jsonNumber(n.M0)},
                        {n.volume ? "Kp0" : "Mp0", jsonNumber(n.Mp0)},
                        {"beta0", jsonNumber(n.beta0)},
                        {"chi2PerDof", jsonNumber(fit.chi2PerDof)}};
            row["esds"] = {{n.volume ? "V0" : "l0", jsonNumber(n.sigmaL0)},
                           {n.volume ? "K0" : "M0", jsonNumber(n.sigmaM0)},
                           {n.volume ? "Kp0" : "Mp0", jsonNumber(n.sigmaMp0)},
                           {"beta0", jsonNumber(n.sigmaBeta0)}};
            rows.push_back(std::move(row));
        }
        report["fits"] = std::move(rows);
        if (check) {
            report["check"] = {{"betaV", jsonNumber(check->betaV)},
                               {"sigmaBetaV", jsonNumber(check->sigmaBetaV)},
                               {"sumOfAxes", jsonNumber(check->sumOfAxes)},
                               {"sigmaSumOfAxes", jsonNumber(check->sigmaSumOfAxes)}};
        }
        out << report.dump(2) << '\n';
    } else {
        TextColumns table({5, 14, 12, 12, 14});
        table.add({"fit", "l0_or_V0", "M0_or_K0", "M'0_or_K'0", "beta0(1/GPa)", "chi2/dof"});
        for (const AxisFit& fit : fits) {
            const AxesTableRow n = axesTableRowOf(fit);
            table.add({fit.name, esdNotation(n.l0, n.sigmaL0), esdNotation(n.M0, n.sigmaM0),
                       esdNotation(n.Mp0, n.sigmaMp0), esdNotation(n.beta0, n.sigmaBeta0),
                       roundedText(fit.chi2PerDof, 4)});
        }
        out << "Axes of the cells (" << cellSourceText(*data.cells)
            << "), each fitted as its cube, and V\n"
            << table.text();
        if (check) {
            out << "beta_V at P = 0: " << esdNotation(check->betaV, check->sigmaBetaV)
                << " /GPa from the volume, " << esdNotation(check->sumOfAxes, check->sigmaSumOfAxes)
                << " /GPa as beta_a + beta_b + beta_c\n";
        }
    }
    out.flush();
    return static_cast<bool>(out);
}

} // namespace isoberg

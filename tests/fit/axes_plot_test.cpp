#include "plot/axes_plots.h"
#include "plot/fit_plots.h"
#include "plot/pvt_plots.h"

#include "fit/axes_fit.h"
#include "fit/pv_data.h"

#include "run_fit.h"
#include "support/print_case.h"
#include "tetragonal_cells.h"

#include "support/csv_columns.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// The plot of every axis against pressure, its graphs' data against the data files' own columns
// and the fitted models solved here apart from the engine.
namespace isoberg::test {
namespace {

using test::PrintTo;

void needApplication() {
    static int argc = 1;
    static char name[] = "axes_plot_test";
    static char* argv[] = {name, nullptr};
    static const QApplication application(argc, argv);
}

// The rows of a CSV file by column name; an empty cell is 0, a missing use column 1.
std::vector<std::map<std::string, double>> rowsOf(const std::string& text) {
    std::vector<std::map<std::string, double>> rows;
    const std::vector<std::vector<std::string>> lines = csvRows(text);
    for (std::size_t r = 1; r < lines.size(); ++r) {
        const std::vector<std::string>& header = lines.front();
        const std::vector<std::string>& cells = lines[r];
        std::map<std::string, double> row{{"use", 1.0}};
        for (std::size_t i = 0; i < header.size(); ++i) {
            row[header[i]] = i < cells.size() && !cells[i].empty() ? std::stod(cells[i]) : 0.0;
        }
        rows.push_back(row);
    }
    return rows;
}

PvData dataOf(const std::string& text, bool allTemperatures) {
    PvReadOptions options;
    options.allTemperatures = allTemperatures;
    PvReadError error;
    const std::optional<PvData> data = readPvData(text, options, error);
    EXPECT_TRUE(data) << error.message;
    return data.value_or(PvData{});
}

QCPAxisRect* rectTitled(QCustomPlot& plot, const QString& left) {
    for (QCPAxisRect* rect : plot.axisRects()) {
        if (rect->axis(QCPAxis::atLeft)->label() == left) {
            return rect;
        }
    }
    return nullptr;
}

QCPGraph* graphNamed(QCPAxisRect& rect, const QString& name) {
    for (QCPGraph* graph : rect.graphs()) {
        if (graph->name() == name) {
            return graph;
        }
    }
    return nullptr;
}

// The error bars of a graph's points, of its values or of its keys: none when it has none.
std::vector<double> errorsOf(QCustomPlot& plot, QCPGraph* graph, bool values) {
    for (int i = 0; i < plot.plottableCount(); ++i) {
        auto* bars = qobject_cast<QCPErrorBars*>(plot.plottable(i));
        if (bars != nullptr && bars->dataPlottable() == graph &&
            (bars->errorType() == QCPErrorBars::etValueError) == values) {
            std::vector<double> errors;
            for (auto it = bars->data()->constBegin(); it != bars->data()->constEnd(); ++it) {
                errors.push_back(it->errorPlus);
            }
            return errors;
        }
    }
    return {};
}

AxialModel isothermOf(const EosModel& model) {
    const EosParameters& p = model.parameters;
    return {p.V0, p.K0, p.Kp0, 0.0, 0.0, p.Tref};
}

AxialModel thermalModelOf(const ThermalEosModel& model) {
    const EosParameters& p = model.isotherm.parameters;
    return {p.V0, p.K0, p.Kp0, model.thermal.alphaKT, model.thermal.dKdTV, p.Tref};
}

// V/V0 of the volume, l/l0 = (V/V0)^(1/3) of an edge whose model is of l^3.
double ratioOf(const AxialModel& model, double P, double T, bool edge) {
    const double x = axialVolume(model, P, T) / model.V0;
    return edge ? std::cbrt(x) : x;
}

void expectNear(double actual, double expected, double relative, const std::string& what) {
    EXPECT_NEAR(actual, expected, relative * std::abs(expected)) << what;
}

// A file of cells and the column of each axis: the volume's is the file's V.
struct FileCase {
    std::string_view name;
    std::string path;
    std::vector<std::string> axes;
};

class AxesPlotOfAFile : public testing::TestWithParam<FileCase> {};

// Each axis's points are its column over l0 (V over V0), with sigma_l/l0 and sigma_P as error
// bars, used and left out apart; its curve the model of l^3 solved here; its residuals the fit's.
TEST_P(AxesPlotOfAFile, DrawsEveryAxisOverItsL0WithItsCurveAndResiduals) {
    needApplication();
    const FileCase& c = GetParam();
    const std::string text = contentsOf(c.path);
    const PvData data = dataOf(text, false);
    const AxesFit axes = fitEveryAxis(data, FitOptions{});
    ASSERT_TRUE(axes.converged());
    ASSERT_EQ(axes.fits.size(), c.axes.size());
    QCustomPlot plot;
    plot.resize(800, 750);
    drawAxesPlot(plot, axes, plotLabelsOf(data));

    EXPECT_EQ(plot.axisRects().size(), 2);
    QStringList ratios;
    for (const std::string& axis : c.axes) {
        ratios << QString::fromStdString(axis + "/" + axis + "0");
    }
    QCPAxisRect* panel = rectTitled(plot, ratios.join(", "));
    QCPAxisRect* residuals = rectTitled(plot, "weighted residual");
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(residuals, nullptr);
    EXPECT_EQ(panel->axis(QCPAxis::atBottom)->label(), "P (GPa)");
    EXPECT_EQ(residuals->axis(QCPAxis::atBottom)->label(), "P (GPa)");
    auto* legend = plot.findChild<QCPLegend*>("axesLegend");
    ASSERT_NE(legend, nullptr);
    ASSERT_EQ(legend->itemCount(), static_cast<int>(c.axes.size()));

    auto rows = rowsOf(text);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.at("P") < b.at("P"); });
    for (std::size_t k = 0; k < c.axes.size(); ++k) {
        const std::string& axis = c.axes[k];
        const QString name = QString::fromStdString(axis);
        const bool edge = axis != "V";
        const FitResult& fit = axes.fits[k];
        const double zero = edge ? axes.rows[k].moduli.l0 : fit.model.parameters.V0;
        auto* item = qobject_cast<QCPPlottableLegendItem*>(legend->item(static_cast<int>(k)));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->plottable(), graphNamed(*panel, name)) << axis;

        for (const bool used : {true, false}) {
            const QString graphName = used ? name : name + ", left out";
            QCPGraph* points = graphNamed(*panel, graphName);
            QCPGraph* residual = graphNamed(*residuals, graphName);
            ASSERT_NE(points, nullptr) << axis;
            ASSERT_NE(residual, nullptr) << axis;
            std::vector<std::map<std::string, double>> expected;
            std::copy_if(rows.begin(), rows.end(), std::back_inserter(expected),
                         [&](const auto& row) { return (row.at("use") != 0.0) == used; });
            std::vector<PointResult> fitted;
            std::copy_if(fit.points.begin(), fit.points.end(), std::back_inserter(fitted),
                         [&](const PointResult& p) { return p.used == used; });
            std::stable_sort(fitted.begin(), fitted.end(),
                             [](const auto& a, const auto& b) { return a.P < b.P; });
            ASSERT_EQ(points->dataCount(), static_cast<int>(expected.size())) << axis;
            ASSERT_EQ(residual->dataCount(), static_cast<int>(expected.size())) << axis;
            const std::vector<double> upErrors = errorsOf(plot, points, true);
            const std::vector<double> acrossErrors = errorsOf(plot, points, false);
            ASSERT_EQ(upErrors.size(), expected.size()) << axis;
            for (std::size_t j = 0; j < expected.size(); ++j) {
                const auto& row = expected[j];
                const auto at = static_cast<int>(j);
                const std::string what = axis + " point " + std::to_string(j);
                EXPECT_EQ(points->data()->at(at)->key, row.at("P")) << what;
                expectNear(points->data()->at(at)->value, row.at(axis) / zero, 1e-12, what);
                expectNear(upErrors[j], row.at("sig" + axis) / zero, 1e-9, what);
                if (!acrossErrors.empty()) {
                    EXPECT_EQ(acrossErrors[j], row.at("sigP")) << what;
                }
                EXPECT_EQ(residual->data()->at(at)->key, fitted[j].P) << what;
                EXPECT_EQ(residual->data()->at(at)->value, fitted[j].weightedResidual) << what;
            }
        }

        QCPGraph* curve = graphNamed(*panel, name + " fit");
        ASSERT_NE(curve, nullptr) << axis;
        ASSERT_GT(curve->dataCount(), 100) << axis;
        EXPECT_LE(curve->data()->constBegin()->key, rows.front().at("P"));
        EXPECT_GE((curve->data()->constEnd() - 1)->key, rows.back().at("P"));
        const AxialModel model = isothermOf(fit.model);
        for (int j = 0; j < curve->dataCount(); j += 25) {
            const double P = curve->data()->at(j)->key;
            expectNear(curve->data()->at(j)->value, ratioOf(model, P, model.Tref, edge), 1e-12,
                       axis + " curve at " + std::to_string(P));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cells, AxesPlotOfAFile,
    testing::Values(FileCase{"stishovite",
                             ISOBERG_FIT_DATA "/stishovite_Andrault2003_cell.csv",
                             {"V", "a", "c"}},
                    FileCase{"pyrope", ISOBERG_FIT_DATA "/pyrope_Zhang1998_cell.csv", {"V", "a"}}),
    test::caseName<FileCase>);

// Over temperature: a column for each axis, each point its edge over the l0 of the reference
// isotherm in the colour of its isotherm, each isotherm the fitted model solved here, one
// legend of the isotherms and one colour scale.
TEST(AxesPlot, OverTemperatureDrawsAColumnForEachAxisWithItsIsotherms) {
    needApplication();
    const std::vector<TetragonalRow> rows = tetragonalRows();
    const PvData data = dataOf(tetragonalFile(), true);
    PvtFitOptions options;
    options.thermalKind = ThermalKind::LinearThermalPressure;
    const AxesFit axes = fitEveryAxis(data, options);
    ASSERT_TRUE(axes.converged());
    ASSERT_EQ(axes.pvtFits.size(), 3U);
    // The data are what they say: each edge's fit gives its model back.
    for (const auto& [k, truth] : {std::pair{1, tetragonalA()}, std::pair{2, tetragonalC()}}) {
        const EosParameters& fitted =
            axes.pvtFits[static_cast<std::size_t>(k)].model.isotherm.parameters;
        expectNear(fitted.V0, truth.V0, 1e-4, "V0");
        expectNear(fitted.K0, truth.K0, 0.02, "K0");
    }
    QCustomPlot plot;
    plot.resize(1260, 750);
    drawAxesPlot(plot, axes, plotLabelsOf(data));

    EXPECT_EQ(plot.axisRects().size(), 6);
    EXPECT_EQ(plot.findChildren<QCPColorScale*>().size(), 1);
    const auto legends = plot.findChildren<QCPLegend*>("isothermLegend");
    ASSERT_EQ(legends.size(), 1);
    const std::vector<double> temperatures = isothermTemperatures(axes.pvtFits.front());
    ASSERT_EQ(temperatures, (std::vector<double>{300.0, 700.0, 1100.0, 1500.0}));
    ASSERT_EQ(legends.front()->itemCount(), 4);
    for (int i = 0; i < 4; ++i) {
        auto* item = qobject_cast<QCPPlottableLegendItem*>(legends.front()->item(i));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->plottable()->name(),
                  QString::number(temperatures[static_cast<std::size_t>(i)]) + " K");
    }

    for (const auto& [k, axis] : {std::pair{0, "V"}, std::pair{1, "a"}, std::pair{2, "c"}}) {
        const PvtFitResult& fit = axes.pvtFits[static_cast<std::size_t>(k)];
        const bool edge = k != 0;
        const AxialModel model = thermalModelOf(fit.model);
        const double zero = edge ? std::cbrt(model.V0) : model.V0;
        QCPAxisRect* panel = rectTitled(plot, QString(axis) + "/" + axis + "0");
        ASSERT_NE(panel, nullptr) << axis;
        auto* column = qobject_cast<QCPLayoutGrid*>(panel->layout());
        ASSERT_NE(column, nullptr);
        auto* residuals = qobject_cast<QCPAxisRect*>(column->element(1, 0));
        ASSERT_NE(residuals, nullptr);
        EXPECT_EQ(residuals->axis(QCPAxis::atLeft)->label(), "weighted residual");

        std::vector<QCPGraph*> points;
        std::map<QString, QCPGraph*> isotherms;
        for (QCPGraph* graph : panel->graphs()) {
            if (graph->lineStyle() == QCPGraph::lsNone) {
                points.push_back(graph);
            } else {
                isotherms[graph->name()] = graph;
            }
        }
        std::vector<QCPGraph*> residualPoints;
        for (QCPGraph* graph : residuals->graphs()) {
            if (graph->lineStyle() == QCPGraph::lsNone) {
                residualPoints.push_back(graph);
            }
        }
        ASSERT_EQ(points.size(), rows.size()) << axis;
        ASSERT_EQ(residualPoints.size(), rows.size()) << axis;
        ASSERT_EQ(isotherms.size(), 4U) << axis;
        for (std::size_t j = 0; j < rows.size(); ++j) {
            const TetragonalRow& row = rows[j];
            const std::string what = std::string(axis) + " point " + std::to_string(j);
            // The volume of a tetragonal cell and its esd to first order.
            const double value = k == 0 ? row.a * row.a * row.c : k == 1 ? row.a : row.c;
            const double sigma =
                k == 0   ? std::hypot(2 * row.a * row.c * row.siga, row.a * row.a * row.sigc)
                : k == 1 ? row.siga
                         : row.sigc;
            ASSERT_EQ(points[j]->dataCount(), 1);
            EXPECT_EQ(points[j]->data()->at(0)->key, row.P) << what;
            expectNear(points[j]->data()->at(0)->value, value / zero, 1e-12, what);
            const std::vector<double> up = errorsOf(plot, points[j], true);
            ASSERT_EQ(up.size(), 1U) << what;
            expectNear(up.front(), sigma / zero, 1e-9, what);
            EXPECT_EQ(errorsOf(plot, points[j], false), std::vector<double>{row.sigP}) << what;
            QCPGraph* isotherm = isotherms[QString::number(row.T) + " K"];
            ASSERT_NE(isotherm, nullptr) << what;
            EXPECT_EQ(points[j]->scatterStyle().brush().color(), isotherm->pen().color()) << what;
            EXPECT_EQ(residualPoints[j]->data()->at(0)->key, row.P) << what;
            EXPECT_EQ(residualPoints[j]->data()->at(0)->value, fit.points[j].weightedResidual)
                << what;
        }
        for (const double T : temperatures) {
            QCPGraph* isotherm = isotherms[QString::number(T) + " K"];
            ASSERT_GT(isotherm->dataCount(), 100);
            for (int j = 0; j < isotherm->dataCount(); j += 25) {
                const double P = isotherm->data()->at(j)->key;
                expectNear(isotherm->data()->at(j)->value, ratioOf(model, P, T, edge), 1e-12,
                           std::string(axis) + " isotherm " + std::to_string(T) + " K at " +
                               std::to_string(P));
            }
        }
    }
}

// Axes that were not fitted give no panels but the reason, which the export refuses with.
struct NotFitted {
    std::string_view name;
    std::string text;
    std::string reason;
};

class AxesPlotNotFitted : public testing::TestWithParam<NotFitted> {};

TEST_P(AxesPlotNotFitted, SaysWhyInsteadOfPanels) {
    needApplication();
    const NotFitted& c = GetParam();
    const PvData data = dataOf(c.text, false);
    const AxesFit axes = fitEveryAxis(data, FitOptions{});
    ASSERT_FALSE(axes.converged());
    QCustomPlot plot;
    plot.resize(800, 750);
    drawAxesPlot(plot, axes, plotLabelsOf(data));
    EXPECT_TRUE(plot.axisRects().isEmpty());
    auto* reason = plot.findChild<QCPTextElement*>("emptyPlotReason");
    ASSERT_NE(reason, nullptr);
    EXPECT_TRUE(reason->text().startsWith(QString::fromStdString(c.reason)))
        << reason->text().toStdString();
    const TemporaryFile file("", ".png");
    QString error;
    EXPECT_FALSE(
        exportAxesPage(axes, plotLabelsOf(data), QString::fromStdString(file.path()), error));
    EXPECT_EQ(error, reason->text());
    EXPECT_EQ(contentsOf(file.path()), "");
}

INSTANTIATE_TEST_SUITE_P(
    Axes, AxesPlotNotFitted,
    testing::Values(NotFitted{"no_cells", "P,V\n1,4\n2,3.9\n3,3.8\n4,3.7\n5,3.6\n",
                              "The axes could not be fitted: the data have no cell columns"},
                    NotFitted{"too_few_points", "P,a\n1,4\n2,3.99\n", "The fit of V failed: "}),
    test::caseName<NotFitted>);

} // namespace
} // namespace isoberg::test

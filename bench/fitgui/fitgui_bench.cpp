#include "fit_window.h"

#include "engine/eos_model.h"
#include "engine/pressure_volume.h"
#include "fit/eos_fit.h"
#include "fit/fit_report.h"
#include "fit/pv_data.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

// The fit window's reaction times, in-process on Qt's offscreen platform: a cell edit to the
// refitted and redrawn window, and a file opened to the first drawn fit.
namespace {

using isoberg::fitgui::Column;
using isoberg::fitgui::DataTableModel;
using isoberg::fitgui::FitWindow;

const QString mgoPath = QStringLiteral(ISOBERG_DATA_DIR "/MgO_Dewaele2000.csv");

// A data file of `count` points on a Birch-Murnaghan isotherm (V0 74.7, K0 160, K'0 4) up to
// 60 GPa, with sigmas of 1% in P and 0.005 in V and scatter of that size (a fixed sequence, so
// every run fits the same data).
QString syntheticFile(const QTemporaryDir& directory, int count) {
    isoberg::EosModel model;
    model.parameters = isoberg::defaultEosParameters;
    model.parameters.V0 = 74.7;
    model.parameters.K0 = 160.0;
    model.parameters.Kp0 = 4.0;
    model.eosType = isoberg::EosType::BirchMurnaghan;
    model.eosOrder = 3;
    isoberg::applyImpliedParameters(model);
    std::uint64_t state = 12345;
    const auto uniform = [&state] {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    const auto normal = [&uniform] {
        return std::sqrt(-2.0 * std::log(1.0 - uniform())) *
               std::cos(6.283185307179586 * uniform());
    };
    std::string text = "P,sigP,V,sigV\n";
    for (int i = 0; i < count; ++i) {
        const double P = 0.5 + 59.5 * (i + 0.5) / count;
        const double V = isoberg::volumeAtPressure(model, P, model.parameters.Tref);
        const double sigP = 0.01 * P;
        text += isoberg::shortestText(P + sigP * normal()) + ',' + isoberg::shortestText(sigP) +
                ',' + isoberg::shortestText(V + 0.005 * normal()) + ",0.005\n";
    }
    QString path = directory.filePath(QStringLiteral("synthetic-%1.csv").arg(count));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        std::abort();
    }
    file.write(text.data(), static_cast<qint64>(text.size()));
    return path;
}

// Lets the window run its pending fit and paint what changed.
void settle() {
    QApplication::processEvents();
    QApplication::processEvents();
}

void editToRedrawnWindow(benchmark::State& state, const QString& path) {
    FitWindow window;
    window.resize(1280, 800);
    window.show();
    if (!window.openPath(path)) {
        state.SkipWithError("cannot open the data");
        return;
    }
    settle();
    DataTableModel& model = window.tableModel();
    // A volume typed again, alternately a little changed: each edit is a real change.
    const QModelIndex volume =
        model.index(3, DataTableModel::firstDataColumn + static_cast<int>(Column::V));
    const QString original = model.data(volume, Qt::EditRole).toString();
    const QString changed = original + QStringLiteral("1");
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        model.setData(volume, flip ? changed : original, Qt::EditRole);
        settle();
    }
    if (!window.lastFit().converged()) {
        state.SkipWithError("the fit did not converge");
    }
    state.counters["points"] = static_cast<double>(window.lastFit().n);
}

void BM_EditToRedrawnWindow_MgO(benchmark::State& state) {
    editToRedrawnWindow(state, mgoPath);
}
BENCHMARK(BM_EditToRedrawnWindow_MgO)->Unit(benchmark::kMillisecond);

void BM_EditToRedrawnWindow_1000(benchmark::State& state) {
    QTemporaryDir directory;
    editToRedrawnWindow(state, syntheticFile(directory, 1000));
}
BENCHMARK(BM_EditToRedrawnWindow_1000)->Unit(benchmark::kMillisecond);

void BM_OpenToFirstDrawnFit_1000(benchmark::State& state) {
    QTemporaryDir directory;
    const QString path = syntheticFile(directory, 1000);
    FitWindow window;
    window.resize(1280, 800);
    window.show();
    settle();
    for (auto _ : state) {
        window.openPath(path);
        settle();
    }
    if (!window.lastFit().converged()) {
        state.SkipWithError("the fit did not converge");
    }
}
BENCHMARK(BM_OpenToFirstDrawnFit_1000)->Unit(benchmark::kMillisecond);

// One wheel step on the P-V plot of 10,000 points, in and out in turn, to the repainted plot.
void BM_WheelZoomStep_10000(benchmark::State& state) {
    QTemporaryDir directory;
    FitWindow window;
    window.resize(1280, 800);
    window.show();
    if (!window.openPath(syntheticFile(directory, 10000))) {
        state.SkipWithError("cannot open the data");
        return;
    }
    settle();
    auto* plot = window.findChild<QCustomPlot*>(QStringLiteral("pvPlot"));
    const QPointF centre = plot->axisRect()->rect().center();
    bool in = false;
    for (auto _ : state) {
        in = !in;
        QWheelEvent wheel(centre, plot->mapToGlobal(centre), {}, QPoint(0, in ? 120 : -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(plot, &wheel);
        settle();
    }
    state.counters["points"] = static_cast<double>(window.lastData().points.size());
}
BENCHMARK(BM_WheelZoomStep_10000)->Unit(benchmark::kMillisecond);

// The library's fit of the same 1000 points alone, without the window: what of an edit's time
// is the fit's.
void BM_LibraryFitOnly_1000(benchmark::State& state) {
    QTemporaryDir directory;
    QFile file(syntheticFile(directory, 1000));
    if (!file.open(QIODevice::ReadOnly)) {
        std::abort();
    }
    const QByteArray text = file.readAll();
    isoberg::PvReadError error;
    const auto data = isoberg::readPvData(
        std::string_view(text.constData(), static_cast<std::size_t>(text.size())), {}, error);
    for (auto _ : state) {
        benchmark::DoNotOptimize(isoberg::fitEquationOfState(*data, isoberg::FitOptions{}));
    }
}
BENCHMARK(BM_LibraryFitOnly_1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QApplication application(argc, argv);
    QLocale::setDefault(QLocale::c());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

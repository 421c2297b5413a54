#include "calculator/calculator.h"
#include "dialog/qt/qt_dialog_window.h"
#include "resources/resource_ids.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <vector>

// What a user waits for after a key press in the calculator: from the key event on the real
// window (Qt's offscreen platform) until every box whose text changed has been painted again.
// This takes in the handler, the engine, the value texts, the dialog layer's writes and Qt's
// layout and painting of the boxes.
namespace isoberg {
namespace {

QWidget* calculatorWindow = nullptr; // the running calculator, while the benchmarks run

// The boxes that a keystroke in the Pressure box rewrites, and the box itself.
constexpr std::array<int, 8> watchedBoxes{
    IDC_PRESSURE,           IDC_VOLUME, IDC_VRATIO, IDC_STRAIN, IDC_NORM_PRESSURE, IDC_BULK_MODULUS,
    IDC_BULK_MODULUS_DERIV, IDC_V0,
};

// Counts the paint events of each watched box.
class PaintCounter final : public QObject {
  public:
    explicit PaintCounter(QWidget& window) {
        for (const int id : watchedBoxes) {
            auto* box = window.findChild<QLineEdit*>(QString::fromStdString(controlObjectName(id)));
            box->installEventFilter(this);
            boxes_.push_back(box);
        }
        paints_.assign(boxes_.size(), 0);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            for (std::size_t i = 0; i < boxes_.size(); ++i) {
                paints_[i] += boxes_[i] == watched ? 1 : 0;
            }
        }
        return false;
    }

    std::vector<QString> texts() const {
        std::vector<QString> shown;
        for (const QLineEdit* box : boxes_) {
            shown.push_back(box->text());
        }
        return shown;
    }

    // A copy: the caller keeps it to compare with the counts after the keystroke.
    std::vector<long> paints() const { return paints_; }

  private:
    std::vector<QLineEdit*> boxes_;
    std::vector<long> paints_;
};

void pressKey(QWidget* box, Qt::Key key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(box, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(box, &release);
}

// Puts `start` into the Pressure box, then times keystrokes that type `key` after it and take
// it away again in turn, so that every keystroke changes the pressure.
void BM_KeystrokeToRepaint(benchmark::State& state, const char* start, char key) {
    auto* pressure = calculatorWindow->findChild<QLineEdit*>(
        QString::fromStdString(controlObjectName(IDC_PRESSURE)));
    pressure->setFocus(Qt::OtherFocusReason);
    pressure->selectAll();
    for (const char c : std::string_view(start)) {
        pressKey(pressure, static_cast<Qt::Key>(c), QString(QChar::fromLatin1(c)));
    }
    QApplication::processEvents();
    PaintCounter counter(*calculatorWindow);
    bool typed = false;
    long boxPaints = 0;
    for (auto _ : state) {
        const std::vector<QString> before = counter.texts();
        const std::vector<long> paintsBefore = counter.paints();
        if (typed) {
            pressKey(pressure, Qt::Key_Backspace, QString());
        } else {
            pressKey(pressure, static_cast<Qt::Key>(key), QString(QChar::fromLatin1(key)));
        }
        typed = !typed;
        // Until every box that changed its text has been painted: the repaint that the writes
        // asked for comes as a posted update request.
        const std::vector<QString> after = counter.texts();
        for (;;) {
            QCoreApplication::sendPostedEvents();
            bool painted = true;
            for (std::size_t i = 0; i < after.size(); ++i) {
                painted =
                    painted && (after[i] == before[i] || counter.paints()[i] > paintsBefore[i]);
            }
            if (painted) {
                for (std::size_t i = 0; i < after.size(); ++i) {
                    boxPaints += counter.paints()[i] - paintsBefore[i];
                }
                break;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        if (after[0] == before[0]) {
            state.SkipWithError("the keystroke did not change the Pressure box");
            break;
        }
    }
    // Boxes painted per keystroke, to show that the wait covered the repaint.
    state.counters["paints"] =
        benchmark::Counter(static_cast<double>(boxPaints), benchmark::Counter::kAvgIterations);
}

// Birch-Murnaghan third order as at start-up, pressures 1 and 10.
BENCHMARK_CAPTURE(BM_KeystrokeToRepaint, Typical_BM3_P, "1", '0')
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
// No volume has a tension of 20 or 200 in the start-up model: the volume search takes every
// step before it gives up, and every other box shows NaN.
BENCHMARK_CAPTURE(BM_KeystrokeToRepaint, Worst_UnreachablePressure, "-20", '0')
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

} // namespace
} // namespace isoberg

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    int qtArgumentCount = 1;
    char* qtArguments[] = {argv[0], nullptr};
    QApplication application(qtArgumentCount, qtArguments);

    isoberg::DialogRecord dialog;
    isoberg::CalculatorState calculator;
    if (!isoberg::loadDialog(isoberg::IDD_CALCULATOR, dialog)) {
        std::fprintf(stderr, "calculator_bench: no dialog template\n");
        return 1;
    }
    isoberg::prepareCalculator(dialog, calculator);
    isoberg::setDialogWindowFactory(isoberg::qtDialogWindowFactory());
    QTimer::singleShot(0, [] {
        isoberg::calculatorWindow = QApplication::activeModalWidget();
        // Painted once as a whole, so that the first timed keystroke repaints only its boxes.
        isoberg::calculatorWindow->repaint();
        benchmark::RunSpecifiedBenchmarks();
        isoberg::calculatorWindow
            ->findChild<QPushButton*>(
                QString::fromStdString(isoberg::controlObjectName(isoberg::ID_EXIT)))
            ->click();
    });
    isoberg::runDialogModal(dialog);
    benchmark::Shutdown();
    return 0;
}

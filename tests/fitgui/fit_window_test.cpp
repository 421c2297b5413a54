#include "fit_window.h"

#include "engine/pressure_volume.h"
#include "fit/axes_fit.h"
#include "fit/axial_data.h"
#include "fit/eos_fit.h"
#include "fit/fit_report.h"
#include "fit/pv_data.h"
#include "fit/pvt_fit.h"
#include "model/model_file.h"
#include "model/thermal_esd.h"
#include "run_fit.h"
#include "support/csv_columns.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QBrush>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPalette>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QWheelEvent>

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

// QString in test messages as text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// The fit window driven as a person would: key presses, mouse clicks and the real file dialogs;
// every expectation is read back from the widgets or the files written.
namespace isoberg::fitgui {
namespace {

const QString mgoPath = QStringLiteral(ISOBERG_DATA_DIR "/MgO_Dewaele2000.csv");
const QString mgoPvtPath = QStringLiteral(ISOBERG_DATA_DIR "/MgO_Dewaele2000_PVT.csv");
const QString stishovitePath = QStringLiteral(ISOBERG_DATA_DIR "/stishovite_Andrault2003_cell.csv");

std::string textOf(const QString& path) {
    std::ifstream in(path.toStdString());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A data file's text read by the fit library's own reader.
PvData libraryData(const std::string& text, const PvReadOptions& options = {}) {
    PvReadError error;
    const auto data = readPvData(text, options, error);
    EXPECT_TRUE(data) << error.message;
    return data.value_or(PvData{});
}

// The stishovite cells (a and c, tetragonal) as the fit library reads them, with rows left out.
PvData stishoviteData(const std::vector<std::size_t>& excluded = {}) {
    PvReadOptions options;
    options.excludedRows = excluded;
    return libraryData(textOf(stishovitePath), options);
}

// The library's fit of the cube of an axis of data with cells.
FitResult axialFit(const PvData& data, const char* axis, const FitOptions& options = {}) {
    const Result<PvData> axial = axialDataOf(data, axialQuantityNamed(axis).value());
    EXPECT_TRUE(axial) << axial.problem().text;
    return fitEquationOfState(axial.value(), options);
}

// The MgO P-V-T data read by the fit library's own reader at every temperature.
PvData mgoPvtData(const PvReadOptions& given = {}) {
    std::ifstream in(mgoPvtPath.toStdString());
    std::stringstream text;
    text << in.rdbuf();
    PvReadOptions readOptions = given;
    readOptions.allTemperatures = true;
    PvReadError error;
    const auto data = readPvData(text.str(), readOptions, error);
    EXPECT_TRUE(data) << error.message;
    return data.value_or(PvData{});
}

// The MgO P-V-T data with every P from the Pt standard's lattice parameter (a_Pt) on `scale`,
// as isoberg-fit reads them with --columns aStd=a_Pt --scale.
PvData mgoPvtDataOnScale(std::string_view scale) {
    PvReadOptions options;
    options.columnNames = {{PvColumn::AStd, "a_Pt"}};
    options.gauge = findPressureGauge(scale).value();
    return mgoPvtData(options);
}

// The file's a_Pt column, one value a line, as a user copies it from a spreadsheet.
QString mgoPtColumn() {
    std::ifstream in(mgoPvtPath.toStdString());
    std::stringstream text;
    text << in.rdbuf();
    const RawTable table = splitTable(text.str());
    const auto column = std::ranges::find(table.header, std::string("a_Pt")) - table.header.begin();
    QString lines;
    for (const RawTable::Row& row : table.rows) {
        lines += QString::fromStdString(row.cells.at(static_cast<std::size_t>(column))) +
                 QLatin1Char('\n');
    }
    return lines;
}

// BM3 with the Mie-Grueneisen-Debye thermal pressure of MgO (2 atoms per formula unit, Z = 4,
// V per cell in A^3), theta0 held at 773 K: the example of the fit over temperature.
PvtFitOptions mgoPvtOptions() {
    PvtFitOptions options;
    options.thermalKind = ThermalKind::MieGrueneisenDebye;
    options.units.volume = VolumeUnit::CubicAngstrom;
    options.units.pressure = PressureUnit::GPa;
    options.units.atomsPerFormulaUnit = 2;
    options.units.Z = 4;
    options.parameters[indexOf(Parameter::theta0)] = ParameterChoice{false, 773.0};
    return options;
}

// The MgO data read by the fit library's own reader, fitted by the library: the window must
// show this fit.
FitResult libraryFit(const FitOptions& options, const std::vector<std::size_t>& excluded = {}) {
    std::ifstream in(mgoPath.toStdString());
    std::stringstream text;
    text << in.rdbuf();
    PvReadOptions readOptions;
    readOptions.excludedRows = excluded;
    PvReadError error;
    const auto data = readPvData(text.str(), readOptions, error);
    EXPECT_TRUE(data) << error.message;
    return fitEquationOfState(*data, options);
}

// Answers the next modal dialog when it shows: `answer` gets it, and runs inside its event loop.
void whenDialogShows(const std::function<void(QWidget&)>& answer) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr) {
            return;
        }
        timer->stop();
        timer->deleteLater();
        answer(*dialog);
    });
    timer->start();
}

// Types a file name into the next file dialog and presses Return.
void answerFileDialog(const QString& path) {
    whenDialogShows([path](QWidget& dialog) {
        ASSERT_NE(qobject_cast<QFileDialog*>(&dialog), nullptr);
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        // Set whole, as pasted: typed key by key, the name would open the completer's popup.
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);
    });
}

// Answers the page dialog of a plot's export that follows its file dialog: the size in
// millimetres and the dots per inch typed over the boxes' values, then Return.
void answerPageDialog(const QString& width = {}, const QString& height = {},
                      const QString& dpi = {}) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, width, height, dpi] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr ||
            dialog->findChild<QWidget*>(QStringLiteral("exportWidth")) == nullptr) {
            return;
        }
        timer->stop();
        timer->deleteLater();
        for (const auto& [name, text] :
             {std::pair{"exportWidth", width}, std::pair{"exportHeight", height},
              std::pair{"exportDpi", dpi}}) {
            auto* box = dialog->findChild<QAbstractSpinBox*>(QLatin1String(name));
            ASSERT_NE(box, nullptr) << name;
            if (!text.isEmpty()) {
                box->setFocus();
                box->selectAll();
                QTest::keyClicks(box, text);
            }
        }
        QTest::keyClick(dialog->findChild<QAbstractSpinBox*>(QStringLiteral("exportWidth")),
                        Qt::Key_Return);
    });
    timer->start();
}

// A plot's export answered: the file's name, then its page.
void answerPlotExport(const QString& path, const QString& width = {}, const QString& height = {},
                      const QString& dpi = {}) {
    answerFileDialog(path);
    answerPageDialog(width, height, dpi);
}

QAction* menuAction(QMainWindow& window, const QString& menuText, const QString& actionText) {
    for (QAction* top : window.menuBar()->actions()) {
        if (top->text().remove(QLatin1Char('&')) != menuText) {
            continue;
        }
        for (QAction* action : top->menu()->actions()) {
            if (action->text().remove(QLatin1Char('&')).startsWith(actionText)) {
                return action;
            }
            if (action->menu() != nullptr) {
                for (QAction* inner : action->menu()->actions()) {
                    if (inner->text().remove(QLatin1Char('&')).startsWith(actionText)) {
                        return inner;
                    }
                }
            }
        }
    }
    ADD_FAILURE() << "no action " << actionText.toStdString();
    return nullptr;
}

// Clicks a check box on its box, where a person clicks.
void clickCheckBox(QCheckBox* box) {
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator =
        box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, {}, indicator.center());
}

template <typename Widget> Widget* child(QWidget& window, const char* name) {
    auto* widget = window.findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Whether the results dock shows a fit's parameters (a window that has shown none has no table
// of them yet).
bool showsResults(QWidget& window) {
    const auto* parameters = window.findChild<QTableWidget*>(QStringLiteral("parameterTable"));
    return parameters != nullptr && parameters->isVisible();
}

class FitWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(directory.isValid());
        window = std::make_unique<FitWindow>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
    }
    void TearDown() override {
        window->setWindowModified(false);
        window.reset();
    }

    // The offscreen platform does not give the window back its activation when a dialog
    // closes, as a desktop does; keys reach its shortcuts only when it is active.
    void reactivate() {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Settles the window: the pending fit runs and the plots are drawn.
    void settle() {
        QApplication::processEvents();
        QApplication::processEvents();
    }

    void openMgo() {
        ASSERT_TRUE(window->openPath(mgoPath));
        settle();
    }

    QModelIndex cell(int row, Column column) {
        return window->tableModel().index(row, DataTableModel::firstDataColumn +
                                                   static_cast<int>(column));
    }

    // Puts the table's current cell at `index` with a click, as a user would.
    void clickCell(const QModelIndex& index) {
        QTableView& table = window->tableView();
        table.scrollTo(index);
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.visualRect(index).center());
    }

    void typeIntoCell(const QModelIndex& index, const QString& text) {
        clickCell(index);
        QTableView& table = window->tableView();
        QTest::keyClick(table.viewport(), Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        typeText(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        settle();
    }

    // Key presses for each character; one outside ASCII (a minus sign, a thin space) comes as
    // a key event that carries its text, as a keyboard layout or an input method sends it.
    static void typeText(QWidget* widget, const QString& text) {
        for (const QChar c : text) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(widget, c.toLatin1());
            } else {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QApplication::sendEvent(widget, &press);
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QApplication::sendEvent(widget, &release);
            }
        }
    }

    static void expectNear(double value, double reference, double esd, const char* what) {
        EXPECT_NEAR(value, reference, esd / 10.0) << what;
    }

    // Picks an entry of a combo box by typing the start of its text, as a user would.
    static void chooseByKeys(QComboBox* box, const QString& text) {
        box->setFocus();
        // A new search, as after a pause: keys typed within the keyboard interval of the last
        // choice would continue its search.
        box->view()->keyboardSearch(QString());
        QTest::keyClicks(box, text);
        EXPECT_TRUE(box->currentText().startsWith(text)) << box->currentText().toStdString();
    }

    // Clicks into a value box of the Model panel and types `text` over what it holds.
    void typeIntoBox(const char* name, const QString& text) {
        auto* box = child<QLineEdit>(*window, name);
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box, Qt::LeftButton);
        box->selectAll();
        typeText(box, text);
        settle();
    }

    // The MgO P-V-T file opened, MGD chosen with its units, theta0 refined as it starts.
    void chooseMgdForMgo() {
        ASSERT_TRUE(window->openPath(mgoPvtPath));
        settle();
        chooseByKeys(child<QComboBox>(*window, "thermalModel"), QStringLiteral("mgd"));
        settle();
        typeIntoBox("natoms", QStringLiteral("2"));
        typeIntoBox("formulaUnits", QStringLiteral("4"));
    }

    // theta0 held at 773 K: unticked with a click, the value typed.
    void holdTheta0() {
        clickCheckBox(child<QCheckBox>(*window, "refine_theta0"));
        typeIntoBox("value_theta0", QStringLiteral("773"));
    }

    QString fitMessage() { return child<QLabel>(*window, "fitMessage")->text(); }

    // The file's a_Pt column put into the gauge column by Edit ▸ Read Column as Gauge (or, with
    // `paste`, copied in as from a spreadsheet), read as lattice parameters on `scale`.
    void pastePtGauge(const QString& scale, bool paste = false) {
        readPtAsLatticeParameters(paste);
        chooseByKeys(child<QComboBox>(*window, "pressureScale"), scale);
        settle();
    }

    // The a_Pt column in the gauge column, and Gauge = aStd chosen, with no scale yet.
    void readPtAsLatticeParameters(bool paste = false) {
        if (paste) {
            QApplication::clipboard()->setText(mgoPtColumn());
            clickCell(cell(0, Column::Gauge));
            QTest::keyClick(window->tableView().viewport(), Qt::Key_V, Qt::ControlModifier);
        } else {
            whenDialogShows([](QWidget& dialog) {
                auto* input = qobject_cast<QInputDialog*>(&dialog);
                ASSERT_NE(input, nullptr);
                auto* names = dialog.findChild<QComboBox*>();
                ASSERT_NE(names, nullptr);
                names->setFocus();
                QTest::keyClicks(names, QStringLiteral("a_Pt"));
                QTest::keyClick(names, Qt::Key_Return);
            });
            menuAction(*window, QStringLiteral("Edit"), QStringLiteral("Read Column as Gauge"))
                ->trigger();
        }
        settle();
        EXPECT_EQ(window->tableModel().rows()[5].cells[static_cast<std::size_t>(Column::Gauge)],
                  mgoPtColumn().split(QLatin1Char('\n'))[5].toStdString());
        chooseByKeys(child<QComboBox>(*window, "gaugeKind"), QStringLiteral("aStd"));
        settle();
    }

    QTemporaryDir directory;
    std::unique_ptr<FitWindow> window;
};

// The fit over temperature of the window and the library's of the same file and choices, to the
// last bit, parameter by parameter.
void expectSamePvtFit(const PvtFitResult& shown, const PvtFitResult& library) {
    ASSERT_TRUE(shown.converged()) << shown.message;
    ASSERT_TRUE(library.converged()) << library.message;
    EXPECT_EQ(shown.n, library.n);
    EXPECT_EQ(shown.refinedParameters, library.refinedParameters);
    for (const ParameterInfo& row : parameterTable) {
        if (!row.refinable) {
            continue;
        }
        SCOPED_TRACE(row.key);
        EXPECT_EQ(parameterValue(shown.model, row.parameter),
                  parameterValue(library.model, row.parameter));
        EXPECT_EQ(shown.esd[indexOf(row.parameter)], library.esd[indexOf(row.parameter)]);
    }
    EXPECT_EQ(shown.chi2, library.chi2);
}

// A choice box is narrow, but its open list shows every name whole.
TEST_F(FitWindowTest, AChoiceListShowsTheWholeNamesOfANarrowBox) {
    auto* thermal = child<QComboBox>(*window, "thermalModel");
    int widest = 0;
    for (int i = 0; i < thermal->count(); ++i) {
        widest = std::max(widest,
                          thermal->view()->fontMetrics().horizontalAdvance(thermal->itemText(i)));
    }
    ASSERT_GT(widest, thermal->width());
    thermal->setFocus();
    QTest::keyClick(thermal, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(thermal->view()->isVisible());
    EXPECT_GE(thermal->view()->viewport()->width(), widest);
    QTest::keyClick(thermal->view(), Qt::Key_Escape);
}

// The offscreen platform names no icon theme: the tools take Adwaita's icons (installed with
// the build's packages) by their freedesktop names, and each draws at the tool bar's size.
TEST_F(FitWindowTest, TheToolsShowTheIconThemesIconsByTheirFreedesktopNames) {
    auto* tools = window->findChild<QToolBar*>(QStringLiteral("mainToolBar"));
    ASSERT_NE(tools, nullptr);
    QStringList names;
    for (QAction* action : tools->actions()) {
        if (!action->isSeparator()) {
            names << action->icon().name();
            EXPECT_FALSE(action->icon().pixmap(tools->iconSize()).isNull())
                << action->text().toStdString();
        }
    }
    EXPECT_EQ(QIcon::themeName(), QStringLiteral("Adwaita"));
    EXPECT_EQ(names, (QStringList{"document-open", "document-save", "edit-undo", "edit-redo",
                                  "list-add", "list-remove", "zoom-fit-best"}));
}

TEST_F(FitWindowTest, OpensTheMgoFileByTheOpenDialogAndShowsTheKnownFit) {
    answerFileDialog(mgoPath);
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    settle();
    const FitResult& fit = window->lastFit();
    ASSERT_TRUE(fit.converged()) << fit.message;
    EXPECT_EQ(fit.n, 19u);
    // Another program's fit of the same data, BM3 with esd's scaled by chi^2/dof.
    expectNear(fit.model.parameters.V0, 74.7441, 0.00862, "V0");
    expectNear(fit.model.parameters.K0, 163.955, 3.47, "K0");
    expectNear(fit.model.parameters.Kp0, 3.5949, 0.308, "K'0");
    EXPECT_NEAR(fit.chi2PerDof, 0.743, 0.001);

    auto* parameters = child<QTableWidget>(*window, "parameterTable");
    EXPECT_EQ(parameters->item(1, 0)->text().toStdString(),
              esdNotation(fit.model.parameters.K0, fit.esd[1]));
    EXPECT_TRUE(parameters->item(1, 0)->text().endsWith(QStringLiteral("(35)")));
    EXPECT_EQ(parameters->item(2, 1)->text(), QStringLiteral("refined"));
    EXPECT_EQ(parameters->item(3, 1)->text(), QStringLiteral("implied"));
    auto* correlation = child<QTableWidget>(*window, "correlationTable");
    ASSERT_EQ(correlation->rowCount(), 3);
    EXPECT_EQ(correlation->item(2, 1)->text(), QStringLiteral("-0.953"));
    EXPECT_TRUE(child<QLabel>(*window, "fitSummary")->text().contains(QStringLiteral("n = 19")));

    // The residual columns hold each row's residual.
    const QString residual =
        window->tableModel()
            .data(window->tableModel().index(0, DataTableModel::firstResidualColumn + 1),
                  Qt::DisplayRole)
            .toString();
    EXPECT_NEAR(residual.toDouble(), fit.points[0].dP, 1e-3 * std::abs(fit.points[0].dP) + 1e-9);
    EXPECT_FALSE(window->isWindowModified());
}

TEST_F(FitWindowTest, UntickingAPointRefitsWithoutItAndUndoBringsItBack) {
    openMgo();
    const FitResult all = window->lastFit();
    clickCell(window->tableModel().index(4, DataTableModel::useColumn));
    QTest::keyClick(window->tableView().viewport(), Qt::Key_Space);
    settle();
    EXPECT_EQ(window->lastFit().n, 18u);
    EXPECT_TRUE(window->isWindowModified());
    const FitResult expected = libraryFit(FitOptions{}, {5});
    EXPECT_EQ(window->lastFit().model.parameters.K0, expected.model.parameters.K0);
    EXPECT_FALSE(window->lastFit().points[4].used);

    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(window->lastFit().n, 19u);
    EXPECT_EQ(window->lastFit().model.parameters.K0, all.model.parameters.K0);
    EXPECT_FALSE(window->isWindowModified());
}

TEST_F(FitWindowTest, ChangingTheOrderAndHoldingKp0RefitAtOnce) {
    openMgo();
    auto* order = child<QComboBox>(*window, "eosOrder");
    order->setFocus();
    QTest::keyClick(order, Qt::Key_Up);
    settle();
    EXPECT_EQ(order->currentText(), QStringLiteral("2"));
    const FitResult& second = window->lastFit();
    ASSERT_TRUE(second.converged()) << second.message;
    expectNear(second.model.parameters.V0, 74.7446, 0.00877, "V0");
    expectNear(second.model.parameters.K0, 159.707, 1.04, "K0");
    EXPECT_NEAR(second.chi2PerDof, 0.771, 0.001);
    EXPECT_TRUE(child<QLabel>(*window, "implied_Kp0")->isVisible());
    EXPECT_FALSE(child<QCheckBox>(*window, "refine_Kp0")->isEnabled());

    QTest::keyClick(order, Qt::Key_Down);
    settle();
    auto* refine = child<QCheckBox>(*window, "refine_Kp0");
    clickCheckBox(refine);
    auto* value = child<QLineEdit>(*window, "value_Kp0");
    QTest::mouseClick(value, Qt::LeftButton);
    QTest::keyClicks(value, QStringLiteral("4.5"));
    settle();
    const FitResult& held = window->lastFit();
    ASSERT_TRUE(held.converged()) << held.message;
    EXPECT_EQ(held.model.parameters.Kp0, 4.5);
    EXPECT_EQ(held.refinedParameters.size(), 2u);
    FitOptions options;
    options.parameters[2] = ParameterChoice{false, 4.5};
    EXPECT_EQ(held.model.parameters.K0, libraryFit(options).model.parameters.K0);
    EXPECT_EQ(child<QTableWidget>(*window, "parameterTable")->item(2, 1)->text(),
              QStringLiteral("held"));
    EXPECT_TRUE(window->isWindowModified());
}

TEST_F(FitWindowTest, ACellEditedToABadValueIsMarkedLeftOutAndKept) {
    openMgo();
    const FitResult all = window->lastFit();
    const QModelIndex volume = cell(2, Column::V);
    typeIntoCell(volume, QStringLiteral("61.7x"));
    DataTableModel& model = window->tableModel();
    EXPECT_EQ(model.data(volume, Qt::DisplayRole).toString(), QStringLiteral("61.7x"));
    const QString tip = model.data(volume, Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.contains(QStringLiteral("not a number"))) << tip.toStdString();
    EXPECT_FALSE(
        model.data(model.index(2, DataTableModel::useColumn), Qt::DecorationRole).isNull());
    EXPECT_EQ(window->lastFit().n, 18u);
    EXPECT_EQ(window->lastFit().model.parameters.K0,
              libraryFit(FitOptions{}, {3}).model.parameters.K0);

    typeIntoCell(volume, QStringLiteral("61.778"));
    EXPECT_EQ(window->lastFit().n, 19u);
    EXPECT_EQ(window->lastFit().model.parameters.K0, all.model.parameters.K0);
    EXPECT_TRUE(model.data(volume, Qt::ToolTipRole).isNull());

    // Both edits are undone in turn.
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(model.data(volume, Qt::DisplayRole).toString(), QStringLiteral("61.7x"));
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(model.data(volume, Qt::DisplayRole).toString(), QStringLiteral("61.778"));
    EXPECT_FALSE(window->isWindowModified());
}

TEST_F(FitWindowTest, AFailedFitShowsWhyInPlaceOfTheResults) {
    openMgo();
    window->tableView().selectAll();
    QTest::keyClick(window->tableView().viewport(), Qt::Key_Delete, Qt::ControlModifier);
    settle();
    EXPECT_EQ(window->tableModel().rowCount(), 0);
    QApplication::clipboard()->setText(QStringLiteral("1\t\t70\n2\t\t69\n"));
    QTest::keyClick(window->tableView().viewport(), Qt::Key_V, Qt::ControlModifier);
    settle();
    ASSERT_EQ(window->tableModel().rowCount(), 2);
    EXPECT_FALSE(window->lastFit().converged());
    auto* message = child<QLabel>(*window, "fitMessage");
    EXPECT_TRUE(message->isVisible());
    EXPECT_TRUE(message->text().contains(QStringLiteral("No fit")));
    EXPECT_FALSE(showsResults(*window));
}

TEST_F(FitWindowTest, ADecimalCommaBlockFromASpreadsheetPastesAsDecimals) {
    QApplication::clipboard()->setText(
        QStringLiteral("P\tsigP\tV\tsigV\n0\t0\t74,744\t0,01\n36,2\t1,1\t63,687\t0,004\n"
                       "39,2\t1,2\t62,663\t0,003\n44,7\t1,4\t61,778\t0,003\n"
                       "24,3\t0,7\t66,118\t0,004\n"));
    window->tableView().setFocus();
    QTest::keyClick(window->tableView().viewport(), Qt::Key_V, Qt::ControlModifier);
    settle();
    DataTableModel& model = window->tableModel();
    ASSERT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.rows()[1].cells[0], "36.2");
    EXPECT_EQ(model.rows()[1].cells[2], "63.687");
    EXPECT_EQ(model.rows()[1].cells[3], "0.004");
    EXPECT_EQ(model.rows()[1].cells[4], "");
    EXPECT_TRUE(window->lastFit().converged()) << window->lastFit().message;
    EXPECT_EQ(window->lastFit().n, 5u);

    // One undo takes the whole paste back.
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(FitWindowTest, HoveringAPointShowsItsRowAndClickingSelectsIt) {
    openMgo();
    auto* plot = child<QCustomPlot>(*window, "pvPlot");
    const FitResult& fit = window->lastFit();
    // Row 6 of the file, P = 15.7 GPa at V = 68.798: find it among the drawn points by its data.
    QPointF where;
    bool found = false;
    for (int g = 0; g < plot->graphCount() && !found; ++g) {
        QCPGraph* graph = plot->graph(g);
        for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it) {
            const bool isPoint = (it->key == 68.798 && it->value == 15.7) ||
                                 (it->key == 15.7 && it->value == 68.798);
            if (isPoint) {
                where = graph->coordsToPixels(it->key, it->value);
                found = true;
                break;
            }
        }
    }
    ASSERT_TRUE(found) << "the point is not drawn";
    ASSERT_TRUE(fit.converged());
    QTest::mouseMove(plot, where.toPoint());
    settle();
    EXPECT_TRUE(window->statusBar()->currentMessage().startsWith(QStringLiteral("row 6:")))
        << window->statusBar()->currentMessage().toStdString();
    QTest::mouseClick(plot, Qt::LeftButton, {}, where.toPoint());
    settle();
    EXPECT_EQ(window->tableView().currentIndex().row(), 5);
    EXPECT_TRUE(window->tableView().selectionModel()->isRowSelected(5, {}));
}

TEST_F(FitWindowTest, AZoomedPlotKeepsItsViewThroughARefitUntilReset) {
    openMgo();
    auto* plot = child<QCustomPlot>(*window, "pvPlot");
    const QCPRange before = plot->xAxis->range();
    const QPoint centre = plot->axisRect()->rect().center();
    QWheelEvent wheel(centre, plot->mapToGlobal(centre), {}, QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(plot, &wheel);
    settle();
    const QCPRange zoomed = plot->xAxis->range();
    EXPECT_LT(zoomed.size(), before.size());

    clickCell(window->tableModel().index(2, DataTableModel::useColumn));
    QTest::keyClick(window->tableView().viewport(), Qt::Key_Space);
    settle();
    EXPECT_EQ(window->lastFit().n, 18u);
    EXPECT_EQ(plot->xAxis->range(), zoomed);

    QTest::keyClick(window.get(), Qt::Key_0, Qt::ControlModifier);
    settle();
    EXPECT_GT(plot->xAxis->range().size(), zoomed.size());
}

// A plot lays itself out and draws anew for its size when the window is made larger.
TEST_F(FitWindowTest, APlotIsDrawnForItsNewSizeWhenTheWindowGrows) {
    openMgo();
    auto* plot = child<QCustomPlot>(*window, "pvPlot");
    const int before = plot->width();
    window->resize(window->width() + 300, window->height() + 200);
    settle();
    ASSERT_GT(plot->width(), before);
    for (QCPAxisRect* rect : plot->axisRects()) {
        EXPECT_EQ(rect->outerRect().width(), plot->width());
        QCPAxis* bottom = rect->axis(QCPAxis::atBottom);
        EXPECT_GT(bottom->coordToPixel(bottom->range().upper), before);
    }
}

TEST_F(FitWindowTest, AFileDroppedOnTheWindowOpens) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(mgoPath)});
    const QPoint where = window->rect().center();
    QDragEnterEvent enter(where, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(where, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &drop);
    settle();
    settle();
    EXPECT_EQ(window->lastFit().n, 19u);
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("MgO_Dewaele2000.csv")));
}

TEST_F(FitWindowTest, ExportsAPlotAndAProjectThatReopensToTheSameFit) {
    openMgo();
    clickCell(window->tableModel().index(8, DataTableModel::useColumn));
    QTest::keyClick(window->tableView().viewport(), Qt::Key_Space);
    auto* refine = child<QCheckBox>(*window, "refine_Kp0");
    clickCheckBox(refine);
    settle();
    const FitResult before = window->lastFit();
    ASSERT_TRUE(before.converged()) << before.message;

    for (const char* suffix : {"pdf", "png", "svg"}) {
        const QString path = directory.filePath(QStringLiteral("pv.") + QLatin1String(suffix));
        answerPlotExport(path);
        menuAction(*window, QStringLiteral("File"), QStringLiteral("P–V"))->trigger();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray head = file.read(200);
        const QByteArray expected = QByteArray(suffix) == "pdf"   ? QByteArray("%PDF")
                                    : QByteArray(suffix) == "png" ? QByteArray("\x89PNG")
                                                                  : QByteArray("<svg");
        EXPECT_TRUE(head.contains(expected)) << suffix;
    }

    const QString model = directory.filePath(QStringLiteral("model.json"));
    answerFileDialog(model);
    menuAction(*window, QStringLiteral("File"), QStringLiteral("Export Results"))->trigger();
    QFile modelFile(model);
    ASSERT_TRUE(modelFile.open(QIODevice::ReadOnly));
    QJsonObject json = QJsonDocument::fromJson(modelFile.readAll()).object();
    if (json.contains(QStringLiteral("model"))) {
        json = json.value(QStringLiteral("model")).toObject();
    }
    EXPECT_EQ(json.value(QStringLiteral("eos")).toString(), QStringLiteral("birch-murnaghan"));
    EXPECT_EQ(json.value(QStringLiteral("K0")).toDouble(), before.model.parameters.K0);

    const QString project = directory.filePath(QStringLiteral("mgo.isofit"));
    answerFileDialog(project);
    reactivate();
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    settle();
    ASSERT_TRUE(QFile::exists(project));
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("mgo.isofit")));

    FitWindow reopened;
    reopened.show();
    ASSERT_TRUE(reopened.openPath(project));
    reopened.refitNow();
    const FitResult& after = reopened.lastFit();
    ASSERT_TRUE(after.converged());
    EXPECT_EQ(after.n, before.n);
    EXPECT_EQ(after.refinedParameters, before.refinedParameters);
    for (const FitParameter parameter : allFitParameters) {
        EXPECT_EQ(parameterValue(after.model, parameter), parameterValue(before.model, parameter));
    }
    EXPECT_EQ(after.chi2, before.chi2);
    EXPECT_FALSE(reopened.isWindowModified());
}

TEST_F(FitWindowTest, ClosingWithUnsavedChangesAsksFirst) {
    openMgo();
    typeIntoCell(cell(0, Column::SigP), QStringLiteral("1.2"));
    ASSERT_TRUE(window->isWindowModified());
    bool asked = false;
    whenDialogShows([&asked](QWidget& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        ASSERT_NE(box, nullptr);
        asked = true;
        QTest::keyClick(box, Qt::Key_Escape);
    });
    reactivate();
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(window->isVisible());

    asked = false;
    whenDialogShows([&asked](QWidget& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        ASSERT_NE(box, nullptr);
        asked = true;
        box->button(QMessageBox::Discard)->click();
    });
    reactivate();
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(asked);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(FitWindowTest, NumbersDoNotFollowTheDesktopLocale) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    FitWindow german;
    german.show();
    ASSERT_TRUE(german.openPath(mgoPath));
    german.refitNow();
    QLocale::setDefault(QLocale::c());
    auto* parameters = child<QTableWidget>(german, "parameterTable");
    EXPECT_EQ(parameters->item(0, 0)->text(), QStringLiteral("74.7441(86)"));
    const QString summary = child<QLabel>(german, "fitSummary")->text();
    EXPECT_TRUE(summary.contains(QStringLiteral("= 0.74"))) << summary.toStdString();
    EXPECT_FALSE(summary.contains(QRegularExpression(QStringLiteral("\\d,\\d"))))
        << summary.toStdString();
}

TEST_F(FitWindowTest, RecentFilesAndSplittersAreRemembered) {
    openMgo();
    auto* splitter = child<QSplitter>(*window, "mainSplitter");
    splitter->setSizes({300, 900});
    const QList<int> sizes = splitter->sizes();
    window->close();
    FitWindow again;
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    EXPECT_EQ(child<QSplitter>(again, "mainSplitter")->sizes(), sizes);
    QAction* recent =
        menuAction(again, QStringLiteral("File"), QStringLiteral("1 MgO_Dewaele2000"));
    ASSERT_NE(recent, nullptr);
    recent->trigger();
    again.refitNow();
    EXPECT_EQ(again.lastFit().n, 19u);
}

// Text typed into a cell whose editor is still open is what a save, a close and a quit keep.
TEST_F(FitWindowTest, TextTypedIntoAnOpenCellEditorIsKeptBySaveAndClose) {
    openMgo();
    const auto typeWithoutReturn = [this](const QModelIndex& index, const QString& text) {
        clickCell(index);
        QTest::keyClick(window->tableView().viewport(), Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, text);
    };
    // Ctrl+S with the editor open: the typed value is saved, and the title says saved.
    typeWithoutReturn(cell(1, Column::SigV), QStringLiteral("0.0077"));
    const QString project = directory.filePath(QStringLiteral("typed.isofit"));
    answerFileDialog(project);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    settle();
    QFile saved(project);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("0.0077"));
    EXPECT_EQ(window->tableModel().rows()[1].cells[3], "0.0077");
    EXPECT_FALSE(window->isWindowModified());

    // Ctrl+Q with the editor open asks about the typed value; cancelled, the value stays.
    reactivate();
    typeWithoutReturn(cell(2, Column::SigV), QStringLiteral("0.0099"));
    bool asked = false;
    whenDialogShows([&asked](QWidget& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        ASSERT_NE(box, nullptr);
        asked = true;
        box->button(QMessageBox::Cancel)->click();
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->tableModel().rows()[2].cells[3], "0.0099");
    EXPECT_TRUE(window->isWindowModified());
}

// Every point of the data, in the file's order (falling volumes), is drawn and answers a click
// with its own row, in the whole view and zoomed in, on the P-V and the F-f plot.
TEST_F(FitWindowTest, EveryPointAnswersAClickWithItsRowWhateverTheOrderOfTheRows) {
    openMgo();
    const FitResult& fit = window->lastFit();
    ASSERT_TRUE(fit.converged()) << fit.message;
    struct PlotCase {
        const char* plot;
        bool zoomed;
    };
    for (const PlotCase& c : std::vector<PlotCase>{
             {"pvPlot", false}, {"pvPlot", true}, {"strainPlot", false}, {"strainPlot", true}}) {
        SCOPED_TRACE(std::string(c.plot) + (c.zoomed ? " zoomed" : ""));
        auto* plot = child<QCustomPlot>(*window, c.plot);
        if (c.zoomed) {
            const QPoint centre = plot->axisRect()->rect().center();
            QWheelEvent wheel(centre, plot->mapToGlobal(centre), {}, QPoint(0, 240), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(plot, &wheel);
            settle();
        }
        QCPAxisRect* rect = plot->axisRect();
        int clicked = 0;
        int drawable = 0; // the P = 0 point has no F
        for (std::size_t i = 0; i < fit.points.size(); ++i) {
            const PointResult& point = fit.points[i];
            const bool pv = std::string(c.plot) == "pvPlot";
            const double x = pv ? point.V : point.f;
            const double y = pv ? point.P : point.F;
            drawable += std::isfinite(x) && std::isfinite(y) ? 1 : 0;
            const QPointF where(rect->axis(QCPAxis::atBottom)->coordToPixel(x),
                                rect->axis(QCPAxis::atLeft)->coordToPixel(y));
            if (!std::isfinite(x) || !std::isfinite(y) || !rect->rect().contains(where.toPoint())) {
                continue;
            }
            window->tableView().clearSelection();
            QTest::mouseClick(plot, Qt::LeftButton, {}, where.toPoint());
            settle();
            EXPECT_EQ(window->tableView().currentIndex().row(), window->rowOfPoint(point.index))
                << "point " << i;
            ++clicked;
        }
        if (c.zoomed) {
            EXPECT_GE(clicked, 3);
        } else {
            EXPECT_EQ(clicked, drawable);
        }
        QTest::keyClick(window.get(), Qt::Key_0, Qt::ControlModifier);
        settle();
    }
}

// Rows that cannot be used say why in place of the results, not that there are no data.
TEST_F(FitWindowTest, RowsThatCannotBeUsedAreNamedWithTheirReason) {
    QApplication::clipboard()->setText(
        QStringLiteral("1\t\t-10\n2\t\t-9.9\n3\t\t-9.8\n4\t\t-9.7\n5\t\t-9.6\n"));
    window->tableView().setFocus();
    QTest::keyClick(window->tableView().viewport(), Qt::Key_V, Qt::ControlModifier);
    settle();
    ASSERT_EQ(window->tableModel().rowCount(), 5);
    const QString message = child<QLabel>(*window, "fitMessage")->text();
    EXPECT_FALSE(message.contains(QStringLiteral("No data"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("No row can be used"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("row 1: the volume -10 is not above 0")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("2 more"))) << message.toStdString();
}

// A long message wraps: the panels keep their width while it shows and after it goes.
TEST_F(FitWindowTest, ALongMessageDoesNotWidenThePanels) {
    openMgo();
    auto* dock = child<QDockWidget>(*window, "resultsDock");
    const int width = dock->width();
    auto* value = child<QLineEdit>(*window, "value_V0");
    QTest::mouseClick(value, Qt::LeftButton);
    QTest::keyClicks(value, QString(120, QLatin1Char('x')));
    settle();
    ASSERT_FALSE(window->lastFit().converged());
    EXPECT_TRUE(child<QLabel>(*window, "fitMessage")->isVisible());
    EXPECT_EQ(dock->width(), width);
    value->selectAll();
    QTest::keyClick(value, Qt::Key_Delete);
    settle();
    ASSERT_TRUE(window->lastFit().converged());
    EXPECT_EQ(dock->width(), width);
}

// A typo in one value box keeps the data drawn, with the reason on the plot.
TEST_F(FitWindowTest, AFailedFitStillDrawsTheDataWithTheReason) {
    openMgo();
    auto* value = child<QLineEdit>(*window, "value_K0");
    QTest::mouseClick(value, Qt::LeftButton);
    QTest::keyClicks(value, QStringLiteral("16o"));
    settle();
    ASSERT_FALSE(window->lastFit().converged());
    auto* plot = child<QCustomPlot>(*window, "pvPlot");
    int drawn = 0;
    for (int g = 0; g < plot->graphCount(); ++g) {
        if (plot->graph(g)->keyAxis()->axisRect() == plot->axisRect()) {
            drawn += plot->graph(g)->dataCount();
        }
    }
    EXPECT_EQ(drawn, 19);
    bool noted = false;
    for (int i = 0; i < plot->itemCount(); ++i) {
        if (auto* text = qobject_cast<QCPItemText*>(plot->item(i))) {
            noted = noted || text->text().contains(QStringLiteral("\"16o\" is not a number"));
        }
    }
    EXPECT_TRUE(noted);
    const QString message = child<QLabel>(*window, "fitMessage")->text();
    EXPECT_TRUE(message.contains(QStringLiteral("Model panel"))) << message.toStdString();
}

// A whole data file pasted gives what opening it gives; so does a decimal-comma file with
// semicolons, opened or pasted.
TEST_F(FitWindowTest, PastingAFileGivesWhatOpeningItGives) {
    const QString semicolons = directory.filePath(QStringLiteral("semicolons.csv"));
    {
        QFile file(semicolons);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# units: P in GPa; V in A^3\nP;sigP;V;sigV\n0;0;74,744;0,01\n"
                   "36,2;1,1;63,687;0,004\n39,2;1,2;62,663;0,003\n44,7;1,4;61,778;0,003\n"
                   "24,3;0,7;66,118;0,004\n");
    }
    for (const QString& path : {mgoPath, semicolons}) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(window->openPath(path));
        settle();
        const std::vector<DataRow> opened = window->tableModel().rows();
        const FitResult openedFit = window->lastFit();
        ASSERT_TRUE(openedFit.converged()) << openedFit.message;

        QTest::keyClick(window.get(), Qt::Key_N, Qt::ControlModifier);
        settle();
        ASSERT_EQ(window->tableModel().rowCount(), 0);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QApplication::clipboard()->setText(QString::fromUtf8(file.readAll()));
        window->tableView().setFocus();
        QTest::keyClick(window->tableView().viewport(), Qt::Key_V, Qt::ControlModifier);
        settle();
        EXPECT_EQ(window->tableModel().rows(), opened);
        EXPECT_EQ(window->lastFit().model.parameters.K0, openedFit.model.parameters.K0);
        window->setWindowModified(false);
        window->tableModel().undoStack().setClean();
    }
}

// A header that does not name P and V is refused by a paste as by opening, with the reason.
TEST_F(FitWindowTest, APasteWithoutAPressureColumnIsRefusedWithTheReason) {
    QString shown;
    whenDialogShows([&shown](QWidget& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        ASSERT_NE(box, nullptr);
        shown = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    QApplication::clipboard()->setText(QStringLiteral("V,T\n70,300\n"));
    window->tableView().setFocus();
    QTest::keyClick(window->tableView().viewport(), Qt::Key_V, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(shown.contains(QStringLiteral("no P column"))) << shown.toStdString();
    // The window has no command-line options to point to.
    EXPECT_FALSE(shown.contains(QStringLiteral("--"))) << shown.toStdString();
    EXPECT_EQ(window->tableModel().rowCount(), 0);
}

// An exact point in a weighted fit: the window says what to do about it in the window.
TEST_F(FitWindowTest, AFailedFitSaysWhatToDoInTheWindow) {
    QApplication::clipboard()->setText(
        QStringLiteral("P,sigP,V,sigV\n0,,74.744,\n36.2,1.1,63.687,0.004\n39.2,1.2,62.663,0.003\n"
                       "44.7,1.4,61.778,0.003\n24.3,0.7,66.118,0.004\n"));
    window->tableView().setFocus();
    QTest::keyClick(window->tableView().viewport(), Qt::Key_V, Qt::ControlModifier);
    settle();
    ASSERT_FALSE(window->lastFit().converged());
    const QString message = child<QLabel>(*window, "fitMessage")->text();
    EXPECT_TRUE(message.contains(QStringLiteral("Weights: none"))) << message.toStdString();

    auto* weighting = child<QComboBox>(*window, "weighting");
    weighting->setFocus();
    QTest::keyClick(weighting, Qt::Key_Down);
    settle();
    EXPECT_TRUE(window->lastFit().converged()) << window->lastFit().message;
}

// Volumes that rise with pressure have a least-squares minimum with K0 below 0: no result is
// shown, the reason and what to look at are, and the data stay drawn.
TEST_F(FitWindowTest, AMinimumNoSolidHasIsShownAsAFailedFit) {
    QApplication::clipboard()->setText(
        QStringLiteral("P,V\n1,10\n2,10.1\n3,10.2\n4,10.3\n5,10.4\n"));
    window->tableView().setFocus();
    QTest::keyClick(window->tableView().viewport(), Qt::Key_V, Qt::ControlModifier);
    settle();
    ASSERT_EQ(window->tableModel().rowCount(), 5);
    EXPECT_EQ(window->lastFit().status, FitStatus::NotPhysical);
    const QString message = child<QLabel>(*window, "fitMessage")->text();
    EXPECT_TRUE(message.contains(QStringLiteral("K0 = -"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("volumes should fall"))) << message.toStdString();
    EXPECT_FALSE(showsResults(*window));
}

// A K'0 beyond what solids show stands, and the results say so where they are read.
TEST_F(FitWindowTest, AnUnusualKp0IsShownWithItsWarning) {
    EosModel stiff;
    stiff.parameters = defaultEosParameters;
    stiff.parameters.V0 = 10.0;
    stiff.parameters.K0 = 100.0;
    stiff.parameters.Kp0 = 14.0;
    stiff.eosType = EosType::BirchMurnaghan;
    stiff.eosOrder = 3;
    applyImpliedParameters(stiff);
    QString text = QStringLiteral("P,sigP,V\n");
    for (int i = 0; i < 8; ++i) {
        const double V = 10.0 * (1.0 - 0.025 * i);
        const double P = pressureAtVolume(stiff, V, stiff.parameters.Tref);
        text += QString::number(P, 'g', 17) + QStringLiteral(",0.1,") +
                QString::number(V, 'g', 17) + QLatin1Char('\n');
    }
    QApplication::clipboard()->setText(text);
    window->tableView().setFocus();
    QTest::keyClick(window->tableView().viewport(), Qt::Key_V, Qt::ControlModifier);
    settle();
    ASSERT_TRUE(window->lastFit().converged()) << window->lastFit().message;
    auto* warnings = child<QLabel>(*window, "fitWarnings");
    EXPECT_TRUE(warnings->isVisible());
    EXPECT_TRUE(warnings->text().contains(QStringLiteral("lies outside 2 to 10")))
        << warnings->text().toStdString();
}

// Numbers as papers and PDFs set them: the minus sign, thin and no-break spaces in and around
// them, zero-width spaces; typed into a cell and pasted, they read as the plain numbers.
TEST_F(FitWindowTest, NumbersCopiedFromPapersReadAsNumbers) {
    QApplication::clipboard()->setText(QString::fromUtf8(
        "P\tV\n0\t74.744\n\u00a036.2\u00a0\t63.687\n39.2\t62\u200b.663\n44.7\t61.778\n"
        "24.3\t66.118\n"));
    window->tableView().setFocus();
    QTest::keyClick(window->tableView().viewport(), Qt::Key_V, Qt::ControlModifier);
    settle();
    ASSERT_EQ(window->tableModel().rowCount(), 5);
    ASSERT_TRUE(window->lastFit().converged()) << window->lastFit().message;
    EXPECT_EQ(window->lastFit().n, 5u);
    typeIntoCell(cell(0, Column::P), QString::fromUtf8("\u22120.5"));
    ASSERT_TRUE(window->lastFit().converged()) << window->lastFit().message;
    EXPECT_EQ(window->lastFit().points[0].P, -0.5);
    typeIntoCell(cell(1, Column::V), QString::fromUtf8("63.687\u20090"));
    ASSERT_TRUE(window->lastFit().converged()) << window->lastFit().message;
    EXPECT_EQ(window->lastFit().points[1].V, 63.687);
}

// On the page over temperature every point answers a click with its row, in each panel that
// draws it: the nearest point is chosen, so where two points fall on one pixel either may be.
TEST_F(FitWindowTest, APointOfThePageOverTemperatureAnswersAClickWithItsRow) {
    window->resize(1600, 1000);
    chooseMgdForMgo();
    holdTheta0();
    settle();
    const PvtFitResult& fit = window->lastPvtFit();
    ASSERT_TRUE(fit.converged()) << fit.message;
    auto* plot = child<QCustomPlot>(*window, "pvPlot");
    plot->replot();
    struct Panel {
        const char* bottomLabel;
        double PvtPointResult::*x;
        double PvtPointResult::*y;
    };
    int clicked = 0;
    for (const Panel& panel :
         {Panel{"V", &PvtPointResult::V, &PvtPointResult::P},
          Panel{"T (K)", &PvtPointResult::T, &PvtPointResult::weightedResidual}}) {
        SCOPED_TRACE(panel.bottomLabel);
        QCPAxisRect* rect = nullptr;
        for (QCPAxisRect* candidate : plot->axisRects()) {
            if (candidate->axis(QCPAxis::atBottom)->label().startsWith(panel.bottomLabel)) {
                rect = candidate;
                break;
            }
        }
        ASSERT_NE(rect, nullptr);
        const auto pixelOf = [&](const PvtPointResult& point) {
            return QPointF(rect->axis(QCPAxis::atBottom)->coordToPixel(point.*panel.x),
                           rect->axis(QCPAxis::atLeft)->coordToPixel(point.*panel.y));
        };
        for (const PvtPointResult& point : fit.points) {
            const QPointF where = pixelOf(point);
            window->tableView().clearSelection();
            window->tableView().setCurrentIndex({});
            QTest::mouseClick(plot, Qt::LeftButton, {}, where.toPoint());
            settle();
            const int row = window->tableView().currentIndex().row();
            ASSERT_GE(row, 0) << "no row for the point of row " << window->rowOfPoint(point.index);
            const auto chosen =
                std::find_if(fit.points.begin(), fit.points.end(),
                             [&](const auto& p) { return window->rowOfPoint(p.index) == row; });
            ASSERT_NE(chosen, fit.points.end());
            const QPointF offset = pixelOf(*chosen) - where;
            EXPECT_LE(std::hypot(offset.x(), offset.y()), 1.5)
                << "row " << window->rowOfPoint(point.index) << " chose row " << row;
            ++clicked;
        }
    }
    EXPECT_EQ(clicked, 2 * static_cast<int>(fit.points.size()));
}

// Each column under its own title: the gauge's two columns once took the titles of the
// residual columns after them, and so showed a gauge's readings as "P(Vobs)".
TEST_F(FitWindowTest, EveryColumnIsShownUnderItsOwnTitle) {
    const DataTableModel& model = window->tableModel();
    const auto title = [&](int column) {
        return model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    };
    const auto dataTitle = [&](Column column) {
        return title(DataTableModel::firstDataColumn + static_cast<int>(column));
    };
    EXPECT_EQ(dataTitle(Column::SigT), QStringLiteral("σT"));
    EXPECT_TRUE(dataTitle(Column::Gauge).contains(QStringLiteral("gauge")));
    EXPECT_TRUE(dataTitle(Column::SigGauge).contains(QStringLiteral("gauge")));
    EXPECT_EQ(title(DataTableModel::firstResidualColumn), QStringLiteral("P(Vobs)"));
    EXPECT_EQ(title(DataTableModel::firstResidualColumn + DataTableModel::residualColumnCount - 1),
              QStringLiteral("w. res."));
    QSet<QString> titles;
    for (int column = 0; column < model.columnCount(); ++column) {
        EXPECT_FALSE(title(column).isEmpty()) << column;
        EXPECT_TRUE(!titles.contains(title(column))) << column;
        titles.insert(title(column));
        EXPECT_FALSE(model.headerData(column, Qt::Horizontal, Qt::ToolTipRole).toString().isEmpty())
            << column;
    }
}

// Columns as wide as their texts, and tick labels that do not run into each other.
TEST_F(FitWindowTest, CellsAndTicksAreNeverElidedOrOverlapping) {
    openMgo();
    typeIntoCell(cell(0, Column::V), QStringLiteral("74.74412345678"));
    QTableView& table = window->tableView();
    const QFontMetrics metrics(table.font());
    DataTableModel& model = window->tableModel();
    for (int c = DataTableModel::firstDataColumn; c < model.columnCount(); ++c) {
        if (table.isColumnHidden(c)) {
            continue;
        }
        for (int r = 0; r < model.rowCount(); ++r) {
            const QString text = model.data(model.index(r, c), Qt::DisplayRole).toString();
            EXPECT_GE(table.columnWidth(c), metrics.horizontalAdvance(text) + 6)
                << "column " << c << ", row " << r << ": " << text.toStdString();
        }
    }
    for (const char* name : {"pvPlot", "strainPlot", "ellipsePlot"}) {
        SCOPED_TRACE(name);
        auto* plot = child<QCustomPlot>(*window, name);
        plot->replot();
        for (QCPAxisRect* rect : plot->axisRects()) {
            QCPAxis* axis = rect->axis(QCPAxis::atBottom);
            const QFontMetrics tickMetrics(axis->tickLabelFont());
            const QVector<double> ticks = axis->tickVector();
            const QVector<QString> labels = axis->tickVectorLabels();
            ASSERT_GE(ticks.size(), 2);
            for (int i = 1; i < ticks.size(); ++i) {
                const double gap = axis->coordToPixel(ticks[i]) - axis->coordToPixel(ticks[i - 1]);
                const double room = (tickMetrics.horizontalAdvance(labels[i]) +
                                     tickMetrics.horizontalAdvance(labels[i - 1])) /
                                    2.0;
                EXPECT_GT(gap, room + 4)
                    << labels[i - 1].toStdString() << " " << labels[i].toStdString();
            }
        }
    }
}

// Export Plot adds the format's suffix as Save does; the model choices take part in undo;
// Save Project As has its key.
TEST_F(FitWindowTest, ExportSuffixModelUndoAndSaveAsKey) {
    openMgo();
    const QString bare = directory.filePath(QStringLiteral("plot"));
    answerPlotExport(bare);
    menuAction(*window, QStringLiteral("File"), QStringLiteral("P–V"))->trigger();
    EXPECT_TRUE(QFile::exists(bare + QStringLiteral(".pdf")));
    EXPECT_FALSE(QFile::exists(bare));

    reactivate();
    auto* order = child<QComboBox>(*window, "eosOrder");
    order->setFocus();
    QTest::keyClick(order, Qt::Key_Up);
    settle();
    ASSERT_EQ(order->currentText(), QStringLiteral("2"));
    auto* value = child<QLineEdit>(*window, "value_V0");
    QTest::mouseClick(value, Qt::LeftButton);
    QTest::keyClicks(value, QStringLiteral("74.7"));
    settle();
    ASSERT_TRUE(window->isWindowModified());
    // One undo takes back the whole typed value, the next the order.
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(value->text(), QString());
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(order->currentText(), QStringLiteral("3"));
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_EQ(window->lastFit().model.eosOrder, 3);
    QTest::keySequence(
        window.get(),
        menuAction(*window, QStringLiteral("Edit"), QStringLiteral("Redo"))->shortcut());
    settle();
    EXPECT_EQ(order->currentText(), QStringLiteral("2"));

    const QString project = directory.filePath(QStringLiteral("as"));
    answerFileDialog(project);
    reactivate();
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    settle();
    EXPECT_TRUE(QFile::exists(project + QStringLiteral(".isofit")));
    EXPECT_EQ(window->currentPath(), project + QStringLiteral(".isofit"));
}

} // namespace
} // namespace isoberg::fitgui

int main(int argc, char** argv) {
    // The window's settings go to a scratch folder, never to the user's.
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
    // The layout tests name a screen of their size for the offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    QLocale::setDefault(QLocale::c());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

namespace isoberg::fitgui {
namespace {

// Data at many temperatures fit only with a thermal model: without one the window says where to
// choose it; with MGD the window's fit is the library's, and what it cannot resolve it names
// with the window's own remedy.
TEST_F(FitWindowTest, AThermalModelChosenByKeysFitsThePvtDataAsTheLibraryDoes) {
    ASSERT_TRUE(window->openPath(mgoPvtPath));
    settle();
    EXPECT_EQ(window->tableModel().rowCount(), 60);
    // The Pt column has a name of the source's: the window says it was not read, and how to
    // read it.
    EXPECT_TRUE(window->statusBar()->currentMessage().contains(QStringLiteral("not read: a_Pt")))
        << window->statusBar()->currentMessage().toStdString();
    EXPECT_FALSE(window->lastFit().converged());
    EXPECT_TRUE(fitMessage().contains(QStringLiteral("thermal model in the Model panel")))
        << fitMessage().toStdString();

    chooseByKeys(child<QComboBox>(*window, "thermalModel"), QStringLiteral("mgd"));
    settle();
    ASSERT_TRUE(window->fitsOverTemperature());
    EXPECT_TRUE(child<QLineEdit>(*window, "natoms")->isVisible());
    EXPECT_TRUE(child<QCheckBox>(*window, "refine_theta0")->isVisible());
    EXPECT_FALSE(child<QCheckBox>(*window, "refine_a0")->isVisible());
    // The file's header gives the atoms; emptied, they are asked for by the window's names.
    auto* natoms = child<QLineEdit>(*window, "natoms");
    EXPECT_EQ(natoms->text(), QStringLiteral("2"));
    QTest::mouseClick(natoms, Qt::LeftButton);
    natoms->selectAll();
    QTest::keyClick(natoms, Qt::Key_Delete);
    settle();
    EXPECT_TRUE(fitMessage().contains(QStringLiteral("Atoms per formula unit")))
        << fitMessage().toStdString();
    EXPECT_TRUE(fitMessage().contains(QStringLiteral("Model panel"))) << fitMessage().toStdString();

    typeIntoBox("natoms", QStringLiteral("2"));
    typeIntoBox("formulaUnits", QStringLiteral("4"));
    PvtFitOptions refined = mgoPvtOptions();
    refined.parameters[indexOf(Parameter::theta0)] = ParameterChoice{};
    // These data do not resolve theta0 (the library says so): the window says which box to
    // untick.
    const PvtFitResult free = fitPvtEquationOfState(mgoPvtData(), refined);
    ASSERT_FALSE(free.converged());
    ASSERT_EQ(free.unresolvedParameter, Parameter::theta0) << free.message;
    EXPECT_FALSE(window->lastPvtFit().converged());
    EXPECT_EQ(window->lastPvtFit().message, free.message);
    EXPECT_TRUE(fitMessage().contains(QStringLiteral("untick Refine for θ0")))
        << fitMessage().toStdString();

    holdTheta0();
    const PvtFitResult library = fitPvtEquationOfState(mgoPvtData(), mgoPvtOptions());
    expectSamePvtFit(window->lastPvtFit(), library);
    EXPECT_EQ(window->lastPvtFit().model.thermal.theta0, 773.0);

    // The results show the thermal parameters as the library's numbers give them, and each
    // point with its temperature.
    auto* parameters = child<QTableWidget>(*window, "parameterTable");
    QStringList rows;
    for (int r = 0; r < parameters->rowCount(); ++r) {
        rows << parameters->verticalHeaderItem(r)->text();
    }
    const int k0 = static_cast<int>(rows.indexOf(QStringLiteral("K0")));
    const int theta0 = static_cast<int>(rows.indexOf(QStringLiteral("θ0")));
    const int gamma0 = static_cast<int>(rows.indexOf(QStringLiteral("γ0")));
    ASSERT_GE(k0, 0);
    ASSERT_GE(theta0, 0);
    ASSERT_GE(gamma0, 0);
    EXPECT_EQ(
        parameters->item(k0, 0)->text().toStdString(),
        esdNotation(library.model.isotherm.parameters.K0, library.esd[indexOf(Parameter::K0)]));
    EXPECT_EQ(parameters->item(gamma0, 0)->text().toStdString(),
              esdNotation(library.model.thermal.gamma0, library.esd[indexOf(Parameter::gamma0)]));
    EXPECT_EQ(parameters->item(theta0, 1)->text(), QStringLiteral("held"));
    auto* points = child<QTableWidget>(*window, "pointTable");
    ASSERT_EQ(points->rowCount(), 60);
    EXPECT_TRUE(points->isVisible());
    for (int r = 0; r < points->rowCount(); ++r) {
        EXPECT_EQ(points->item(r, 0)->text().toStdString(),
                  shortestText(library.points[static_cast<std::size_t>(r)].T));
    }
    // The P-V-T page takes the place of the isotherm's plots.
    EXPECT_FALSE(child<QCustomPlot>(*window, "strainPlot")->isVisible());
    EXPECT_GT(child<QCustomPlot>(*window, "pvPlot")->axisRectCount(), 1);
}

// The same numbers as the isoberg-fit program gives for the same choices, with the file's
// pressures and with those of the Pt standard, and the same esd's.
TEST_F(FitWindowTest, ThePvtFitIsTheCommandLinesForTheSameChoices) {
    chooseMgdForMgo();
    holdTheta0();
    const std::vector<std::string> mgd{
        mgoPvtPath.toStdString(), "--thermal", "mgd",   "--natoms",   "2",        "--z", "4",
        "--volume-unit",          "A3",        "--fix", "theta0=773", "--format", "json"};
    for (const bool gauge : {false, true}) {
        SCOPED_TRACE(gauge ? "Pt gauge" : "the file's pressures");
        std::vector<std::string> arguments = mgd;
        if (gauge) {
            pastePtGauge(QStringLiteral("pt-fei2007"));
            arguments.insert(arguments.end(), {"--columns", "aStd=a_Pt", "--scale", "pt-fei2007"});
        }
        const PvtFitResult& shown = window->lastPvtFit();
        ASSERT_TRUE(shown.converged()) << shown.message;
        const test::Invocation run = test::runFit(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        const QJsonObject json =
            QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
        const QJsonObject model = json.value(QStringLiteral("model")).toObject();
        const QJsonObject thermal = model.value(QStringLiteral("thermal")).toObject();
        const QJsonObject esds =
            json.value(QStringLiteral("fit")).toObject().value(QStringLiteral("esds")).toObject();
        for (const Parameter parameter : shown.refinedParameters) {
            SCOPED_TRACE(parameterKey(parameter));
            const QString key = QString::fromUtf8(parameterKey(parameter).data());
            const QJsonObject& holder = isThermalParameter(parameter) ? thermal : model;
            ASSERT_TRUE(holder.contains(key));
            EXPECT_EQ(holder.value(key).toDouble(), parameterValue(shown.model, parameter));
            EXPECT_EQ(esds.value(key).toDouble(), shown.esd[indexOf(parameter)]);
        }
        EXPECT_EQ(model.value(QStringLiteral("pressure_scale")).toString(),
                  gauge ? QStringLiteral("pt-fei2007") : QString());
    }
}

// Choosing a thermal model is one undo step; undone, the window fits isothermally again.
TEST_F(FitWindowTest, UndoTakesBackTheChoiceOfAThermalModel) {
    chooseMgdForMgo();
    holdTheta0();
    ASSERT_TRUE(window->lastPvtFit().converged()) << window->lastPvtFit().message;
    reactivate();
    // theta0's value and its tick (Z and the atoms typed as the file's header gave them change
    // nothing): two steps back to the model itself.
    for (int step = 0; step < 2; ++step) {
        QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
        settle();
    }
    EXPECT_TRUE(window->fitsOverTemperature());
    EXPECT_EQ(window->choices().natoms, "2");
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_FALSE(window->fitsOverTemperature());
    EXPECT_FALSE(window->choices().thermal.has_value());
    EXPECT_EQ(child<QComboBox>(*window, "thermalModel")->currentIndex(), 0);
    EXPECT_TRUE(fitMessage().contains(QStringLiteral("thermal model")))
        << fitMessage().toStdString();
    QTest::keySequence(
        window.get(),
        menuAction(*window, QStringLiteral("Edit"), QStringLiteral("Redo"))->shortcut());
    settle();
    EXPECT_EQ(window->choices().thermal, ThermalKind::MieGrueneisenDebye);
}

// The thermal model, its units, Tref and the held theta0 are saved and reopen to the same fit.
TEST_F(FitWindowTest, AProjectWithAThermalModelReopensToTheSameFit) {
    chooseMgdForMgo();
    holdTheta0();
    typeIntoBox("tref", QStringLiteral("300"));
    const PvtFitResult before = window->lastPvtFit();
    ASSERT_TRUE(before.converged()) << before.message;
    const FitChoices chosen = window->choices();

    const QString project = directory.filePath(QStringLiteral("mgo-pvt.isofit"));
    ASSERT_TRUE(window->saveProjectTo(project));
    FitWindow reopened;
    reopened.show();
    ASSERT_TRUE(reopened.openPath(project));
    reopened.refitNow();
    EXPECT_EQ(reopened.choices(), chosen);
    expectSamePvtFit(reopened.lastPvtFit(), before);
    EXPECT_FALSE(reopened.isWindowModified());

    // The model file for isoberg-table carries the thermal model and its units.
    const QString model = directory.filePath(QStringLiteral("mgo-pvt.json"));
    answerFileDialog(model);
    menuAction(*window, QStringLiteral("File"), QStringLiteral("Export Results"))->trigger();
    QFile modelFile(model);
    ASSERT_TRUE(modelFile.open(QIODevice::ReadOnly));
    const Result<ModelFile> file = readModelText(modelFile.readAll().toStdString());
    ASSERT_TRUE(file) << file.problem().message();
    const ThermalEosModel exported = thermalEosModel(*file);
    EXPECT_EQ(exported.thermal.kind, ThermalKind::MieGrueneisenDebye);
    EXPECT_EQ(exported.thermal.theta0, 773.0);
    EXPECT_EQ(exported.units.Z, 4.0);
    EXPECT_EQ(exported.isotherm.parameters.K0, before.model.isotherm.parameters.K0);
}

} // namespace
} // namespace isoberg::fitgui

namespace isoberg::fitgui {
namespace {

// Pressures from the Pt standard: the window's fit is the command line's for the same scale, and
// another scale chosen refits at once with another K0.
TEST_F(FitWindowTest, AGaugeColumnGivesThePressuresAndAnotherScaleRefits) {
    chooseMgdForMgo();
    holdTheta0();
    const double fromFile = window->lastPvtFit().model.isotherm.parameters.K0;
    pastePtGauge(QStringLiteral("pt-fei2007"));
    EXPECT_EQ(window->choices().gauge, GaugeKind::LatticeParameter);
    EXPECT_EQ(window->choices().scale, "pt-fei2007");
    const PvtFitResult onPt =
        fitPvtEquationOfState(mgoPvtDataOnScale("pt-fei2007"), mgoPvtOptions());
    expectSamePvtFit(window->lastPvtFit(), onPt);
    EXPECT_NE(onPt.model.isotherm.parameters.K0, fromFile);
    EXPECT_EQ(window->lastData().pressureScale, "pt-fei2007");
    EXPECT_EQ(window->lastData().gaugePressures, 59U);
    const QString source = child<QLabel>(*window, "pressureSource")->text();
    EXPECT_TRUE(source.contains(QStringLiteral("59 of 60 points")) &&
                source.contains(QStringLiteral("pt-fei2007")))
        << source.toStdString();
    // The file gives no sigma of a_Pt: the results say what that does to chi^2.
    const QString warnings = child<QLabel>(*window, "fitWarnings")->text();
    EXPECT_TRUE(warnings.contains(QStringLiteral("no sigma column"))) << warnings.toStdString();
    // The gauge's cell says what pressure it made.
    const QString made =
        window->tableModel().data(cell(5, Column::Gauge), Qt::ToolTipRole).toString();
    EXPECT_TRUE(made.contains(QStringLiteral("pt-fei2007"))) << made.toStdString();

    // Gold's scale, chosen by its name.
    auto* scales = child<QComboBox>(*window, "pressureScale");
    chooseByKeys(scales, QStringLiteral("au-fei2007"));
    settle();
    ASSERT_EQ(window->choices().scale, "au-fei2007");
    const PvtFitResult onAu =
        fitPvtEquationOfState(mgoPvtDataOnScale("au-fei2007"), mgoPvtOptions());
    // Reading Pt with the gold scale is no physics, but it is another scale: K0 moves with it.
    ASSERT_TRUE(onAu.converged()) << onAu.message;
    expectSamePvtFit(window->lastPvtFit(), onAu);
    EXPECT_NE(window->lastPvtFit().model.isotherm.parameters.K0, onPt.model.isotherm.parameters.K0);
    reactivate();
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(window->choices().scale, "pt-fei2007");
    expectSamePvtFit(window->lastPvtFit(), onPt);
}

// A file of ruby R1 lines opens with its optical gauge chosen; each scale of the list gives the
// pressures the fit library reads from the file with it, and the isothermal fit refits with
// another scale.
TEST_F(FitWindowTest, ARubyLineColumnGivesThePressuresOfTheChosenScale) {
    const std::string text = "V,sigV,lambda,sigLambda\n"
                             "74.10,0.01,694.90,0.02\n"
                             "73.20,0.01,695.95,0.02\n"
                             "72.40,0.01,697.00,0.02\n"
                             "71.60,0.01,698.10,0.02\n"
                             "70.90,0.01,699.15,0.02\n"
                             "70.20,0.01,700.30,0.02\n";
    const QString path = directory.filePath(QStringLiteral("ruby.csv"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.c_str());
    }
    ASSERT_TRUE(window->openPath(path));
    settle();
    ASSERT_EQ(window->choices().gauge, GaugeKind::Wavelength);
    // No ruby scale is taken for granted: the window asks for one.
    EXPECT_EQ(window->choices().scale, "");
    EXPECT_FALSE(window->lastFit().converged());
    EXPECT_TRUE(fitMessage().contains(QStringLiteral("choose the scale")))
        << fitMessage().toStdString();
    auto* scales = child<QComboBox>(*window, "pressureScale");
    std::set<double> K0s;
    for (int i = 0; i < scales->count(); ++i) {
        scales->setFocus();
        QTest::keyClick(scales, i == 0 ? Qt::Key_Home : Qt::Key_Down);
        settle();
        const std::string scale = window->choices().scale;
        SCOPED_TRACE(scale);
        if (i == 0) {
            // The first fit's results say where its pressures came from.
            auto* source = child<QLabel>(*window, "pressureSource");
            EXPECT_TRUE(source->isVisible());
            EXPECT_TRUE(source->text().contains(QStringLiteral("6 of 6 points from the gauge")))
                << source->text().toStdString();
        }
        PvReadOptions options;
        options.gauge = findPressureGauge(scale).value();
        ASSERT_NE(options.gauge->opticalScale, nullptr);
        PvReadError error;
        const std::optional<PvData> data = readPvData(text, options, error);
        ASSERT_TRUE(data) << error.message;
        ASSERT_EQ(window->lastData().points.size(), data->points.size());
        for (std::size_t p = 0; p < data->points.size(); ++p) {
            EXPECT_EQ(window->lastData().points[p].P, data->points[p].P) << p;
            EXPECT_EQ(window->lastData().points[p].sigP, data->points[p].sigP) << p;
        }
        const FitResult library = fitEquationOfState(*data, FitOptions{});
        ASSERT_TRUE(library.converged()) << library.message;
        ASSERT_TRUE(window->lastFit().converged()) << window->lastFit().message;
        EXPECT_EQ(window->lastFit().model.parameters.K0, library.model.parameters.K0);
        EXPECT_EQ(window->lastFit().model.parameters.V0, library.model.parameters.V0);
        K0s.insert(library.model.parameters.K0);
    }
    EXPECT_GE(scales->count(), 3);
    EXPECT_EQ(K0s.size(), static_cast<std::size_t>(scales->count()));
}

// A file of diamond Raman edges opens with the nu gauge chosen; the scales offered are those that
// read a wavenumber, and the pressures are those the fit library reads from the file.
TEST_F(FitWindowTest, ARamanEdgeColumnGivesThePressuresOfTheDiamondScale) {
    const std::string text = "V,sigV,nu,sigNu\n"
                             "10.90,0.002,1350.0,0.5\n"
                             "10.60,0.002,1372.0,0.5\n"
                             "10.30,0.002,1398.0,0.5\n"
                             "10.00,0.002,1428.0,0.5\n"
                             "9.70,0.002,1461.0,0.5\n"
                             "9.40,0.002,1498.0,0.5\n";
    const QString path = directory.filePath(QStringLiteral("raman.csv"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.c_str());
    }
    ASSERT_TRUE(window->openPath(path));
    settle();
    ASSERT_EQ(window->choices().gauge, GaugeKind::Wavenumber);
    auto* scales = child<QComboBox>(*window, "pressureScale");
    ASSERT_EQ(scales->count(), 1);
    EXPECT_EQ(scales->itemData(0).toString(), QStringLiteral("akahama2006"));
    // The one scale of the edge is offered, not applied.
    EXPECT_EQ(window->choices().scale, "");
    EXPECT_TRUE(fitMessage().contains(QStringLiteral("akahama2006"))) << fitMessage().toStdString();
    scales->setFocus();
    QTest::keyClick(scales, Qt::Key_Home);
    settle();
    EXPECT_EQ(window->choices().scale, "akahama2006");
    PvReadOptions options;
    options.gauge = findPressureGauge("akahama2006").value();
    PvReadError error;
    const std::optional<PvData> data = readPvData(text, options, error);
    ASSERT_TRUE(data) << error.message;
    ASSERT_EQ(window->lastData().points.size(), data->points.size());
    for (std::size_t p = 0; p < data->points.size(); ++p) {
        EXPECT_EQ(window->lastData().points[p].P, data->points[p].P) << p;
        EXPECT_EQ(window->lastData().points[p].sigP, data->points[p].sigP) << p;
    }
}

// A point beyond the temperatures of the scale is marked on its T, with the reason, and the
// results warn of it; the points within are not marked.
TEST_F(FitWindowTest, ATemperatureOutsideTheScalesIsMarked) {
    chooseMgdForMgo();
    holdTheta0();
    pastePtGauge(QStringLiteral("pt-fei2007"), true);
    const PressureScale& pt = *findPressureGauge("pt-fei2007")->volumeScale;
    const int hot = 5;
    typeIntoCell(cell(hot, Column::T),
                 QString::fromStdString(shortestText(pt.highestTemperature + 200.0)));
    settle();
    const QString mark = window->tableModel().temperatureMark(hot);
    EXPECT_TRUE(mark.contains(QStringLiteral("outside"))) << mark.toStdString();
    EXPECT_EQ(window->tableModel().data(cell(hot, Column::T), Qt::ToolTipRole).toString(), mark);
    EXPECT_TRUE(window->tableModel().data(cell(hot, Column::T), Qt::BackgroundRole).isValid());
    for (int row = 0; row < window->tableModel().rowCount(); ++row) {
        if (row != hot) {
            EXPECT_TRUE(window->tableModel().temperatureMark(row).isEmpty()) << row;
        }
    }
    const QString warnings = child<QLabel>(*window, "fitWarnings")->text();
    EXPECT_TRUE(warnings.contains(QStringLiteral("extrapolation"))) << warnings.toStdString();
    EXPECT_TRUE(warnings.contains(QStringLiteral("row %1").arg(hot + 1))) << warnings.toStdString();
}

// The gauge and its scale are saved with the project; a data file with a gauge column of its own
// opens with the gauge's kind chosen.
TEST_F(FitWindowTest, TheGaugeAndScaleAreKeptAndAFilesGaugeColumnIsRead) {
    chooseMgdForMgo();
    holdTheta0();
    pastePtGauge(QStringLiteral("pt-fei2007"));
    const PvtFitResult before = window->lastPvtFit();
    const QString project = directory.filePath(QStringLiteral("mgo-pt.isofit"));
    ASSERT_TRUE(window->saveProjectTo(project));
    {
        FitWindow reopened;
        reopened.show();
        ASSERT_TRUE(reopened.openPath(project));
        reopened.refitNow();
        EXPECT_EQ(reopened.choices(), window->choices());
        expectSamePvtFit(reopened.lastPvtFit(), before);
    }
    // The exported model file names the scale that made its pressures.
    const QString model = directory.filePath(QStringLiteral("mgo-pt.json"));
    answerFileDialog(model);
    menuAction(*window, QStringLiteral("File"), QStringLiteral("Export Results"))->trigger();
    QFile modelFile(model);
    ASSERT_TRUE(modelFile.open(QIODevice::ReadOnly));
    const Result<ModelFile> exported = readModelText(modelFile.readAll().toStdString());
    ASSERT_TRUE(exported) << exported.problem().message();
    EXPECT_EQ(exported->pressureScale, "pt-fei2007");
    EXPECT_EQ(thermalEosModel(*exported).isotherm.parameters.K0,
              before.model.isotherm.parameters.K0);

    QFile original(mgoPvtPath);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    QByteArray text = original.readAll();
    text.replace("T,sigT,a_Pt", "T,sigT,aStd");
    const QString renamed = directory.filePath(QStringLiteral("mgo-astd.csv"));
    QFile copy(renamed);
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(text);
    copy.close();
    FitWindow opened;
    opened.show();
    ASSERT_TRUE(opened.openPath(renamed));
    EXPECT_EQ(opened.choices().gauge, GaugeKind::LatticeParameter);
    EXPECT_EQ(opened.tableModel().rows()[5].cells[static_cast<std::size_t>(Column::Gauge)],
              window->tableModel().rows()[5].cells[static_cast<std::size_t>(Column::Gauge)]);
}

// A gauge chosen for the Pt column takes no scale for granted: the window asks for one, offers
// the Pt scales first, and fits nothing from the gauge until one is picked.
TEST_F(FitWindowTest, AGaugeReadFromAPtColumnAsksForItsScaleAndOffersPtFirst) {
    chooseMgdForMgo();
    holdTheta0();
    ASSERT_TRUE(window->lastPvtFit().converged());
    readPtAsLatticeParameters();
    EXPECT_EQ(window->choices().gauge, GaugeKind::LatticeParameter);
    EXPECT_EQ(window->choices().scale, "");
    EXPECT_TRUE(window->lastData().pressureScale.empty());
    EXPECT_FALSE(window->lastPvtFit().converged());
    const QString asked = fitMessage();
    EXPECT_TRUE(asked.contains(QStringLiteral("choose the scale"))) << asked.toStdString();
    for (const char* pt : {"pt-fei2007", "pt-holmes1989", "pt-matsui2009"}) {
        EXPECT_TRUE(asked.contains(QLatin1String(pt))) << pt << " " << asked.toStdString();
    }
    EXPECT_FALSE(asked.contains(QStringLiteral("au-fei2007"))) << asked.toStdString();
    auto* scales = child<QComboBox>(*window, "pressureScale");
    EXPECT_EQ(scales->currentIndex(), -1);
    EXPECT_EQ(scales->count(), 16);
    EXPECT_EQ(scales->itemData(0).toString(), QStringLiteral("pt-fei2007"));
    EXPECT_EQ(scales->itemData(1).toString(), QStringLiteral("pt-holmes1989"));
    EXPECT_EQ(scales->itemData(2).toString(), QStringLiteral("pt-matsui2009"));

    chooseByKeys(scales, QStringLiteral("pt-holmes1989"));
    settle();
    EXPECT_EQ(window->choices().scale, "pt-holmes1989");
    expectSamePvtFit(window->lastPvtFit(),
                     fitPvtEquationOfState(mgoPvtDataOnScale("pt-holmes1989"), mgoPvtOptions()));
}

// ΔP is calculated minus observed in every kind of fit, as isoberg-fit's points table and the
// sign of the weighted residual have it.
TEST_F(FitWindowTest, DeltaPIsCalculatedMinusObservedInEveryKindOfFit) {
    const auto shownDeltaP = [this](int row) {
        return window->tableModel()
            .index(row, DataTableModel::firstResidualColumn + 1)
            .data()
            .toString()
            .toStdString();
    };
    openMgo();
    const FitResult isotherm = libraryFit(FitOptions{});
    ASSERT_TRUE(isotherm.converged());
    EXPECT_EQ(shownDeltaP(0), roundedText(isotherm.points[0].dP, 4));
    EXPECT_LT(isotherm.points[0].dP, 0.0);

    chooseMgdForMgo();
    holdTheta0();
    const PvtFitResult library = fitPvtEquationOfState(mgoPvtData(), mgoPvtOptions());
    ASSERT_TRUE(library.converged());
    const PvtPointResult& first = library.points[0];
    EXPECT_EQ(first.dP, first.Pcalc - first.P);
    EXPECT_EQ(shownDeltaP(0), roundedText(first.dP, 4));
    EXPECT_EQ(shownDeltaP(0), "-0.3953");
    // isoberg-fit's points of the same fit.
    const test::Invocation run =
        test::runFit({mgoPvtPath.toStdString(), "--thermal", "mgd", "--natoms", "2", "--z", "4",
                      "--volume-unit", "A3", "--fix", "theta0=773", "--format", "csv-points"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    std::string line;
    std::vector<std::string> header;
    std::vector<std::string> row1;
    while (std::getline(lines, line)) {
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const RawTable table = splitTable(line);
        (header.empty() ? header : row1) = table.header;
        if (!row1.empty()) {
            break;
        }
    }
    const auto dP = std::ranges::find(header, std::string("dP")) - header.begin();
    ASSERT_LT(static_cast<std::size_t>(dP), row1.size());
    EXPECT_EQ(parseNumber(row1[static_cast<std::size_t>(dP)]).value(), first.dP);
}

// With a gauge the pressures the fit takes are columns of their own, and the file's P, which
// the fit does not use, is marked with the reason.
TEST_F(FitWindowTest, TheGaugesPressuresAreShownAndTheFilesPIsMarkedUnused) {
    chooseMgdForMgo();
    holdTheta0();
    QTableView& table = window->tableView();
    // Right after the gauge's own columns.
    const int gaugeP = DataTableModel::firstDataColumn + static_cast<int>(dataColumnCount);
    EXPECT_TRUE(table.isColumnHidden(gaugeP));
    EXPECT_TRUE(table.isColumnHidden(gaugeP + 1));
    pastePtGauge(QStringLiteral("pt-fei2007"));
    EXPECT_FALSE(table.isColumnHidden(gaugeP));
    EXPECT_FALSE(table.isColumnHidden(gaugeP + 1));
    const PvData onPt = mgoPvtDataOnScale("pt-fei2007");
    DataTableModel& model = window->tableModel();
    for (const int row : {0, 5}) {
        const PvPoint& point = onPt.points[static_cast<std::size_t>(row)];
        EXPECT_EQ(model.index(row, gaugeP).data().toString().toStdString(),
                  roundedText(point.P, 5));
        EXPECT_EQ(model.index(row, gaugeP + 1).data().toString().toStdString(),
                  roundedText(point.sigP, 3));
        const QString why = model.data(cell(row, Column::P), Qt::ToolTipRole).toString();
        EXPECT_TRUE(why.contains(QStringLiteral("not used")) && why.contains("pt-fei2007"))
            << why.toStdString();
        EXPECT_EQ(model.data(cell(row, Column::P), Qt::ForegroundRole).value<QBrush>().color(),
                  QApplication::palette().color(QPalette::Disabled, QPalette::Text));
    }
    // The ambient row has no Pt reading: its own P is the one fitted, unmarked.
    const int ambient = 49;
    ASSERT_TRUE(model.rows()[ambient].cells[static_cast<std::size_t>(Column::Gauge)] == "0");
    EXPECT_TRUE(model.index(ambient, gaugeP).data().toString().isEmpty());
    EXPECT_FALSE(model.data(cell(ambient, Column::P), Qt::ToolTipRole)
                     .toString()
                     .contains(QStringLiteral("not used")));
    const QString title = model.headerData(gaugeP, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_TRUE(title.contains(QStringLiteral("gauge"))) << title.toStdString();
}

// A file opened starts from its own columns: data at one temperature have no thermal model (and
// no advice about its parameters), data at several are offered one.
TEST_F(FitWindowTest, AFileOpenedStartsFromItsOwnColumnsNotTheLastFilesThermalModel) {
    chooseMgdForMgo();
    holdTheta0();
    ASSERT_TRUE(window->fitsOverTemperature());
    openMgo();
    EXPECT_FALSE(window->choices().thermal.has_value());
    EXPECT_FALSE(window->fitsOverTemperature());
    ASSERT_TRUE(window->lastFit().converged()) << window->lastFit().message;
    auto* thermal = child<QComboBox>(*window, "thermalModel");
    EXPECT_FALSE(thermal->isEnabled());
    EXPECT_TRUE(thermal->toolTip().contains(QStringLiteral("one temperature")))
        << thermal->toolTip().toStdString();
    EXPECT_FALSE(child<QCheckBox>(*window, "refine_gamma0")->isVisible());

    ASSERT_TRUE(window->openPath(mgoPvtPath));
    settle();
    EXPECT_FALSE(window->choices().thermal.has_value());
    EXPECT_TRUE(thermal->isEnabled());
    EXPECT_TRUE(fitMessage().contains(QStringLiteral("thermal model in the Model panel")))
        << fitMessage().toStdString();
}

// The file's header fills Z, the atoms per formula unit and the volume unit, marked as the
// file's, and the fit needs nothing typed.
TEST_F(FitWindowTest, TheFilesHeaderFillsZAtomsAndTheVolumeUnit) {
    ASSERT_TRUE(window->openPath(mgoPvtPath));
    settle();
    chooseByKeys(child<QComboBox>(*window, "thermalModel"), QStringLiteral("mgd"));
    settle();
    EXPECT_EQ(child<QLineEdit>(*window, "natoms")->text(), QStringLiteral("2"));
    EXPECT_EQ(child<QLineEdit>(*window, "formulaUnits")->text(), QStringLiteral("4"));
    EXPECT_EQ(window->choices().volumeUnit, VolumeUnit::CubicAngstrom);
    for (const char* name : {"natoms", "formulaUnits", "volumeUnit"}) {
        const QString tip = child<QWidget>(*window, name)->toolTip();
        EXPECT_TRUE(tip.contains(QStringLiteral("from the data file"))) << name;
    }
    holdTheta0();
    expectSamePvtFit(window->lastPvtFit(), fitPvtEquationOfState(mgoPvtData(), mgoPvtOptions()));

    // Typed over, a box is the user's again.
    typeIntoBox("natoms", QStringLiteral("3"));
    EXPECT_FALSE(child<QLineEdit>(*window, "natoms")
                     ->toolTip()
                     .contains(QStringLiteral("from the data file")));

    const QString path = directory.filePath(QStringLiteral("bohr.csv"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# Z: 2\n# n_atoms_per_formula_unit: 3\nP,V (bohr^3),T\n"
                   "0,500,300\n1,495,300\n2,490,300\n3,486,300\n4,482,300\n0,505,900\n");
    }
    ASSERT_TRUE(window->openPath(path));
    settle();
    chooseByKeys(child<QComboBox>(*window, "thermalModel"), QStringLiteral("mgd"));
    settle();
    EXPECT_EQ(child<QLineEdit>(*window, "natoms")->text(), QStringLiteral("3"));
    EXPECT_EQ(child<QLineEdit>(*window, "formulaUnits")->text(), QStringLiteral("2"));
    EXPECT_EQ(window->choices().volumeUnit, VolumeUnit::CubicBohr);
}

// The window on a laptop's screen, with a thermal model and a gauge: the first size fits the
// screen, no dock covers another or the table and plots, the P-V-T page keeps room for its
// panels, every parameter shows without scrolling, the splitter moves with the mouse and the
// table hides. Run by fitgui.layout.<width>x<height> on an offscreen screen of that size.
TEST_F(FitWindowTest, OnALaptopScreenEveryPartFitsAndNoneCoversAnother) {
    const QString expected = qEnvironmentVariable("ISOBERG_SCREEN");
    ASSERT_FALSE(expected.isEmpty()) << "run by fitgui.layout.* with ISOBERG_SCREEN set";
    const QRect available = window->screen()->availableGeometry();
    ASSERT_EQ(QStringLiteral("%1x%2").arg(available.width()).arg(available.height()), expected);
    EXPECT_TRUE(available.contains(window->frameGeometry())) << window->height();

    chooseMgdForMgo();
    holdTheta0();
    pastePtGauge(QStringLiteral("pt-fei2007"));
    ASSERT_TRUE(window->lastPvtFit().converged()) << window->lastPvtFit().message;
    settle();
    EXPECT_TRUE(available.contains(window->frameGeometry()))
        << window->width() << "x" << window->height();

    auto* modelDock = child<QDockWidget>(*window, "modelDock");
    auto* resultsDock = child<QDockWidget>(*window, "resultsDock");
    ASSERT_TRUE(modelDock->isVisible() && resultsDock->isVisible());
    const QRect central = window->centralWidget()->geometry();
    EXPECT_FALSE(modelDock->geometry().intersects(resultsDock->geometry()));
    EXPECT_FALSE(modelDock->geometry().intersects(central));
    EXPECT_FALSE(resultsDock->geometry().intersects(central));
    for (QDockWidget* dock : {modelDock, resultsDock}) {
        EXPECT_TRUE(window->rect().contains(dock->geometry())) << dock->objectName().toStdString();
        EXPECT_TRUE(dock->features().testFlags(QDockWidget::DockWidgetMovable |
                                               QDockWidget::DockWidgetFloatable |
                                               QDockWidget::DockWidgetClosable));
    }
    // Every box of the Model panel keeps its right edge in view.
    auto* modelScroll = child<QWidget>(*window, "modelScroll");
    for (const char* box : {"value_gamma0", "pressureScale", "natoms"}) {
        auto* shown = child<QWidget>(*window, box);
        const QPoint right = shown->mapTo(modelScroll, QPoint(shown->width() - 1, 0));
        EXPECT_LT(right.x(), modelScroll->width()) << box;
    }

    auto* pv = child<QCustomPlot>(*window, "pvPlot");
    EXPECT_GE(pv->width(), 400);
    EXPECT_GE(pv->height(), 300);
    pv->replot();
    // The P-V panel: the one over volume that is not its residuals'.
    QCPAxisRect* pvRect = nullptr;
    for (QCPAxisRect* rect : pv->axisRects()) {
        if (rect->axis(QCPAxis::atBottom)->label().startsWith(QLatin1Char('V')) &&
            (pvRect == nullptr || rect->height() > pvRect->height())) {
            pvRect = rect;
        }
    }
    ASSERT_NE(pvRect, nullptr);
    EXPECT_GE(pvRect->width(), 150);
    EXPECT_GE(pvRect->height(), 150);

    // Every refined parameter is a row in view of a table that does not scroll.
    auto* parameters = child<QTableWidget>(*window, "parameterTable");
    ASSERT_GE(parameters->rowCount(),
              static_cast<int>(window->lastPvtFit().refinedParameters.size()));
    EXPECT_EQ(parameters->verticalScrollBar()->maximum(), 0);
    for (int r = 0; r < parameters->rowCount(); ++r) {
        EXPECT_TRUE(parameters->viewport()->rect().contains(
            parameters->visualRect(parameters->model()->index(r, 0))))
            << r;
    }

    // The splitter between the table and the plots follows the mouse.
    auto* splitter = child<QSplitter>(*window, "mainSplitter");
    const int tableWidth = splitter->sizes().front();
    QSplitterHandle* handle = splitter->handle(1);
    const QPoint middle = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, middle);
    QTest::mouseMove(handle, middle - QPoint(80, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, middle - QPoint(80, 0));
    settle();
    EXPECT_LT(splitter->sizes().front(), tableWidth - 40);

    // View ▸ Data Table hides the table, and the plots take its room.
    const int plotsWidth = pv->width();
    reactivate();
    QAction* showTable = menuAction(*window, QStringLiteral("View"), QStringLiteral("Data Table"));
    ASSERT_NE(showTable, nullptr);
    QTest::keySequence(window.get(), showTable->shortcut());
    settle();
    EXPECT_FALSE(window->tableView().isVisible());
    EXPECT_GT(pv->width(), plotsWidth);
    QTest::keySequence(window.get(), showTable->shortcut());
    settle();
    EXPECT_TRUE(window->tableView().isVisible());
}

// Before the first fit each plot says why it is empty, not axes from 0 to 5.
TEST_F(FitWindowTest, AnEmptyPlotSaysWhyInsteadOfShowingEmptyAxes) {
    for (const char* name : {"pvPlot", "strainPlot", "ellipsePlot"}) {
        auto* plot = child<QCustomPlot>(*window, name);
        EXPECT_EQ(plot->axisRectCount(), 0) << name;
        auto* why = plot->findChild<QCPTextElement*>(QStringLiteral("emptyPlotReason"));
        ASSERT_NE(why, nullptr) << name;
        EXPECT_FALSE(why->text().isEmpty()) << name;
    }
    EXPECT_TRUE(child<QCustomPlot>(*window, "pvPlot")
                    ->findChild<QCPTextElement*>(QStringLiteral("emptyPlotReason"))
                    ->text()
                    .contains(QStringLiteral("open a data file")));
    openMgo();
    for (const char* name : {"pvPlot", "strainPlot", "ellipsePlot"}) {
        EXPECT_GT(child<QCustomPlot>(*window, name)->axisRectCount(), 0) << name;
    }
}

// The ellipses say which confidence each is; the axes carry typeset units; the parameters go on
// the P-V plot on request; a plot is written at the size and resolution given.
TEST_F(FitWindowTest, PlotsCarryTheirUnitsAndLevelsAndExportAtTheSizeGiven) {
    openMgo();
    auto* ellipses = child<QCustomPlot>(*window, "ellipsePlot");
    auto* legend = ellipses->findChild<QCPLegend*>(QStringLiteral("ellipseLegend"));
    ASSERT_NE(legend, nullptr);
    QStringList levels;
    for (int i = 0; i < legend->itemCount(); ++i) {
        if (auto* item = qobject_cast<QCPPlottableLegendItem*>(legend->item(i))) {
            levels << item->plottable()->name();
        }
    }
    EXPECT_EQ(levels, (QStringList{QStringLiteral("68.3% (Δχ² = 2.30)"),
                                   QStringLiteral("95.4% (Δχ² = 6.18)"),
                                   QStringLiteral("99.73% (Δχ² = 11.83)")}));
    auto* pv = child<QCustomPlot>(*window, "pvPlot");
    EXPECT_EQ(pv->axisRect(0)->axis(QCPAxis::atLeft)->label(), QStringLiteral("P (GPa)"));
    EXPECT_EQ(pv->axisRect(0)->axis(QCPAxis::atBottom)->label(), QStringLiteral("V (Å³)"));

    QAction* parameters =
        menuAction(*window, QStringLiteral("View"), QStringLiteral("Parameters on the P–V Plot"));
    ASSERT_NE(parameters, nullptr);
    parameters->trigger();
    settle();
    auto* note = pv->findChild<QCPItemText*>(QStringLiteral("parameterNote"));
    ASSERT_NE(note, nullptr);
    const FitResult& fit = window->lastFit();
    EXPECT_TRUE(
        note->text().contains(QStringLiteral("K0 = %1 GPa")
                                  .arg(QString::fromStdString(esdNotation(
                                      fit.model.parameters.K0, fit.esd[indexOf(Parameter::K0)])))))
        << note->text().toStdString();

    const QString path = directory.filePath(QStringLiteral("paper.png"));
    answerPlotExport(path, QStringLiteral("160"), QStringLiteral("120"), QStringLiteral("300"));
    menuAction(*window, QStringLiteral("File"), QStringLiteral("P–V"))->trigger();
    const QImage image(path);
    EXPECT_EQ(image.size(), QSize(1890, 1417));
    EXPECT_EQ(image.dotsPerMeterX(), qRound(300 / 0.0254));
}

// The page over temperature: an error bar on every point, a few isotherms each named by its
// temperature, a narrow colour bar; the isotherm's F-f and ellipses are not offered for export.
TEST_F(FitWindowTest, ThePageOverTemperatureIsOneAPaperCanShow) {
    chooseMgdForMgo();
    holdTheta0();
    ASSERT_TRUE(window->lastPvtFit().converged());
    auto* plot = child<QCustomPlot>(*window, "pvPlot");
    plot->replot();
    QCPAxisRect* pvRect = nullptr;
    for (QCPAxisRect* rect : plot->axisRects()) {
        if (rect->axis(QCPAxis::atBottom)->label() == QStringLiteral("V (Å³)")) {
            pvRect = rect;
        }
    }
    ASSERT_NE(pvRect, nullptr);
    std::set<QCPAbstractPlottable*> barred;
    for (int i = 0; i < plot->plottableCount(); ++i) {
        if (auto* bars = qobject_cast<QCPErrorBars*>(plot->plottable(i))) {
            barred.insert(bars->dataPlottable());
        }
    }
    int points = 0;
    for (QCPGraph* graph : pvRect->graphs()) {
        if (graph->lineStyle() == QCPGraph::lsNone) {
            ++points;
            EXPECT_TRUE(barred.contains(graph)) << points;
        }
    }
    EXPECT_EQ(points, 60);
    auto* legend = plot->findChild<QCPLegend*>(QStringLiteral("isothermLegend"));
    ASSERT_NE(legend, nullptr);
    EXPECT_GE(legend->itemCount(), 2);
    EXPECT_LE(legend->itemCount(), 6);
    const QRegularExpression kelvin(QStringLiteral("^\\d+ K$"));
    for (int i = 0; i < legend->itemCount(); ++i) {
        auto* item = qobject_cast<QCPPlottableLegendItem*>(legend->item(i));
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(kelvin.match(item->plottable()->name()).hasMatch())
            << item->plottable()->name().toStdString();
    }
    auto* scale = plot->findChild<QCPColorScale*>();
    ASSERT_NE(scale, nullptr);
    // A bar of a few pixels, with its ticks and title a narrow column.
    EXPECT_LE(scale->barWidth(), 10);
    EXPECT_LT(scale->outerRect().width(), 90);
    EXPECT_FALSE(menuAction(*window, QStringLiteral("File"), QStringLiteral("F–f"))->isEnabled());
    EXPECT_FALSE(
        menuAction(*window, QStringLiteral("File"), QStringLiteral("K0–K′0"))->isEnabled());
    EXPECT_TRUE(menuAction(*window, QStringLiteral("File"), QStringLiteral("P–V"))->isEnabled());

    const QString path = directory.filePath(QStringLiteral("pvt.svg"));
    answerPlotExport(path);
    menuAction(*window, QStringLiteral("File"), QStringLiteral("P–V"))->trigger();
    QFile svg(path);
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(svg.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("V (Å³)")));
    EXPECT_TRUE(text.contains(QStringLiteral("T (K)")));
}

// Help ▸ About gives the version, the licence and how to cite; Help ▸ Data Files the format.
TEST_F(FitWindowTest, HelpGivesTheVersionLicenceCitationAndTheFileFormat) {
    const auto shownText = [this](const QString& action) {
        QString text;
        whenDialogShows([&text](QWidget& dialog) {
            auto* box = qobject_cast<QMessageBox*>(&dialog);
            ASSERT_NE(box, nullptr);
            text = box->text();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        menuAction(*window, QStringLiteral("Help"), action)->trigger();
        return text;
    };
    const QString about = shownText(QStringLiteral("About"));
    EXPECT_TRUE(about.contains(QStringLiteral(ISOBERG_FIT_GUI_VERSION))) << about.toStdString();
    EXPECT_TRUE(about.contains(QStringLiteral("GPL-3.0-or-later"))) << about.toStdString();
    EXPECT_TRUE(about.contains(QStringLiteral("To cite"))) << about.toStdString();
    const QString format = shownText(QStringLiteral("Data Files"));
    for (const char* part : {"sigP", "aStd", "# Z: 4", "n_atoms_per_formula_unit", "units:",
                             "sigGamma", "Cell Columns", "Quantity", "d(hkl)", "All Axes"}) {
        EXPECT_TRUE(format.contains(QLatin1String(part))) << part;
    }
}

// A reason from the fit library reads as a sentence of the window: a capital after "No fit.",
// and the parameter by the symbol the panel shows.
TEST_F(FitWindowTest, AFailureReadsAsASentenceWithTheSymbolsOfThePanels) {
    chooseMgdForMgo();
    ASSERT_FALSE(window->lastPvtFit().converged());
    ASSERT_NE(window->lastPvtFit().message.find("theta0"), std::string::npos);
    const QString message = fitMessage();
    EXPECT_TRUE(message.startsWith(QStringLiteral("<b>No fit.</b> The data")))
        << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("theta0"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("resolve θ0"))) << message.toStdString();
    // A warning that starts with a parameter keeps its symbol's case (q0 of the Pt pressures is
    // zero within its esd).
    holdTheta0();
    pastePtGauge(QStringLiteral("pt-holmes1989"));
    ASSERT_TRUE(window->lastPvtFit().converged());
    const QString warnings = child<QLabel>(*window, "fitWarnings")->text();
    EXPECT_TRUE(warnings.contains(QStringLiteral("⚠ q0 = "))) << warnings.toStdString();
}

// Edit ▸ Undo names the step as a menu does.
TEST_F(FitWindowTest, UndoNamesTheStepItTakesBack) {
    openMgo();
    clickCheckBox(child<QCheckBox>(*window, "refine_Kp0"));
    settle();
    QAction* undo = menuAction(*window, QStringLiteral("Edit"), QStringLiteral("Undo"));
    EXPECT_EQ(undo->text().remove(QLatin1Char('&')), QStringLiteral("Undo Model Change"));
    typeIntoCell(cell(0, Column::SigP), QStringLiteral("1.3"));
    EXPECT_EQ(undo->text().remove(QLatin1Char('&')), QStringLiteral("Undo Cell Edit"));
}

// Copy Results gives each parameter as value(esd) with its unit, beside the exact numbers.
TEST_F(FitWindowTest, CopyResultsGivesValueEsdWithUnits) {
    openMgo();
    const FitResult& fit = window->lastFit();
    ASSERT_TRUE(fit.converged());
    reactivate();
    QTest::keyClick(window.get(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("parameter\tvalue(esd)\tunit\tvalue\tesd\tstatus"));
    const auto row = [&lines](const QString& key) {
        for (const QString& line : lines) {
            if (line.startsWith(key + QLatin1Char('\t'))) {
                return line.split(QLatin1Char('\t'));
            }
        }
        return QStringList{};
    };
    const QStringList k0 = row(QStringLiteral("K0"));
    ASSERT_EQ(k0.size(), 6);
    EXPECT_EQ(k0[1].toStdString(),
              esdNotation(fit.model.parameters.K0, fit.esd[indexOf(Parameter::K0)]));
    EXPECT_EQ(k0[2], QStringLiteral("GPa"));
    EXPECT_EQ(k0[3].toStdString(), shortestText(fit.model.parameters.K0));
    EXPECT_EQ(row(QStringLiteral("V0")).value(2), QStringLiteral("Å³"));
    EXPECT_EQ(row(QStringLiteral("Kp0")).value(2), QString());
}

// View ▸ 95% Confidence Bands draws the band about the fitted curve, isothermal and over
// temperature (two dashed lines about each isotherm), and takes it away again.
TEST_F(FitWindowTest, TheBandsOfTheViewMenuAreDrawnAboutTheCurves) {
    const auto bandLines = [&] {
        auto* pv = child<QCustomPlot>(*window, "pvPlot");
        int count = 0;
        for (int i = 0; i < pv->graphCount(); ++i) {
            count += pv->graph(i)->name() == QStringLiteral("95% band") ? 1 : 0;
        }
        return count;
    };
    openMgo();
    ASSERT_TRUE(window->lastFit().converged());
    EXPECT_EQ(bandLines(), 0);
    QAction* bands =
        menuAction(*window, QStringLiteral("View"), QStringLiteral("95% Confidence Bands"));
    ASSERT_NE(bands, nullptr);
    bands->trigger();
    settle();
    EXPECT_EQ(bandLines(), 2);
    chooseMgdForMgo();
    holdTheta0();
    settle();
    ASSERT_TRUE(window->lastPvtFit().converged());
    EXPECT_GE(bandLines(), 4);
    EXPECT_EQ(bandLines() % 2, 0);
    bands->trigger();
    settle();
    EXPECT_EQ(bandLines(), 0);
}

// The results' predict row: a pressure typed (and a temperature over temperature) gives V with
// its esd from the fit's covariance, the library's numbers; text that is no number says so.
TEST_F(FitWindowTest, ThePredictRowGivesTheVolumeWithItsEsd) {
    const auto typeInto = [&](const char* name, const QString& text) {
        auto* box = child<QLineEdit>(*window, name);
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
        return box;
    };
    const auto shown = [&] {
        return child<QLabel>(*window, "predictVolume")->text().toStdString();
    };
    const auto volumeColumn = 2;
    openMgo();
    const FitResult& fit = window->lastFit();
    ASSERT_TRUE(fit.converged());
    EXPECT_FALSE(child<QLineEdit>(*window, "predictTemperature")->isEnabled());
    typeInto("predictPressure", QStringLiteral("10"));
    ThermalEosModel isotherm{fit.model, ThermalModel{}, ModelUnits{}};
    ParameterCovariance covariance{{}, fit.covariance, fit.esdScaling};
    for (const FitParameter parameter : fit.refinedParameters) {
        covariance.parameters.push_back(static_cast<Parameter>(parameter));
    }
    const double T = fit.model.parameters.Tref;
    const ThermalState state = thermalStateAtPressure(isotherm, 10.0, T);
    const double sigma =
        thermalStateSigmas(isotherm, covariance, InputKind::Pressure, 10.0, T)[volumeColumn];
    EXPECT_EQ(shown(), "V = " + esdNotation(state.V, sigma));
    typeInto("predictPressure", QStringLiteral("ten"));
    EXPECT_EQ(shown(), "P is not a number");

    chooseMgdForMgo();
    holdTheta0();
    settle();
    const PvtFitResult& pvt = window->lastPvtFit();
    ASSERT_TRUE(pvt.converged()) << pvt.message;
    typeInto("predictPressure", QStringLiteral("50"));
    typeInto("predictTemperature", QStringLiteral("2000"));
    const ParameterCovariance pvtCovariance{pvt.refinedParameters, pvt.covariance, pvt.esdScaling};
    const ThermalState hot = thermalStateAtPressure(pvt.model, 50.0, 2000.0);
    const double sigmaHot = thermalStateSigmas(pvt.model, pvtCovariance, InputKind::Pressure, 50.0,
                                               2000.0)[volumeColumn];
    EXPECT_GT(sigmaHot, 0.0);
    EXPECT_EQ(shown(), "V = " + esdNotation(hot.V, sigmaHot));
    typeInto("predictTemperature", QStringLiteral("-5"));
    EXPECT_EQ(shown(), "T is not a number above 0 K");
}

// A project keeps the data file's comment lines, its source and citation, through a save and
// a reopening and a save again.
TEST_F(FitWindowTest, AProjectKeepsTheDataFilesProvenance) {
    ASSERT_TRUE(window->openPath(mgoPvtPath));
    settle();
    const QString first = directory.filePath(QStringLiteral("first.isofit"));
    ASSERT_TRUE(window->saveProjectTo(first));
    FitWindow reopened;
    reopened.show();
    ASSERT_TRUE(reopened.openPath(first));
    const QString second = directory.filePath(QStringLiteral("second.isofit"));
    ASSERT_TRUE(reopened.saveProjectTo(second));
    QFile saved(second);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QJsonArray comments = QJsonDocument::fromJson(saved.readAll())
                                    .object()
                                    .value(QStringLiteral("comments"))
                                    .toArray();
    QStringList lines;
    for (const QJsonValue comment : comments) {
        lines << comment.toString();
    }
    const QString all = lines.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("citation: Dewaele, A., et al. (2000)")))
        << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("source: "))) << all.toStdString();
    EXPECT_EQ(lines.size(), 14);
}

// A spreadsheet's export: semicolons, decimal commas and columns named in words open through
// the import dialog, whose guesses a user corrects; the next file of the same header starts
// from what was chosen, and cancelling it loses nothing.
TEST_F(FitWindowTest, AFileOfOtherColumnsOpensThroughTheImportDialogWhichRemembersIt) {
    const QString text = QStringLiteral(
        "# exported from a spreadsheet\n"
        "Pressure (GPa);Volume (A^3);Err\n"
        "0;74,744;0,01\n11,4;70,147;0,004\n12,8;69,719;0,003\n15,2;69,201;0,004\n"
        "19,5;67,631;0,006\n22,5;66,906;0,005\n29;65,146;0,005\n36,2;63,687;0,004\n");
    const QString path = directory.filePath(QStringLiteral("spreadsheet.csv"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    bool shown = false;
    whenDialogShows([&shown](QWidget& dialog) {
        ASSERT_EQ(dialog.objectName(), QStringLiteral("importDialog"));
        shown = true;
        EXPECT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("importDelimiter"))->currentText(),
                  QStringLiteral("semicolon"));
        EXPECT_TRUE(dialog.findChild<QComboBox*>(QStringLiteral("importDecimal"))
                        ->currentText()
                        .startsWith(QStringLiteral("comma")));
        EXPECT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("role_0"))->currentText(),
                  QStringLiteral("P"));
        EXPECT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("role_1"))->currentText(),
                  QStringLiteral("V"));
        auto* error = dialog.findChild<QComboBox*>(QStringLiteral("role_2"));
        EXPECT_EQ(error->currentText(), QStringLiteral("not read"));
        // The third column is σV: four steps down the list from "not read".
        error->setFocus();
        for (int step = 0; step < 4; ++step) {
            QTest::keyClick(error, Qt::Key_Down);
        }
        EXPECT_EQ(error->currentText(), QStringLiteral("σV"));
        EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("importVolumeUnit"))->text(),
                  QStringLiteral("A^3"));
        QTest::keyClick(error, Qt::Key_Return);
    });
    ASSERT_TRUE(window->openPath(path));
    settle();
    EXPECT_TRUE(shown);
    ASSERT_EQ(window->tableModel().rowCount(), 8);
    EXPECT_EQ(window->tableModel().rows()[0].cells[static_cast<std::size_t>(Column::V)], "74.744");
    EXPECT_EQ(window->tableModel().rows()[1].cells[static_cast<std::size_t>(Column::SigV)],
              "0.004");
    ASSERT_TRUE(window->lastFit().converged()) << window->lastFit().message;
    EXPECT_NEAR(window->lastFit().model.parameters.V0, 74.74, 0.05);
    EXPECT_EQ(window->lastData().volumeUnit, "A^3");

    // The same header again: the dialog starts from the choice made; cancelled, nothing is lost.
    const QString again = directory.filePath(QStringLiteral("again.csv"));
    {
        QFile file(again);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    const std::vector<DataRow> before = window->tableModel().rows();
    QString remembered;
    whenDialogShows([&remembered](QWidget& dialog) {
        remembered = dialog.findChild<QComboBox*>(QStringLiteral("role_2"))->currentText();
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    EXPECT_FALSE(window->openPath(again));
    EXPECT_EQ(remembered, QStringLiteral("σV"));
    EXPECT_EQ(window->tableModel().rows(), before);
    EXPECT_EQ(window->currentPath(), path);
}

// File ▸ Import Data reads any file through the dialog, on request.
TEST_F(FitWindowTest, ImportDataOpensAFileThroughTheDialogOnRequest) {
    answerFileDialog(mgoPath);
    bool shown = false;
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, &shown] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr || dialog->objectName() != QStringLiteral("importDialog")) {
            return;
        }
        timer->stop();
        timer->deleteLater();
        shown = true;
        QTest::keyClick(dialog->findChild<QComboBox*>(QStringLiteral("role_0")), Qt::Key_Return);
    });
    timer->start();
    menuAction(*window, QStringLiteral("File"), QStringLiteral("Import Data"))->trigger();
    settle();
    EXPECT_TRUE(shown);
    EXPECT_EQ(window->tableModel().rowCount(), 19);
    const FitResult library = libraryFit(FitOptions{});
    ASSERT_TRUE(window->lastFit().converged()) << window->lastFit().message;
    EXPECT_EQ(window->lastFit().model.parameters.K0, library.model.parameters.K0);
}

// An energy-volume file is not taken for P-V data: the window says what it is and how to fit it.
TEST_F(FitWindowTest, AnEnergyVolumeFileSaysWhatItIsAndHowToFitIt) {
    openMgo();
    const std::vector<DataRow> before = window->tableModel().rows();
    QString said;
    whenDialogShows([&said](QWidget& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        ASSERT_NE(box, nullptr);
        said = box->text();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_FALSE(window->openPath(QStringLiteral(ISOBERG_DATA_DIR "/Ar_LJ_fcc_energy.txt")));
    EXPECT_TRUE(said.contains(QStringLiteral("energies"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("isoberg-fit --energy"))) << said.toStdString();
    EXPECT_EQ(window->tableModel().rows(), before);
}

// The rows of a table of results by their names in its vertical header.
QStringList rowNames(const QTableWidget& table) {
    QStringList names;
    for (int r = 0; r < table.rowCount(); ++r) {
        names << table.verticalHeaderItem(r)->text();
    }
    return names;
}

// The text of the cell of a table of results in the row of that name.
QString resultText(const QTableWidget& table, const QString& row, int column) {
    const auto at = static_cast<int>(rowNames(table).indexOf(row));
    EXPECT_GE(at, 0) << row.toStdString();
    return at < 0 ? QString() : table.item(at, column)->text();
}

// The quantity of the Model panel is offered to data of cells: an edge of stishovite chosen by
// keys fits its cube live as the library fits it, the results give the axial parameters, and
// the plots' volume axis is the cube's.
TEST_F(FitWindowTest, AnEdgeChosenInTheModelPanelFitsItsCubeAsTheLibraryDoes) {
    openMgo();
    auto* quantity = child<QComboBox>(*window, "fittedQuantity");
    EXPECT_FALSE(quantity->isVisible());
    ASSERT_TRUE(window->openPath(stishovitePath));
    settle();
    ASSERT_TRUE(quantity->isVisible());
    QStringList offered;
    for (int i = 0; i < quantity->count(); ++i) {
        offered << quantity->itemText(i).section(QLatin1Char(','), 0, 0);
    }
    EXPECT_EQ(offered, (QStringList{"V", "a", "c", "d(hkl)"}));
    // The table shows the cell's columns the file has.
    const QTableView& table = window->tableView();
    for (const Column column : {Column::A, Column::SigA, Column::C, Column::SigC}) {
        EXPECT_FALSE(
            table.isColumnHidden(DataTableModel::firstDataColumn + static_cast<int>(column)));
    }
    for (const Column column : {Column::B, Column::Alpha, Column::SigGamma}) {
        EXPECT_TRUE(
            table.isColumnHidden(DataTableModel::firstDataColumn + static_cast<int>(column)));
    }

    chooseByKeys(quantity, QStringLiteral("a"));
    settle();
    EXPECT_EQ(window->choices().axis, "a");
    EXPECT_EQ(window->lastData().axis, "a");
    const FitResult library = axialFit(stishoviteData(), "a");
    const FitResult& shown = window->lastFit();
    ASSERT_TRUE(shown.converged()) << shown.message;
    ASSERT_TRUE(library.converged()) << library.message;
    EXPECT_EQ(shown.n, 27U);
    EXPECT_EQ(shown.model.parameters.K0, library.model.parameters.K0);
    EXPECT_EQ(shown.model.parameters.V0, library.model.parameters.V0);
    // M0 = 3 K0, l0 = V0^(1/3), beta0 = 1 / M0, each with its esd, as a paper gives them.
    const double K0 = library.model.parameters.K0;
    const double sigmaK0 = library.esd[static_cast<std::size_t>(FitParameter::K0)];
    const double V0 = library.model.parameters.V0;
    const double sigmaV0 = library.esd[static_cast<std::size_t>(FitParameter::V0)];
    const auto* axis = child<QTableWidget>(*window, "axisTable");
    ASSERT_TRUE(axis->isVisible());
    EXPECT_EQ(rowNames(*axis), (QStringList{"a0", "M0", "M′0", "β0"}));
    EXPECT_EQ(resultText(*axis, QStringLiteral("M0"), 0).toStdString(),
              esdNotation(3 * K0, 3 * sigmaK0));
    EXPECT_EQ(resultText(*axis, QStringLiteral("M0"), 2).toStdString(), shortestText(3 * K0));
    EXPECT_EQ(resultText(*axis, QStringLiteral("M0"), 1), QStringLiteral("GPa"));
    EXPECT_EQ(resultText(*axis, QStringLiteral("a0"), 0).toStdString(),
              esdNotation(std::cbrt(V0), std::cbrt(V0) / (3 * V0) * sigmaV0));
    EXPECT_EQ(resultText(*axis, QStringLiteral("β0"), 0).toStdString(),
              esdNotation(1 / (3 * K0), 3 * sigmaK0 / (9 * K0 * K0)));
    EXPECT_TRUE(child<QLabel>(*window, "axisCaption")->text().contains(QStringLiteral("a³")));
    // The plots' volume axis is the cube's, as isoberg-fit's plot labels it.
    auto* pv = child<QCustomPlot>(*window, "pvPlot");
    QStringList labels;
    for (QCPAxisRect* rect : pv->axisRects()) {
        labels << rect->axis(QCPAxis::atBottom)->label() << rect->axis(QCPAxis::atLeft)->label();
    }
    EXPECT_TRUE(labels.contains(QStringLiteral("a³ (Å³)"))) << labels.join(' ').toStdString();
    EXPECT_FALSE(labels.contains(QStringLiteral("V (Å³)"))) << labels.join(' ').toStdString();
    // Copy Results gives the axial parameters too.
    QTest::keyClick(window.get(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(QApplication::clipboard()->text().contains(
        QString::fromStdString("M0\t" + esdNotation(3 * K0, 3 * sigmaK0) + "\tGPa")))
        << QApplication::clipboard()->text().toStdString();

    // Live: a row left out is left out of the cube's fit.
    clickCell(window->tableModel().index(4, DataTableModel::useColumn));
    QTest::keyClick(window->tableView().viewport(), Qt::Key_Space);
    settle();
    EXPECT_EQ(window->lastFit().n, 26U);
    EXPECT_EQ(window->lastFit().model.parameters.K0,
              axialFit(stishoviteData({5}), "a").model.parameters.K0);

    // V again: the axial results give way to the volume's.
    chooseByKeys(quantity, QStringLiteral("V"));
    settle();
    EXPECT_TRUE(window->lastData().axis.empty());
    EXPECT_FALSE(axis->isVisible());
    EXPECT_EQ(window->lastFit().model.parameters.K0,
              fitEquationOfState(stishoviteData({5}), FitOptions{}).model.parameters.K0);
}

// A spacing d(hkl) is fitted as its cube from the indices typed; indices that are not three say
// so on the box and in place of the results.
TEST_F(FitWindowTest, ASpacingOfTypedIndicesFitsItsCube) {
    ASSERT_TRUE(window->openPath(stishovitePath));
    settle();
    auto* hkl = child<QLineEdit>(*window, "hklIndices");
    EXPECT_FALSE(hkl->isVisible());
    chooseByKeys(child<QComboBox>(*window, "fittedQuantity"), QStringLiteral("d"));
    settle();
    ASSERT_TRUE(hkl->isVisible());
    typeIntoBox("hklIndices", QStringLiteral("11"));
    EXPECT_FALSE(window->lastFit().converged());
    EXPECT_FALSE(hkl->styleSheet().isEmpty());
    EXPECT_TRUE(fitMessage().contains(QStringLiteral("d(11)"))) << fitMessage().toStdString();
    typeIntoBox("hklIndices", QStringLiteral("110"));
    EXPECT_TRUE(hkl->styleSheet().isEmpty());
    EXPECT_EQ(window->choices().axis, "d(110)");
    const FitResult library = axialFit(stishoviteData(), "d(110)");
    ASSERT_TRUE(window->lastFit().converged()) << window->lastFit().message;
    EXPECT_EQ(window->lastFit().model.parameters.K0, library.model.parameters.K0);
    EXPECT_EQ(rowNames(*child<QTableWidget>(*window, "axisTable")).front(),
              QStringLiteral("d(110)0"));
    // Undo takes back the indices typed into the box, as one step, then the choice of d(hkl).
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(window->choices().axis, "d()");
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(window->choices().axis, "");
    EXPECT_FALSE(hkl->isVisible());
}

// An angle typed beyond 180 degrees is kept as typed, marked on its own cell with the fit
// library's reason, and its row leaves the fit; undo brings the row back.
TEST_F(FitWindowTest, ATypedAngleOf190IsMarkedOnItsCellAndTheRowLeavesTheFit) {
    ASSERT_TRUE(window->openPath(stishovitePath));
    settle();
    const FitResult all = window->lastFit();
    ASSERT_TRUE(all.converged()) << all.message;
    const int alphaColumn = DataTableModel::firstDataColumn + static_cast<int>(Column::Alpha);
    ASSERT_TRUE(window->tableView().isColumnHidden(alphaColumn));
    QAction* showAlpha = menuAction(*window, QStringLiteral("View"), QStringLiteral("α"));
    ASSERT_NE(showAlpha, nullptr);
    showAlpha->trigger();
    settle();
    EXPECT_FALSE(window->tableView().isColumnHidden(alphaColumn));
    EXPECT_FALSE(window->tableView().isColumnHidden(alphaColumn + 1));

    const QModelIndex alpha = cell(2, Column::Alpha);
    typeIntoCell(alpha, QStringLiteral("190"));
    DataTableModel& model = window->tableModel();
    EXPECT_EQ(model.data(alpha, Qt::DisplayRole).toString(), QStringLiteral("190"));
    const QString tip = model.data(alpha, Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.contains(QStringLiteral("the angle alpha 190 is not between 0 and 180")))
        << tip.toStdString();
    EXPECT_EQ(model.data(alpha, Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 205, 205));
    EXPECT_NE(model.data(cell(2, Column::A), Qt::BackgroundRole).value<QBrush>().color(),
              QColor(255, 205, 205));
    EXPECT_FALSE(
        model.data(model.index(2, DataTableModel::useColumn), Qt::DecorationRole).isNull());
    for (const int row : {1, 3}) {
        EXPECT_TRUE(model.data(cell(row, Column::Alpha), Qt::ToolTipRole).isNull()) << row;
    }
    EXPECT_EQ(window->lastFit().n, 26U);
    EXPECT_EQ(window->lastFit().model.parameters.K0,
              fitEquationOfState(stishoviteData({3}), FitOptions{}).model.parameters.K0);
    // The column holds a value: it stays in view.
    EXPECT_FALSE(showAlpha->isEnabled());

    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(model.data(alpha, Qt::DisplayRole).toString(), QString());
    EXPECT_EQ(window->lastFit().n, 27U);
    EXPECT_EQ(window->lastFit().model.parameters.K0, all.model.parameters.K0);
    // Empty again, the column stays in view until it is hidden or another file opens.
    EXPECT_FALSE(window->tableView().isColumnHidden(alphaColumn));
    EXPECT_TRUE(showAlpha->isEnabled());
    showAlpha->trigger();
    EXPECT_TRUE(window->tableView().isColumnHidden(alphaColumn));
}

// A block pasted into the cell columns fills the columns in view, and a copy takes them alone.
TEST_F(FitWindowTest, PastingAndCopyingTheCellColumnsTakeTheColumnsInView) {
    ASSERT_TRUE(window->openPath(stishovitePath));
    settle();
    QApplication::clipboard()->setText(QStringLiteral("4.2\t0.0002\t2.7\n"));
    clickCell(cell(0, Column::A));
    QTest::keyClick(window->tableView().viewport(), Qt::Key_V, Qt::ControlModifier);
    settle();
    const auto text = [this](Column column) {
        return window->tableModel().rows()[0].cells[static_cast<std::size_t>(column)];
    };
    EXPECT_EQ(text(Column::A), "4.2");
    EXPECT_EQ(text(Column::SigA), "0.0002");
    EXPECT_EQ(text(Column::B), "");
    EXPECT_EQ(text(Column::C), "2.7");
    ASSERT_TRUE(window->lastData().points.front().cell);
    EXPECT_EQ(window->lastData().points.front().cell->cell.c, 2.7);

    QTableView& table = window->tableView();
    table.selectionModel()->select(QItemSelection(cell(0, Column::A), cell(0, Column::SigC)),
                                   QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(table.viewport(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("4.2\t0.0002\t2.7\t0.00034\n"));
}

// The page of every axis: the volume and each free edge fitted as the library fits them, with
// the check of beta_V, and fitted again as the data change.
TEST_F(FitWindowTest, ThePageOfEveryAxisGivesTheLibrarysFitsOfEveryAxisLive) {
    openMgo();
    auto* tabs = child<QTabWidget>(*window, "plotTabs");
    EXPECT_FALSE(tabs->tabBar()->isVisible());
    ASSERT_TRUE(window->openPath(stishovitePath));
    settle();
    EXPECT_TRUE(tabs->tabBar()->isVisible());
    reactivate();
    QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    settle();
    ASSERT_EQ(tabs->currentWidget()->objectName(), QStringLiteral("axesPage"));

    const auto expectLibrarys = [this](const PvData& data) {
        const AxesFit library = fitEveryAxis(data, FitOptions{});
        ASSERT_TRUE(library.converged()) << library.problem;
        ASSERT_EQ(library.fits.size(), 3U);
        const auto* table = child<QTableWidget>(*window, "axesTable");
        ASSERT_EQ(rowNames(*table), (QStringList{"V", "a", "c"}));
        const auto esd = [](const FitResult& fit, FitParameter parameter) {
            return fit.esd[static_cast<std::size_t>(parameter)];
        };
        std::array<double, 3> beta{};
        std::array<double, 3> sigmaBeta{};
        for (std::size_t i = 0; i < 3; ++i) {
            const FitResult& fit = library.fits[i];
            const EosParameters& p = fit.model.parameters;
            const int row = static_cast<int>(i);
            const std::string chi2 = roundedText(fit.chi2PerDof, 4);
            EXPECT_EQ(table->item(row, 4)->text().toStdString(), chi2);
            if (i == 0) {
                EXPECT_EQ(table->item(row, 0)->text().toStdString(),
                          esdNotation(p.V0, esd(fit, FitParameter::V0)));
                EXPECT_EQ(table->item(row, 1)->text().toStdString(),
                          esdNotation(p.K0, esd(fit, FitParameter::K0)));
                EXPECT_EQ(table->item(row, 2)->text().toStdString(),
                          esdNotation(p.Kp0, esd(fit, FitParameter::Kp0)));
                beta[i] = 1 / p.K0;
                sigmaBeta[i] = esd(fit, FitParameter::K0) / (p.K0 * p.K0);
            } else {
                const double l0 = std::cbrt(p.V0);
                EXPECT_EQ(table->item(row, 0)->text().toStdString(),
                          esdNotation(l0, l0 / (3 * p.V0) * esd(fit, FitParameter::V0)));
                EXPECT_EQ(table->item(row, 1)->text().toStdString(),
                          esdNotation(3 * p.K0, 3 * esd(fit, FitParameter::K0)));
                EXPECT_EQ(table->item(row, 2)->text().toStdString(),
                          esdNotation(3 * p.Kp0, 3 * esd(fit, FitParameter::Kp0)));
                beta[i] = 1 / (3 * p.K0);
                sigmaBeta[i] = 3 * esd(fit, FitParameter::K0) / (9 * p.K0 * p.K0);
            }
            EXPECT_EQ(table->item(row, 3)->text().toStdString(),
                      esdNotation(beta[i], sigmaBeta[i]));
        }
        // Tetragonal: beta_a counts twice, b being a.
        const QString check = child<QLabel>(*window, "axesCheck")->text();
        EXPECT_TRUE(check.contains(QString::fromStdString(esdNotation(beta[0], sigmaBeta[0]))))
            << check.toStdString();
        EXPECT_TRUE(check.contains(QString::fromStdString(
            esdNotation(2 * beta[1] + beta[2], std::hypot(2 * sigmaBeta[1], sigmaBeta[2])))))
            << check.toStdString();
        EXPECT_EQ(window->lastAxesFit().rows.size(), 3U);
        // Each fit's warning after its name, as isoberg-fit --axes warns (c's K'0 here).
        ASSERT_FALSE(library.warnings.empty());
        const QString warnings = child<QLabel>(*window, "axesWarnings")->text();
        for (const std::string& warning : library.warnings) {
            const std::string name = warning.substr(0, warning.find(':'));
            EXPECT_TRUE(warnings.contains(QString::fromStdString(name + ": K′0")))
                << warnings.toStdString();
        }
    };
    expectLibrarys(stishoviteData());
    EXPECT_TRUE(child<QLabel>(*window, "axesTitle")->text().contains(QStringLiteral("tetragonal")));
    EXPECT_TRUE(child<QAction>(*window, "showAxesAction")->isChecked());

    // A row left out, and the quantity of the Model panel changed: every axis is fitted again
    // without the row, and the page does not follow the quantity.
    clickCell(window->tableModel().index(6, DataTableModel::useColumn));
    QTest::keyClick(window->tableView().viewport(), Qt::Key_Space);
    chooseByKeys(child<QComboBox>(*window, "fittedQuantity"), QStringLiteral("c"));
    settle();
    expectLibrarys(stishoviteData({7}));
    // Below the table the plot of every axis, from the same fits: the row left out is a hollow
    // point at a / l0 of a's fit, over its weighted residual.
    auto* plot = child<QCustomPlot>(*window, "axesPlot");
    ASSERT_TRUE(plot->isVisible());
    auto* legend = plot->findChild<QCPLegend*>(QStringLiteral("axesLegend"));
    ASSERT_NE(legend, nullptr);
    EXPECT_EQ(legend->itemCount(), 3);
    const PvData data = stishoviteData({7});
    const double l0 = std::cbrt(fitEveryAxis(data, FitOptions{}).fits[1].model.parameters.V0);
    const PvPoint& leftOut = data.points[6];
    int found = 0;
    for (int g = 0; g < plot->graphCount(); ++g) {
        const QCPGraph* graph = plot->graph(g);
        if (graph->name() == QStringLiteral("a, left out") && graph->dataCount() == 1 &&
            graph->data()->at(0)->key == leftOut.P &&
            graph->valueAxis()->label() != QStringLiteral("weighted residual")) {
            EXPECT_NEAR(graph->data()->at(0)->value, leftOut.cell->cell.a / l0, 1e-12);
            ++found;
        }
    }
    EXPECT_EQ(found, 1);
    EXPECT_TRUE(
        menuAction(*window, QStringLiteral("File"), QStringLiteral("All Axes"))->isEnabled());

    // Back to the plots: the axes are not fitted while the page is not in front.
    reactivate();
    QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    settle();
    EXPECT_EQ(tabs->currentWidget()->objectName(), QStringLiteral("plotSplitter"));
    EXPECT_TRUE(window->lastAxesFit().rows.empty());
    // Data without cells have no such page.
    openMgo();
    EXPECT_FALSE(tabs->tabBar()->isVisible());
    EXPECT_FALSE(child<QAction>(*window, "showAxesAction")->isEnabled());
}

// Over temperature the page fits every axis with the thermal model chosen: the MgO P-V-T data
// with the cubic cell of each volume.
TEST_F(FitWindowTest, ThePageOfEveryAxisFitsOverTemperatureWithTheThermalModel) {
    // The cell's edge a = V^(1/3) beside each volume, with siga = sigV / (3 a^2).
    std::istringstream lines(textOf(mgoPvtPath));
    std::string text;
    bool header = true;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line.front() == '#') {
            text += line + "\n";
            continue;
        }
        if (header) {
            text += line + ",a,siga\n";
            header = false;
            continue;
        }
        const RawTable fields = splitTable("P,sigP,V,sigV\n" + line + "\n");
        const double V = std::stod(fields.rows.front().cells.at(2));
        const double sigV = std::stod(fields.rows.front().cells.at(3));
        const double a = std::cbrt(V);
        text += line + "," + shortestText(a) + "," + shortestText(sigV / (3 * a * a)) + "\n";
    }
    const QString path = directory.filePath(QStringLiteral("mgo_cells.csv"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(text));
    }
    ASSERT_TRUE(window->openPath(path));
    settle();
    chooseByKeys(child<QComboBox>(*window, "thermalModel"), QStringLiteral("mgd"));
    settle();
    typeIntoBox("natoms", QStringLiteral("2"));
    typeIntoBox("formulaUnits", QStringLiteral("4"));
    holdTheta0();
    reactivate();
    QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    settle();
    PvReadOptions options;
    options.allTemperatures = true;
    const AxesFit library = fitEveryAxis(libraryData(text, options), mgoPvtOptions());
    ASSERT_TRUE(library.converged()) << library.problem;
    ASSERT_EQ(library.pvtFits.size(), 2U);
    const AxesFit& shown = window->lastAxesFit();
    ASSERT_TRUE(shown.converged()) << shown.problem;
    ASSERT_EQ(shown.pvtFits.size(), 2U);
    expectSamePvtFit(shown.pvtFits[1], library.pvtFits[1]);
    const PvtFitResult& edge = library.pvtFits[1];
    const auto* table = child<QTableWidget>(*window, "axesTable");
    ASSERT_EQ(rowNames(*table), (QStringList{"V", "a"}));
    EXPECT_EQ(
        table->item(1, 1)->text().toStdString(),
        esdNotation(3 * edge.model.isotherm.parameters.K0, 3 * edge.esd[indexOf(Parameter::K0)]));
    EXPECT_EQ(table->item(0, 1)->text().toStdString(),
              esdNotation(library.pvtFits[0].model.isotherm.parameters.K0,
                          library.pvtFits[0].esd[indexOf(Parameter::K0)]));
}

// A project saved with the axis c reopens fitting c, as saved.
TEST_F(FitWindowTest, AProjectSavedWithTheAxisCReopensWithC) {
    ASSERT_TRUE(window->openPath(stishovitePath));
    settle();
    chooseByKeys(child<QComboBox>(*window, "fittedQuantity"), QStringLiteral("c"));
    settle();
    const FitResult before = window->lastFit();
    ASSERT_TRUE(before.converged()) << before.message;
    EXPECT_EQ(before.model.parameters.K0, axialFit(stishoviteData(), "c").model.parameters.K0);

    const QString project = directory.filePath(QStringLiteral("stishovite.isofit"));
    answerFileDialog(project);
    reactivate();
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    settle();
    QFile saved(project);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QJsonObject json = QJsonDocument::fromJson(saved.readAll()).object();
    EXPECT_EQ(json.value(QStringLiteral("version")).toInt(), 3);
    EXPECT_EQ(json.value(QStringLiteral("model")).toObject().value(QStringLiteral("axis")),
              QStringLiteral("c"));

    FitWindow reopened;
    reopened.show();
    ASSERT_TRUE(reopened.openPath(project));
    reopened.refitNow();
    EXPECT_EQ(reopened.choices().axis, "c");
    EXPECT_TRUE(reopened.findChild<QComboBox*>(QStringLiteral("fittedQuantity"))
                    ->currentText()
                    .startsWith(QStringLiteral("c")));
    EXPECT_EQ(reopened.lastData().axis, "c");
    ASSERT_TRUE(reopened.lastFit().converged());
    EXPECT_EQ(reopened.lastFit().model.parameters.K0, before.model.parameters.K0);
    EXPECT_EQ(reopened.lastFit().chi2, before.chi2);
    EXPECT_EQ(reopened.tableModel().rows(), window->tableModel().rows());
    EXPECT_FALSE(reopened.isWindowModified());
}

// A file of cells in other names and decimal commas opens through the import dialog, which
// gives each column of the cell its role; V then comes from each cell.
TEST_F(FitWindowTest, TheImportDialogMapsTheCellColumns) {
    const std::string cells = test::withoutColumns(textOf(stishovitePath), {"V", "sigV"});
    std::istringstream lines(cells);
    QString text;
    bool header = true;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line.front() == '#') {
            continue;
        }
        QString fields = QString::fromStdString(line);
        if (header) {
            fields = QStringLiteral("Pressure;err P;a;sig_a;c;sig_c");
            header = false;
        } else {
            fields.replace(QLatin1Char(','), QLatin1Char(';'))
                .replace(QLatin1Char('.'), QLatin1Char(','));
        }
        text += fields + QLatin1Char('\n');
    }
    const QString path = directory.filePath(QStringLiteral("cells.csv"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    QStringList roles;
    whenDialogShows([&roles](QWidget& dialog) {
        ASSERT_EQ(dialog.objectName(), QStringLiteral("importDialog"));
        for (int c = 0; c < 6; ++c) {
            roles << dialog.findChild<QComboBox*>(QStringLiteral("role_%1").arg(c))->currentText();
        }
        QTest::keyClick(dialog.findChild<QComboBox*>(QStringLiteral("role_0")), Qt::Key_Return);
    });
    ASSERT_TRUE(window->openPath(path));
    settle();
    EXPECT_EQ(roles, (QStringList{"P", "σP", "a", "σa", "c", "σc"}));
    ASSERT_EQ(window->tableModel().rowCount(), 27);
    EXPECT_EQ(window->tableModel().rows()[1].cells[static_cast<std::size_t>(Column::SigA)],
              "0.00027");
    const PvData library = libraryData(cells);
    ASSERT_TRUE(window->lastFit().converged()) << window->lastFit().message;
    EXPECT_EQ(window->lastData().points[3].V, library.points[3].V);
    EXPECT_EQ(window->lastFit().model.parameters.K0,
              fitEquationOfState(library, FitOptions{}).model.parameters.K0);
}

} // namespace
} // namespace isoberg::fitgui

#pragma once

#include "data_table_model.h"
#include "project_file.h"

#include "fit/axes_fit.h"
#include "fit/eos_fit.h"
#include "fit/pv_data.h"
#include "fit/pvt_fit.h"

#include <QMainWindow>

#include <optional>
#include <string>
#include <vector>

class QAction;
class QSplitter;
class QTableView;
class QTabWidget;
class QTimer;

namespace isoberg::fitgui {

class AxesPage;
class DataTableView;
class ModelDock;
class PlotPanel;
class ProjectFiles;
class ResultsDock;

// The fit window: the data table beside the live plots, the model choices and the results in
// docks, each its own part; the window lays them out, gives them menus and runs the fit. Every
// change of the data or the choices fits again at the next turn of the event loop. For data of
// unit cells a page beside the plots fits every axis alike while it is in front.
class FitWindow final : public QMainWindow {
    Q_OBJECT

  public:
    explicit FitWindow(QWidget* parent = nullptr);
    ~FitWindow() override;

    /// Opens a data file or a project (told apart by their content), without asking about
    /// unsaved changes. Returns false, having shown why, when the file cannot be taken.
    bool openPath(const QString& path);
    /// Writes the project to `path` atomically. Returns false, having shown why, on failure.
    bool saveProjectTo(const QString& path);

    /// Runs the pending fit now (the window runs it itself at the next turn of the event loop).
    void refitNow();

    const FitResult& lastFit() const { return fit_; }
    /// The last fit over temperature; meaningful when fitsOverTemperature().
    const PvtFitResult& lastPvtFit() const { return pvtFit_; }
    /// Whether the choices name a thermal model, so the window fits over temperature.
    bool fitsOverTemperature() const { return overTemperature_; }
    /// The data of the last fit: V, or the cube of the edge or spacing chosen.
    const PvData& lastData() const { return data_; }
    /// The fits of every axis that the page of every axis shows; empty while it is not in front.
    const AxesFit& lastAxesFit() const { return axesFit_; }
    DataTableModel& tableModel() { return model_; }
    QTableView& tableView();
    FitChoices choices() const;
    QString currentPath() const;
    /// The table row (from 0) of a point of the last fit's data.
    int rowOfPoint(std::size_t pointIndex) const;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void buildActions();
    void restoreSettings();
    void scheduleFit();
    void fitChosen(const FitChoices& chosen);
    void takeAxis(const std::string& axis);
    void offerAxesPage();
    void showAxesPage();
    std::optional<AxialModuli> axialModuli() const;
    void showGaugeMarks(const SheetPoints& sheet, const SheetOptions& options);
    void showFit();
    void enableExports();
    QString noFitText() const;
    void copyResults();
    void showHoveredPoint(std::optional<std::size_t> point, QPoint globalPosition);
    void selectPoint(std::size_t point);

    DataTableModel model_;
    FitResult fit_;
    PvtFitResult pvtFit_;
    bool overTemperature_ = false;
    std::string choicesRemedy_; // what to change in the Model panel when the choices make no model
    PvData data_;
    std::vector<int> pointRows_; // table row of each point of data_
    std::string sheetProblem_;   // why the used rows cannot be fitted together, or empty
    // The data of V of rows with cells, which the page of every axis fits, the one temperature
    // of their used points, and why the axes cannot be fitted (sheetProblem_ but the axis's).
    PvData volumeData_;
    std::optional<double> temperature_;
    std::string axesProblem_;
    AxesFit axesFit_;

    DataTableView* table_ = nullptr;
    ModelDock* modelDock_ = nullptr;
    ResultsDock* resultsDock_ = nullptr;
    PlotPanel* plots_ = nullptr;
    QTabWidget* plotTabs_ = nullptr;
    AxesPage* axesPage_ = nullptr;
    QAction* showAxesAction_ = nullptr;
    ProjectFiles* files_ = nullptr;
    QSplitter* mainSplitter_ = nullptr;
    QTimer* fitTimer_ = nullptr;
    std::vector<QAction*> exportPlotActions_; // P-V, F-f, ellipses
    QAction* exportAxesAction_ = nullptr;     // the plot of every axis
    bool splittersRestored_ = false;
};

} // namespace isoberg::fitgui

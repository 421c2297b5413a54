#pragma once

#include "data_table_model.h"
#include "project_file.h"

#include "fit/eos_fit.h"
#include "fit/pv_data.h"
#include "plot/fit_plots.h"

#include <QMainWindow>
#include <QPointF>
#include <QStringList>

#include <array>
#include <optional>
#include <set>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QCustomPlot;
class QLabel;
class QLineEdit;
class QMenu;
class QMouseEvent;
class QSplitter;
class QStackedWidget;
class QTableView;
class QTableWidget;
class QTimer;

namespace isoberg::fitgui {

// The fit window: the data table beside the live plots, the model choices and the results in
// docks. Every change of the data or the choices fits again at the next turn of the event loop.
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
    const PvData& lastData() const { return data_; }
    DataTableModel& tableModel() { return model_; }
    QTableView& tableView() { return *table_; }
    FitChoices choices() const;
    QString currentPath() const { return path_; }
    /// The table row (from 0) of a point of the last fit's data.
    int rowOfPoint(std::size_t pointIndex) const;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildActions();
    void buildModelDock();
    void buildResultsDock();
    void buildPlots();
    void restoreSettings();

    void scheduleFit();
    void showResults();
    void drawPlots();
    void setChoices(const FitChoices& choices);
    void refreshParameterControls();
    void choicesEdited();

    bool maybeSave();
    void openDialog();
    bool save();
    bool saveAs();
    void newProject();
    void addRecent(const QString& path);
    void rebuildRecentMenu();
    void setCurrentPath(const QString& path, bool isProject);
    void updateTitle();

    void copySelection();
    void pasteClipboard();
    void deleteRows();
    void addRow();
    void copyResults();
    void exportResults();
    void exportPlot(QCustomPlot* plot);
    void resetZoom();

    std::optional<int> rowUnderMouse(QCustomPlot* plot, const QPointF& position) const;
    void hoverPlot(QCustomPlot* plot, QMouseEvent* event);

    DataTableModel model_;
    FitResult fit_;
    PvData data_;
    std::vector<int> pointRows_; // table row of each point of data_
    std::string pressureUnit_, volumeUnit_;
    std::string choicesError_;
    FitChoices savedChoices_;

    QString path_;
    bool pathIsProject_ = false;
    QStringList recent_;
    bool settingChoices_ = false;
    bool splittersRestored_ = false;
    QPointF pressedAt_; // where a mouse button went down on a plot

    QTimer* fitTimer_ = nullptr;
    QTableView* table_ = nullptr;
    QSplitter* mainSplitter_ = nullptr;
    QSplitter* plotSplitter_ = nullptr;
    QSplitter* lowerPlotSplitter_ = nullptr;
    QCustomPlot* pvPlot_ = nullptr;
    QCustomPlot* strainPlot_ = nullptr;
    QCustomPlot* ellipsePlot_ = nullptr;
    DrawnPoints pvPoints_;
    DrawnPoints strainPoints_;
    std::set<QCustomPlot*> zoomed_; // plots whose view the user has moved

    QComboBox* form_ = nullptr;
    QComboBox* order_ = nullptr;
    std::array<QCheckBox*, fitParameterCount> refine_{};
    std::array<QLineEdit*, fitParameterCount> value_{};
    std::array<QLabel*, fitParameterCount> implied_{};
    QComboBox* weighting_ = nullptr;
    QComboBox* esd_ = nullptr;

    QStackedWidget* resultsStack_ = nullptr;
    QLabel* message_ = nullptr;
    QLabel* summary_ = nullptr;
    QTableWidget* parameters_ = nullptr;
    QTableWidget* correlation_ = nullptr;

    QMenu* recentMenu_ = nullptr;
    QAction* undo_ = nullptr;
    QAction* redo_ = nullptr;
};

} // namespace isoberg::fitgui

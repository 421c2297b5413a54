#pragma once

#include "data_sheet.h"

#include "fit/eos_fit.h"
#include "fit/fit_report.h"
#include "fit/pv_data.h"
#include "fit/pvt_fit.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCustomPlot;
class QMainWindow;
class QMenu;

namespace isoberg::fitgui {

class DataTableModel;
class DataTableView;
class ModelDock;

// The window's files: data files and projects opened, projects saved, results and plots
// exported, the recent files, and the title that says whether anything is unsaved. An editor
// still open in the table is committed before any of them, so what is kept is what is shown.
class ProjectFiles final : public QObject {
    Q_OBJECT

  public:
    ProjectFiles(QMainWindow& window, DataTableModel& model, DataTableView& table,
                 ModelDock& modelDock, QMenu& recentMenu);

    /// Opens a data file or a project (told apart by their content), without asking about
    /// unsaved changes. Returns false, having shown why, when the file cannot be taken.
    bool openPath(const QString& path);
    /// Writes the project to `path` atomically. Returns false, having shown why, on failure.
    bool saveProjectTo(const QString& path);

    void openDialog();
    /// File ▸ Import: a data file read by the layout the import dialog gives.
    void importDialog();
    bool save();
    bool saveAs();
    void newProject();
    /// Asks about unsaved changes; false when the user cancels or a save fails.
    bool maybeSave();
    void exportResults(const FitResult& fit, const PvData& data);
    void exportResults(const PvtFitResult& fit, const PvData& data);
    void exportPlot(QCustomPlot& plot);
    /// Puts a column of the data file opened that the table has no place for (a gauge's reading
    /// under a name of its source, "a_Pt") into the gauge column, as one undoable step.
    void readColumnAsGauge();
    void updateTitle();

    QString path() const { return path_; }
    const std::string& pressureUnit() const { return pressureUnit_; }
    const std::string& volumeUnit() const { return volumeUnit_; }
    /// The comment lines of the data file, kept with the project.
    const std::vector<std::string>& comments() const { return comments_; }

  private:
    /// The rows of a text by the import dialog's layout (the one chosen for the same header
    /// before, or a guess), or nothing when the user cancels.
    std::optional<SheetBlock> importBlock(const std::string& text);
    bool takeDataBlock(SheetBlock block, const QString& path);
    void finishOpening(const QString& path);
    void exportReport(bool converged, const std::string& failure,
                      const std::function<std::string(ReportFormat)>& report);
    void addRecent(const QString& path);
    void rebuildRecentMenu();
    void setCurrentPath(const QString& path, bool isProject);

    QMainWindow& window_;
    DataTableModel& model_;
    DataTableView& table_;
    ModelDock& modelDock_;
    QMenu& recentMenu_;
    std::vector<SheetBlock::UnreadColumn> unread_; // of the data file opened last
    QString path_;
    bool pathIsProject_ = false;
    QStringList recent_;
    std::string pressureUnit_, volumeUnit_;
    std::vector<std::string> comments_; // the data file's comment lines, its provenance
};

} // namespace isoberg::fitgui

#include "project_files.h"

#include "data_table_view.h"
#include "import_dialog.h"
#include "import_layout.h"
#include "model_dock.h"
#include "project_file.h"

#include "fit/fit_report.h"
#include "model/number_text.h"
#include "plot/fit_plots.h"

#include <QCryptographicHash>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QInputDialog>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QSaveFile>
#include <QSettings>
#include <QStatusBar>

#include <qcustomplot.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <type_traits>

namespace isoberg::fitgui {
namespace {

constexpr int recentCount = 8;
const QString projectSuffix = QStringLiteral("isofit");

QSettings settings() {
    return QSettings(QStringLiteral("Isoberg"), QStringLiteral("isoberg-fit-gui"));
}

// The suffix of a file dialog's filter, "png" of "PNG image (*.png)".
QString suffixOfFilter(const QString& filter) {
    const qsizetype star = filter.indexOf(QStringLiteral("*."));
    if (star < 0) {
        return {};
    }
    const qsizetype end = filter.indexOf(QLatin1Char(')'), star);
    return filter.mid(star + 2, end < 0 ? -1 : end - star - 2);
}

// A name typed without a suffix gets the suffix of the chosen format, as Save does.
QString withSuffix(const QString& path, const QString& filter) {
    if (!QFileInfo(path).suffix().isEmpty()) {
        return path;
    }
    const QString suffix = suffixOfFilter(filter);
    return suffix.isEmpty() ? path : path + QLatin1Char('.') + suffix;
}

// An import layout as the settings keep it, for the next file of the same header.
QVariantMap layoutSettings(const ImportLayout& layout) {
    QVariantList roles;
    for (const std::optional<Column>& role : layout.roles) {
        roles << (role ? static_cast<int>(*role) : -1);
    }
    return {{QStringLiteral("delimiter"), static_cast<int>(layout.delimiter)},
            {QStringLiteral("decimalComma"), layout.decimalComma},
            {QStringLiteral("headerLine"),
             layout.headerLine ? static_cast<int>(*layout.headerLine) : -1},
            {QStringLiteral("roles"), roles},
            {QStringLiteral("pressureUnit"), QString::fromStdString(layout.pressureUnit)},
            {QStringLiteral("volumeUnit"), QString::fromStdString(layout.volumeUnit)}};
}

// A stored layout, where it still fits the file (as many columns); else the guessed one.
ImportLayout layoutFromSettings(const QVariantMap& stored, const ImportLayout& guessed) {
    ImportLayout layout;
    const int delimiter = stored.value(QStringLiteral("delimiter")).toInt();
    if (delimiter < 0 || delimiter > static_cast<int>(Delimiter::Blanks)) {
        return guessed;
    }
    layout.delimiter = static_cast<Delimiter>(delimiter);
    layout.decimalComma = stored.value(QStringLiteral("decimalComma")).toBool();
    const int header = stored.value(QStringLiteral("headerLine")).toInt();
    if (header >= 0) {
        layout.headerLine = static_cast<std::size_t>(header);
    } else {
        layout.headerLine.reset();
    }
    for (const QVariant& role : stored.value(QStringLiteral("roles")).toList()) {
        const int column = role.toInt();
        layout.roles.push_back(column >= 0 && column < static_cast<int>(dataColumnCount)
                                   ? std::optional(static_cast<Column>(column))
                                   : std::nullopt);
    }
    layout.pressureUnit = stored.value(QStringLiteral("pressureUnit")).toString().toStdString();
    layout.volumeUnit = stored.value(QStringLiteral("volumeUnit")).toString().toStdString();
    return layout.roles.size() == guessed.roles.size() ? layout : guessed;
}

// The page a plot is written on: its size in millimetres and, for PNG, its resolution, as the
// user gives them (the last ones given, else the plot's size on screen at 300 dpi). Nothing
// when the user cancels.
std::optional<PageFormat> askPageFormat(QWidget& parent, const QCustomPlot& plot,
                                        const QString& suffix) {
    QSettings stored = settings();
    QDialog dialog(&parent);
    dialog.setWindowTitle(QObject::tr("Export Plot"));
    auto* form = new QFormLayout(&dialog);
    const auto box = [&dialog](const QString& name, double lowest, double highest, double value,
                               const QString& unit) {
        auto* spin = new QDoubleSpinBox(&dialog);
        spin->setObjectName(name);
        // A point, whatever the desktop's locale.
        spin->setLocale(QLocale::c());
        spin->setDecimals(0);
        spin->setRange(lowest, highest);
        spin->setValue(value);
        spin->setSuffix(unit);
        return spin;
    };
    constexpr double mmPerPixel = 25.4 / 96.0;
    QDoubleSpinBox* width =
        box(QStringLiteral("exportWidth"), 10, 2000,
            stored.value(QStringLiteral("exportWidthMm"), std::round(plot.width() * mmPerPixel))
                .toDouble(),
            QStringLiteral(" mm"));
    QDoubleSpinBox* height =
        box(QStringLiteral("exportHeight"), 10, 2000,
            stored.value(QStringLiteral("exportHeightMm"), std::round(plot.height() * mmPerPixel))
                .toDouble(),
            QStringLiteral(" mm"));
    QDoubleSpinBox* dpi =
        box(QStringLiteral("exportDpi"), 10, 2400,
            stored.value(QStringLiteral("exportDpi"), 300.0).toDouble(), QStringLiteral(" dpi"));
    dpi->setEnabled(suffix == QLatin1String("png"));
    dpi->setToolTip(QObject::tr("The pixels per inch of a PNG; PDF and SVG are vector pages of "
                                "the size"));
    form->addRow(QObject::tr("Width"), width);
    form->addRow(QObject::tr("Height"), height);
    form->addRow(QObject::tr("Resolution"), dpi);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    stored.setValue(QStringLiteral("exportWidthMm"), width->value());
    stored.setValue(QStringLiteral("exportHeightMm"), height->value());
    stored.setValue(QStringLiteral("exportDpi"), dpi->value());
    return PageFormat{width->value(), height->value(), dpi->value()};
}

} // namespace

ProjectFiles::ProjectFiles(QMainWindow& window, DataTableModel& model, DataTableView& table,
                           ModelDock& modelDock, QMenu& recentMenu)
    : QObject(&window), window_(window), model_(model), table_(table), modelDock_(modelDock),
      recentMenu_(recentMenu) {
    recent_ = settings().value(QStringLiteral("recentFiles")).toStringList();
    rebuildRecentMenu();
    // Once rows are added or removed the file's other columns no longer line up with the table.
    for (const auto signal :
         {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
        connect(&model_, signal, this, [this] { unread_.clear(); });
    }
}

bool ProjectFiles::openPath(const QString& path) {
    table_.commitOpenEditor();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        QMessageBox::warning(&window_, tr("Open"),
                             tr("Could not open %1: %2").arg(path, file.errorString()));
        return false;
    }
    const QByteArray content = file.readAll();
    if (content.trimmed().startsWith('{')) {
        QString error;
        const auto project = readProjectJson(content, error);
        if (!project) {
            QMessageBox::warning(&window_, tr("Open"),
                                 tr("Could not read %1: %2").arg(path, error));
            return false;
        }
        pressureUnit_ = project->pressureUnit;
        volumeUnit_ = project->volumeUnit;
        comments_ = project->comments;
        modelDock_.setGaugeSource({});
        modelDock_.setChoices(project->choices);
        model_.resetRows(project->rows);
        unread_.clear();
        setCurrentPath(path, true);
    } else {
        const std::string text = content.toStdString();
        // Computed energies are another program's to fit: say so, and how.
        if (isEnergyVolumeHeader(splitTable(text).header)) {
            QMessageBox::information(
                &window_, tr("Open"),
                tr("%1 holds computed energies (columns V and E), not measured pressures: this "
                   "window fits P–V data. Fit the energies with\n\n    isoberg-fit --energy %2")
                    .arg(QFileInfo(path).fileName(), path));
            return false;
        }
        std::string error;
        auto block = readSheetText(text, {}, error);
        if (!block) {
            // Columns not named as expected: the import dialog asks what each holds.
            block = importBlock(text);
            if (!block) {
                return false;
            }
        }
        return takeDataBlock(std::move(*block), path);
    }
    finishOpening(path);
    return true;
}

bool ProjectFiles::takeDataBlock(SheetBlock block, const QString& path) {
    pressureUnit_ = block.pressureUnit;
    volumeUnit_ = block.volumeUnit;
    // A data file starts from what its own columns and header say: the form and the
    // weighting stay as the user chose them, the thermal model, the units, the gauge and
    // every parameter's value are the new file's.
    const FitChoices previous = modelDock_.choices();
    FitChoices choices;
    choices.eosType = previous.eosType;
    choices.eosOrder = previous.eosOrder;
    choices.weighting = previous.weighting;
    choices.esdScaling = previous.esdScaling;
    choices.gauge = block.gaugeKind;
    const DataFileHeader& header = block.header;
    if (header.formulaUnits) {
        choices.z = shortestText(*header.formulaUnits);
    }
    if (header.atomsPerFormulaUnit) {
        choices.natoms = shortestText(*header.atomsPerFormulaUnit);
    }
    if (header.volumeUnit) {
        choices.volumeUnit = *header.volumeUnit;
    }
    comments_ = header.comments;
    modelDock_.setGaugeSource({});
    modelDock_.setFromFile(header);
    modelDock_.setChoices(choices);
    model_.resetRows(std::move(block.rows));
    setCurrentPath(path, false);
    unread_ = std::move(block.unreadColumns);
    finishOpening(path);
    return true;
}

void ProjectFiles::finishOpening(const QString& path) {
    addRecent(path);
    updateTitle();
    if (unread_.empty()) {
        window_.statusBar()->showMessage(tr("Opened %1").arg(QFileInfo(path).fileName()), 3000);
    } else {
        // Columns of other names are not lost from sight: a gauge's may go into the gauge column.
        QStringList names;
        for (const SheetBlock::UnreadColumn& column : unread_) {
            names << QString::fromStdString(column.name);
        }
        window_.statusBar()->showMessage(
            tr("Opened %1; not read: %2 (Edit ▸ Read Column as Gauge puts one in the gauge "
               "column)")
                .arg(QFileInfo(path).fileName(), names.join(QStringLiteral(", "))),
            10000);
    }
}

bool ProjectFiles::saveProjectTo(const QString& path) {
    table_.commitOpenEditor();
    Project project;
    project.rows = model_.rows();
    project.choices = modelDock_.choices();
    project.pressureUnit = pressureUnit_;
    project.volumeUnit = volumeUnit_;
    project.comments = comments_;
    const QByteArray json = projectJson(project);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit()) {
        QMessageBox::warning(&window_, tr("Save Project"),
                             tr("Could not write %1: %2").arg(path, file.errorString()));
        return false;
    }
    model_.undoStack().setClean();
    setCurrentPath(path, true);
    addRecent(path);
    updateTitle();
    window_.statusBar()->showMessage(tr("Saved %1").arg(QFileInfo(path).fileName()), 3000);
    return true;
}

std::optional<SheetBlock> ProjectFiles::importBlock(const std::string& text) {
    // A file of a header seen before starts from the layout chosen for it then.
    const ImportLayout guessed = guessLayout(text);
    const std::vector<std::string_view> lines = dataLines(text);
    const QString headerText = guessed.headerLine && !lines.empty()
                                   ? QString::fromStdString(std::string(lines.front()))
                                   : QString();
    QSettings stored = settings();
    const QString key =
        QStringLiteral("importLayouts/") +
        QString::fromLatin1(
            QCryptographicHash::hash(headerText.toUtf8(), QCryptographicHash::Sha1).toHex());
    ImportLayout start = guessed;
    if (!headerText.isEmpty() && stored.contains(key)) {
        start = layoutFromSettings(stored.value(key).toMap(), guessed);
    }
    ImportDialog dialog(text, start, &window_);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const ImportLayout chosen = dialog.layout();
    if (!headerText.isEmpty()) {
        stored.setValue(key, layoutSettings(chosen));
    }
    return blockOfLayout(text, chosen);
}

void ProjectFiles::importDialog() {
    if (!maybeSave()) {
        return;
    }
    const QString path =
        QFileDialog::getOpenFileName(&window_, tr("Import Data"), QFileInfo(path_).absolutePath(),
                                     tr("Data files (*.csv *.txt *.dat *.tsv);;All files (*)"));
    if (path.isEmpty()) {
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        QMessageBox::warning(&window_, tr("Import Data"),
                             tr("Could not open %1: %2").arg(path, file.errorString()));
        return;
    }
    if (auto block = importBlock(file.readAll().toStdString())) {
        takeDataBlock(std::move(*block), path);
    }
}

void ProjectFiles::openDialog() {
    if (!maybeSave()) {
        return;
    }
    const QString path = QFileDialog::getOpenFileName(
        &window_, tr("Open"), QFileInfo(path_).absolutePath(),
        tr("Data and projects (*.csv *.txt *.dat *.%1);;All files (*)").arg(projectSuffix));
    if (!path.isEmpty()) {
        openPath(path);
    }
}

bool ProjectFiles::save() {
    table_.commitOpenEditor();
    // A data file is never overwritten by a project: its first save asks for a project name.
    if (path_.isEmpty() || !pathIsProject_) {
        return saveAs();
    }
    return saveProjectTo(path_);
}

bool ProjectFiles::saveAs() {
    table_.commitOpenEditor();
    QString suggestion;
    if (!path_.isEmpty()) {
        const QFileInfo info(path_);
        suggestion = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
                     QLatin1Char('.') + projectSuffix;
    }
    const QString filter = tr("Isoberg Fit project (*.%1)").arg(projectSuffix);
    const QString path =
        QFileDialog::getSaveFileName(&window_, tr("Save Project"), suggestion, filter);
    if (path.isEmpty()) {
        return false;
    }
    return saveProjectTo(withSuffix(path, filter));
}

void ProjectFiles::newProject() {
    if (!maybeSave()) {
        return;
    }
    pressureUnit_.clear();
    volumeUnit_.clear();
    comments_.clear();
    modelDock_.setChoices(FitChoices{});
    model_.resetRows({});
    unread_.clear();
    setCurrentPath(QString(), false);
    updateTitle();
}

bool ProjectFiles::maybeSave() {
    table_.commitOpenEditor();
    updateTitle();
    if (!window_.isWindowModified()) {
        return true;
    }
    const auto answer = QMessageBox::warning(
        &window_, tr("Isoberg Fit"), tr("The project has unsaved changes. Save them?"),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Save) {
        return save();
    }
    return answer == QMessageBox::Discard;
}

namespace {

// The report of a converged fit in the format of its file's suffix: the model file for
// isoberg-table, or the text or CSV report.
template <class Fit>
std::string reportText(const Fit& fit, const PvData& data, ReportFormat format) {
    std::ostringstream out;
    if (format == ReportFormat::Json) {
        // The model file names the scale that made the pressures, as isoberg-fit's does.
        ModelFile file = modelFileOf(fit);
        if (!data.pressureScale.empty()) {
            file.pressureScale = data.pressureScale;
        }
        out << modelJsonText(file, 2) << '\n';
    } else if constexpr (std::is_same_v<Fit, PvtFitResult>) {
        writePvtFitReport(fit, data, format, out);
    } else {
        writeFitReport(fit, data, format, out);
    }
    return out.str();
}

} // namespace

void ProjectFiles::exportResults(const FitResult& fit, const PvData& data) {
    exportReport(fit.converged(), fit.message,
                 [&](ReportFormat format) { return reportText(fit, data, format); });
}

void ProjectFiles::exportResults(const PvtFitResult& fit, const PvData& data) {
    exportReport(fit.converged(), fit.message,
                 [&](ReportFormat format) { return reportText(fit, data, format); });
}

void ProjectFiles::exportReport(bool converged, const std::string& failure,
                                const std::function<std::string(ReportFormat)>& report) {
    table_.commitOpenEditor();
    if (!converged) {
        QMessageBox::information(
            &window_, tr("Export Results"),
            tr("There is no fit to export: %1").arg(QString::fromStdString(failure)));
        return;
    }
    QString filter;
    const QString chosen = QFileDialog::getSaveFileName(
        &window_, tr("Export Results"), QString(),
        tr("Text report (*.txt);;CSV (*.csv);;Model JSON for isoberg-table (*.json)"), &filter);
    if (chosen.isEmpty()) {
        return;
    }
    const QString path = withSuffix(chosen, filter);
    const QString suffix = QFileInfo(path).suffix().toLower();
    const ReportFormat format = suffix == QStringLiteral("json")  ? ReportFormat::Json
                                : suffix == QStringLiteral("csv") ? ReportFormat::Csv
                                                                  : ReportFormat::Table;
    QSaveFile file(path);
    const std::string text = report(format);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !file.commit()) {
        QMessageBox::warning(&window_, tr("Export Results"),
                             tr("Could not write %1: %2").arg(path, file.errorString()));
        return;
    }
    window_.statusBar()->showMessage(tr("Results written to %1").arg(path), 4000);
}

void ProjectFiles::readColumnAsGauge() {
    table_.commitOpenEditor();
    if (unread_.empty()) {
        window_.statusBar()->showMessage(
            tr("The data file opened has no columns besides the table's, or rows were added or "
               "removed since it was opened"),
            6000);
        return;
    }
    QStringList names;
    for (const SheetBlock::UnreadColumn& column : unread_) {
        names << QString::fromStdString(column.name);
    }
    bool chosen = false;
    const QString name = QInputDialog::getItem(
        &window_, tr("Read Column as Gauge"),
        tr("The file's column to read as the gauge's readings:"), names, 0, false, &chosen);
    if (!chosen) {
        return;
    }
    const auto& column = unread_[static_cast<std::size_t>(names.indexOf(name))];
    SheetBlock block;
    block.columns = {Column::Gauge};
    for (const std::string& cell : column.cells) {
        DataRow row;
        row.cells[static_cast<std::size_t>(Column::Gauge)] = cell;
        block.rows.push_back(std::move(row));
    }
    modelDock_.setGaugeSource(column.name);
    model_.pasteBlock(0, block);
    window_.statusBar()->showMessage(
        tr("%1 is in the gauge column: say what it holds under Gauge in the Model panel").arg(name),
        6000);
}

void ProjectFiles::exportPlot(QCustomPlot& plot) {
    table_.commitOpenEditor();
    QString filter;
    const QString chosen =
        QFileDialog::getSaveFileName(&window_, tr("Export Plot"), QString(),
                                     tr("PDF (*.pdf);;PNG image (*.png);;SVG (*.svg)"), &filter);
    if (chosen.isEmpty()) {
        return;
    }
    const QString path = withSuffix(chosen, filter);
    const auto format = askPageFormat(window_, plot, QFileInfo(path).suffix().toLower());
    if (!format) {
        return;
    }
    QString error;
    if (!isoberg::exportPlot(plot, path, *format, error)) {
        QMessageBox::warning(&window_, tr("Export Plot"),
                             tr("Could not write %1: %2").arg(path, error));
        return;
    }
    window_.statusBar()->showMessage(tr("Plot written to %1").arg(path), 4000);
}

void ProjectFiles::setCurrentPath(const QString& path, bool isProject) {
    path_ = path;
    pathIsProject_ = isProject;
}

void ProjectFiles::updateTitle() {
    const QString name = path_.isEmpty() ? tr("Untitled") : QFileInfo(path_).fileName();
    window_.setWindowTitle(name + QStringLiteral("[*] — Isoberg Fit"));
    window_.setWindowModified(!model_.undoStack().isClean());
}

void ProjectFiles::addRecent(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    recent_.removeAll(absolute);
    recent_.prepend(absolute);
    while (recent_.size() > recentCount) {
        recent_.removeLast();
    }
    settings().setValue(QStringLiteral("recentFiles"), recent_);
    rebuildRecentMenu();
}

void ProjectFiles::rebuildRecentMenu() {
    recentMenu_.clear();
    for (int i = 0; i < recent_.size(); ++i) {
        const QString path = recent_[i];
        recentMenu_.addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(path).fileName()),
                              this, [this, path] {
                                  if (maybeSave()) {
                                      openPath(path);
                                  }
                              });
    }
    recentMenu_.setEnabled(!recent_.isEmpty());
}

} // namespace isoberg::fitgui

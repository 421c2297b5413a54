#include "data_table_model.h"

#include "model/number_text.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QStyle>

#include <algorithm>
#include <array>
#include <cstddef>

namespace isoberg::fitgui {
namespace {

class CellCommand final : public QUndoCommand {
  public:
    CellCommand(DataTableModel& model, int row, int column, std::string before, std::string after)
        : model_(model), row_(row), column_(column), before_(std::move(before)),
          after_(std::move(after)) {
        setText(QStringLiteral("Cell Edit"));
    }
    void redo() override { model_.applyCell(row_, column_, after_); }
    void undo() override { model_.applyCell(row_, column_, before_); }

  private:
    DataTableModel& model_;
    int row_, column_;
    std::string before_, after_;
};

class UseCommand final : public QUndoCommand {
  public:
    UseCommand(DataTableModel& model, int row, bool use) : model_(model), row_(row), use_(use) {
        setText(use ? QStringLiteral("Point Used") : QStringLiteral("Point Left Out"));
    }
    void redo() override { model_.applyUse(row_, use_); }
    void undo() override { model_.applyUse(row_, !use_); }

  private:
    DataTableModel& model_;
    int row_;
    bool use_;
};

// Inserting and removing rows are one command run either way round.
class RowsCommand final : public QUndoCommand {
  public:
    RowsCommand(DataTableModel& model, int row, std::vector<DataRow> rows, bool insert)
        : model_(model), row_(row), rows_(std::move(rows)), insert_(insert) {
        setText(insert ? QStringLiteral("Rows Added") : QStringLiteral("Rows Deleted"));
    }
    void redo() override { apply(insert_); }
    void undo() override { apply(!insert_); }

  private:
    void apply(bool insert) {
        if (insert) {
            model_.applyInsert(row_, rows_);
        } else {
            model_.applyRemove(row_, static_cast<int>(rows_.size()));
        }
    }
    DataTableModel& model_;
    int row_;
    std::vector<DataRow> rows_;
    bool insert_;
};

std::size_t at(int i) {
    return static_cast<std::size_t>(i);
}

} // namespace

DataTableModel::DataTableModel(QObject* parent) : QAbstractTableModel(parent) {}

int DataTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int DataTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : firstResidualColumn + residualColumnCount;
}

QVariant DataTableModel::data(const QModelIndex& cell, int role) const {
    if (!cell.isValid()) {
        return {};
    }
    const std::size_t row = at(cell.row());
    const int column = cell.column();
    const DataRow& data = rows_[row];
    const RowReading& reading = readings()[row];
    const bool bad = reading.status == RowReading::Status::Bad;
    if (column == useColumn) {
        switch (role) {
        case Qt::CheckStateRole:
            return data.use ? Qt::Checked : Qt::Unchecked;
        case Qt::DecorationRole:
            if (bad) {
                return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
            }
            return {};
        case Qt::ToolTipRole:
            if (bad) {
                return QStringLiteral("Left out of the fit: ") +
                       QString::fromStdString(reading.reason);
            }
            return data.use ? QStringLiteral("Used in the fit: untick to leave it out")
                            : QStringLiteral("Left out of the fit: tick to use it");
        default:
            return {};
        }
    }
    const GaugeMark* mark = row < gaugeMarks_.size() ? &gaugeMarks_[row] : nullptr;
    const bool gauged = mark != nullptr && mark->P.has_value();
    if (column >= gaugePressureColumn && column < firstResidualColumn) {
        const bool sigma = column != gaugePressureColumn;
        switch (role) {
        case Qt::DisplayRole:
            if (!gauged) {
                return {};
            }
            return QString::fromStdString(sigma ? roundedText(*mark->sigP, 3)
                                                : roundedText(*mark->P, 5));
        case Qt::ToolTipRole:
            if (!gauged) {
                return {};
            }
            return mark->made;
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return {};
        }
    }
    if (column < gaugePressureColumn) {
        const auto dataColumn = static_cast<Column>(column - firstDataColumn);
        // The typed P of a row whose P the gauge made is kept, and shown as not fitted.
        const bool unusedP = gauged && dataColumn == Column::P;
        // A T outside the scale's temperatures is marked, never silently extrapolated.
        const QString outside = dataColumn == Column::T ? temperatureMark(cell.row()) : QString();
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return QString::fromStdString(data.cells[static_cast<std::size_t>(dataColumn)]);
        case Qt::ToolTipRole:
            if (bad) {
                return QStringLiteral("Left out of the fit: ") +
                       QString::fromStdString(reading.reason);
            }
            if (!outside.isEmpty()) {
                return outside;
            }
            if (unusedP) {
                return QStringLiteral("The file's P, not used: the fit takes P = %1 GPa from %2 "
                                      "(the gauge's P column)")
                    .arg(QString::fromStdString(esdNotation(*mark->P, *mark->sigP)), gaugeScale_);
            }
            if (dataColumn == Column::Gauge && gauged) {
                return mark->made;
            }
            return {};
        case Qt::DecorationRole:
            if (!bad && !outside.isEmpty()) {
                return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
            }
            return {};
        case Qt::BackgroundRole:
            if (bad && reading.badColumn == dataColumn) {
                return QBrush(QColor(255, 205, 205));
            }
            if (bad) {
                return QBrush(QColor(255, 235, 235));
            }
            if (!outside.isEmpty()) {
                return QBrush(QColor(255, 236, 179));
            }
            return {};
        case Qt::ForegroundRole:
            if (bad) {
                return QBrush(QColor(150, 0, 0));
            }
            if (!data.use || unusedP) {
                return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
            }
            return {};
        case Qt::FontRole:
            if (unusedP) {
                QFont font;
                font.setStrikeOut(true);
                return font;
            }
            return {};
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return {};
        }
    }
    const auto& residual = row < residuals_.size() ? residuals_[row] : std::nullopt;
    switch (role) {
    case Qt::DisplayRole:
        if (!residual) {
            return {};
        }
        switch (column - firstResidualColumn) {
        case 0:
            return QString::fromStdString(roundedText(residual->pressureAtVolume, 5));
        case 1:
            return QString::fromStdString(roundedText(residual->pressureDifference, 4));
        default:
            return QString::fromStdString(roundedText(residual->weighted, 4));
        }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
    default:
        return {};
    }
}

void DataTableModel::setGaugeMarks(std::vector<GaugeMark> marks, const QString& scale) {
    if (marks == gaugeMarks_ && scale == gaugeScale_) {
        return;
    }
    gaugeMarks_ = std::move(marks);
    gaugeScale_ = scale;
    if (rowCount() > 0) {
        emit dataChanged(index(0, firstDataColumn), index(rowCount() - 1, firstResidualColumn - 1),
                         {Qt::DisplayRole, Qt::ToolTipRole, Qt::DecorationRole, Qt::BackgroundRole,
                          Qt::ForegroundRole, Qt::FontRole});
    }
}

QString DataTableModel::temperatureMark(int row) const {
    const auto r = static_cast<std::size_t>(row);
    return r < gaugeMarks_.size() ? gaugeMarks_[r].outside : QString();
}

bool DataTableModel::setData(const QModelIndex& cell, const QVariant& value, int role) {
    if (!cell.isValid()) {
        return false;
    }
    const int column = cell.column();
    if (column == useColumn && role == Qt::CheckStateRole) {
        setUse(cell.row(), value.value<Qt::CheckState>() == Qt::Checked);
        return true;
    }
    if (column >= firstDataColumn && column < gaugePressureColumn && role == Qt::EditRole) {
        const std::string after = value.toString().toStdString();
        const std::string& before = rows_[at(cell.row())].cells[at(column - firstDataColumn)];
        if (after != before) {
            undoStack_.push(new CellCommand(*this, cell.row(), column, before, after));
        }
        return true;
    }
    return false;
}

QVariant DataTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole) {
            return section + 1;
        }
        return {};
    }
    // One title and one tip for every column, so that a column added is not shown under the
    // next one's title; the data columns' titles are the data sheet's.
    constexpr std::size_t columns = firstResidualColumn + residualColumnCount;
    static constexpr std::array<const char*, columns - dataColumnCount> otherTitles{
        "use", "P gauge", "σP gauge", "P(Vobs)", "ΔP", "w. res."};
    static constexpr std::array<const char*, columns> tips{
        "Tick to use the point in the fit",
        "Pressure, in the unit of K0",
        "Standard deviation of P; empty or 0: P is exact",
        "Volume, in the unit of V0",
        "Standard deviation of V; empty or 0: V is exact",
        "Temperature in K (optional; the used points share one unless a thermal model is chosen)",
        "Standard deviation of T; empty or 0: T is exact",
        "A pressure gauge's reading (the Model panel's Gauge: a standard's cell volume, its "
        "lattice parameter, an optical line or the anvils' Raman edge), from which the scale "
        "gives P",
        "Standard deviation of the gauge's reading",
        "The unit cell's edge a in Å; a row's cell gives its V and σV where it has no V",
        "Standard deviation of a; empty or 0: a is exact",
        "The cell's edge b in Å (empty where the crystal system makes it a)",
        "Standard deviation of b",
        "The cell's edge c in Å (empty where the crystal system makes it a)",
        "Standard deviation of c",
        "The cell's angle α between b and c, in degrees (empty where the crystal system fixes it)",
        "Standard deviation of α",
        "The cell's angle β between a and c, in degrees (empty where the crystal system fixes it)",
        "Standard deviation of β",
        "The cell's angle γ between a and b, in degrees (empty where the crystal system fixes it)",
        "Standard deviation of γ",
        "The pressure the scale gives from the gauge's reading at the row's T: the one the fit "
        "takes in place of the row's P",
        "Standard deviation of the gauge's pressure, from the reading's and T's",
        "Pressure of the fitted curve at the observed volume",
        "P(Vobs) minus the observed pressure: calculated minus observed, as isoberg-fit's "
        "dP",
        "The point's residual in units of its own errors"};
    if (section < 0 || static_cast<std::size_t>(section) >= columns) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        const auto c = static_cast<std::size_t>(section);
        if (section >= firstDataColumn && section < gaugePressureColumn) {
            const std::string_view title =
                columnTitle(static_cast<Column>(section - firstDataColumn));
            return QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
        }
        return QString::fromUtf8(otherTitles[section < firstDataColumn ? c : c - dataColumnCount]);
    }
    if (role == Qt::ToolTipRole) {
        return QString::fromUtf8(tips[static_cast<std::size_t>(section)]);
    }
    return {};
}

Qt::ItemFlags DataTableModel::flags(const QModelIndex& cell) const {
    if (!cell.isValid()) {
        return Qt::NoItemFlags;
    }
    const Qt::ItemFlags base = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (cell.column() == useColumn) {
        return base | Qt::ItemIsUserCheckable;
    }
    if (cell.column() < gaugePressureColumn) {
        return base | Qt::ItemIsEditable;
    }
    return base;
}

const std::vector<RowReading>& DataTableModel::readings() const {
    if (stale_) {
        readAgain();
    }
    return readings_;
}

const std::optional<CellSource>& DataTableModel::cellSource() const {
    readings();
    return cells_.source;
}

void DataTableModel::readAgain() const {
    cells_ = readSheetCells(rows_);
    readings_.clear();
    readings_.reserve(rows_.size());
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        readings_.push_back(readRow(rows_[r], cells_.rows[r]));
    }
    stale_ = false;
}

void DataTableModel::cellsEdited() {
    stale_ = true;
    if (!rows_.empty()) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, firstResidualColumn - 1));
    }
}

void DataTableModel::resetRows(std::vector<DataRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    readAgain();
    residuals_.clear();
    endResetModel();
    undoStack_.clear();
    emit sheetChanged();
}

void DataTableModel::insertBlankRows(int row, int count) {
    undoStack_.push(new RowsCommand(*this, row, std::vector<DataRow>(at(count)), true));
}

void DataTableModel::removeRowRange(int row, int count) {
    if (count <= 0) {
        return;
    }
    const auto first = rows_.begin() + row;
    undoStack_.push(new RowsCommand(*this, row, std::vector<DataRow>(first, first + count), false));
}

void DataTableModel::setUse(int row, bool use) {
    if (rows_[at(row)].use != use) {
        undoStack_.push(new UseCommand(*this, row, use));
    }
}

int DataTableModel::pasteBlock(int row, const SheetBlock& block) {
    const auto lines = static_cast<int>(block.rows.size());
    if (lines == 0) {
        return 0;
    }
    undoStack_.beginMacro(QStringLiteral("Paste"));
    const int missing = row + lines - rowCount();
    if (missing > 0) {
        insertBlankRows(rowCount(), missing);
    }
    for (int i = 0; i < lines; ++i) {
        const DataRow& pasted = block.rows[at(i)];
        for (const Column column : block.columns) {
            const int target = firstDataColumn + static_cast<int>(column);
            setData(index(row + i, target),
                    QString::fromStdString(pasted.cells[static_cast<std::size_t>(column)]),
                    Qt::EditRole);
        }
        if (block.givesUse) {
            setUse(row + i, pasted.use);
        }
    }
    undoStack_.endMacro();
    return lines;
}

void DataTableModel::setResiduals(std::vector<std::optional<PointResidual>> residuals) {
    residuals_ = std::move(residuals);
    if (!rows_.empty()) {
        emit dataChanged(index(0, firstResidualColumn),
                         index(rowCount() - 1, firstResidualColumn + residualColumnCount - 1),
                         {Qt::DisplayRole});
    }
}

void DataTableModel::applyCell(int row, int column, const std::string& text) {
    rows_[at(row)].cells[at(column - firstDataColumn)] = text;
    if (cellColumnOf(static_cast<Column>(column - firstDataColumn))) {
        cellsEdited();
    } else {
        reread(row);
        emit dataChanged(index(row, 0), index(row, firstResidualColumn - 1));
    }
    emit sheetChanged();
}

void DataTableModel::applyUse(int row, bool use) {
    rows_[at(row)].use = use;
    emit dataChanged(index(row, 0), index(row, firstResidualColumn - 1));
    emit sheetChanged();
}

void DataTableModel::applyInsert(int row, const std::vector<DataRow>& rows) {
    readings();
    beginInsertRows({}, row, row + static_cast<int>(rows.size()) - 1);
    rows_.insert(rows_.begin() + row, rows.begin(), rows.end());
    readings_.insert(readings_.begin() + row, rows.size(), RowReading{});
    cells_.rows.insert(cells_.rows.begin() + row, rows.size(), RowCell{});
    residuals_.clear();
    // Rows of cells change what the others' are read as.
    stale_ = std::any_of(rows.begin(), rows.end(), hasCellText);
    for (int i = 0; i < static_cast<int>(rows.size()) && !stale_; ++i) {
        reread(row + i);
    }
    endInsertRows();
    emit sheetChanged();
}

void DataTableModel::applyRemove(int row, int count) {
    readings();
    beginRemoveRows({}, row, row + count - 1);
    const bool cells = std::any_of(rows_.begin() + row, rows_.begin() + row + count, hasCellText);
    rows_.erase(rows_.begin() + row, rows_.begin() + row + count);
    readings_.erase(readings_.begin() + row, readings_.begin() + row + count);
    cells_.rows.erase(cells_.rows.begin() + row, cells_.rows.begin() + row + count);
    residuals_.clear();
    endRemoveRows();
    if (cells) {
        cellsEdited();
    }
    emit sheetChanged();
}

void DataTableModel::reread(int row) {
    readings();
    readings_[at(row)] = readRow(rows_[at(row)], cells_.rows[at(row)]);
}

} // namespace isoberg::fitgui

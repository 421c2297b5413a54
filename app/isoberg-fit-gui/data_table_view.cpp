#include "data_table_view.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <set>

namespace isoberg::fitgui {

DataTableView::DataTableView(DataTableModel& model, QWidget* parent)
    : QTableView(parent), model_(model) {
    setObjectName(QStringLiteral("dataTable"));
    setModel(&model_);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setDefaultSectionSize(
        fontMetrics().horizontalAdvance(QStringLiteral("-00.0000")) + 10);
    setColumnWidth(DataTableModel::useColumn, style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                                                  style()->pixelMetric(QStyle::PM_SmallIconSize) +
                                                  16);
    // The residuals are written with at most 5 significant digits: room for the longest such
    // text, "-1.2345e-05".
    for (int c = DataTableModel::firstResidualColumn; c < model_.columnCount(); ++c) {
        setColumnWidth(c, fontMetrics().horizontalAdvance(QStringLiteral("-0.0000e-00")) + 12);
    }
    // The cell's columns beside V, which a row's cell gives where it has none.
    for (const CellParameter parameter : allCellParameters) {
        for (const Column column : {columnOf(isoberg::valueColumnOf(parameter)),
                                    columnOf(isoberg::sigmaColumnOf(parameter))}) {
            const int logical = DataTableModel::firstDataColumn + static_cast<int>(column);
            horizontalHeader()->moveSection(
                horizontalHeader()->visualIndex(logical),
                DataTableModel::firstDataColumn + static_cast<int>(Column::SigV) + 1 +
                    static_cast<int>(column) - static_cast<int>(Column::A));
        }
    }
    showGaugePressures(false);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    for (const CellParameter parameter : allCellParameters) {
        const std::string_view title = columnTitle(columnOf(isoberg::valueColumnOf(parameter)));
        auto* action = new QAction(
            QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())), this);
        action->setObjectName(QStringLiteral("showCellColumn_") +
                              QString::fromUtf8(cellParameterName(parameter).data()));
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, parameter](bool shown) {
            cellsAsked_[static_cast<std::size_t>(parameter)] = shown;
            showCellColumns();
            if (shown) {
                scrollTo(model_.index(std::max(currentIndex().row(), 0),
                                      DataTableModel::firstDataColumn +
                                          static_cast<int>(columnOf(valueColumnOf(parameter)))));
            }
        });
        cellActions_.push_back(action);
    }
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
        cellsAsked_.fill(false);
        showCellColumns();
        fitColumnsToContent();
    });
    connect(&model_, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& first) {
        if (first.column() < DataTableModel::gaugePressureColumn) {
            showCellColumns();
            fitColumnsToContent();
        }
    });
    for (const auto signal :
         {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
        connect(&model_, signal, this, &DataTableView::showCellColumns);
    }
    showCellColumns();
}

void DataTableView::showCellColumns() {
    const auto& rows = model_.rows();
    for (const CellParameter parameter : allCellParameters) {
        const auto p = static_cast<std::size_t>(parameter);
        const std::array<Column, 2> pair{columnOf(isoberg::valueColumnOf(parameter)),
                                         columnOf(isoberg::sigmaColumnOf(parameter))};
        const bool holdsText = std::any_of(rows.begin(), rows.end(), [&pair](const DataRow& row) {
            return std::any_of(pair.begin(), pair.end(), [&row](Column column) {
                return row.cells[static_cast<std::size_t>(column)].find_first_not_of(" \t") !=
                       std::string::npos;
            });
        });
        // A column once in view stays there, also when its last value is taken out.
        cellsAsked_[p] = cellsAsked_[p] || holdsText;
        const bool shown = cellsAsked_[p];
        for (const Column column : pair) {
            setColumnHidden(DataTableModel::firstDataColumn + static_cast<int>(column), !shown);
        }
        QAction* action = cellActions_[p];
        action->setChecked(shown);
        action->setEnabled(!holdsText);
        action->setToolTip(holdsText ? tr("The column holds values, so it stays in view")
                                     : tr("Shows or hides the column and its sigma's"));
    }
}

std::vector<Column> DataTableView::shownColumnsFrom(Column column) const {
    const QHeaderView& header = *horizontalHeader();
    std::vector<Column> columns;
    for (int v = header.visualIndex(DataTableModel::firstDataColumn + static_cast<int>(column));
         v < header.count(); ++v) {
        const int c = header.logicalIndex(v);
        if (c >= DataTableModel::firstDataColumn && c < DataTableModel::gaugePressureColumn &&
            !isColumnHidden(c)) {
            columns.push_back(static_cast<Column>(c - DataTableModel::firstDataColumn));
        }
    }
    return columns;
}

void DataTableView::showGaugePressures(bool shown) {
    for (const int column :
         {DataTableModel::gaugePressureColumn, DataTableModel::gaugePressureColumn + 1}) {
        setColumnHidden(column, !shown);
    }
}

void DataTableView::commitOpenEditor() {
    if (state() != QAbstractItemView::EditingState) {
        return;
    }
    for (QLineEdit* editor : viewport()->findChildren<QLineEdit*>()) {
        if (editor->isVisible()) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
}

void DataTableView::fitColumnsToContent() {
    // The longest text by its length, measured once: a long file sizes its columns as fast as a
    // short one.
    const auto& rows = model_.rows();
    for (std::size_t c = 0; c < dataColumnCount; ++c) {
        const std::string* longest = nullptr;
        for (const DataRow& row : rows) {
            if (longest == nullptr || row.cells[c].size() > longest->size()) {
                longest = &row.cells[c];
            }
        }
        const int column = DataTableModel::firstDataColumn + static_cast<int>(c);
        const int needed =
            longest == nullptr
                ? 0
                : fontMetrics().horizontalAdvance(QString::fromStdString(*longest)) + 12;
        const int wanted = std::max(horizontalHeader()->defaultSectionSize(), needed);
        if (columnWidth(column) < wanted) {
            setColumnWidth(column, wanted);
        }
    }
}

int DataTableView::fullWidth() const {
    int width = verticalHeader()->sizeHint().width() + verticalScrollBar()->sizeHint().width() +
                2 * frameWidth();
    for (int c = 0; c < model_.columnCount(); ++c) {
        width += columnWidth(c);
    }
    return width;
}

void DataTableView::copySelection() {
    commitOpenEditor();
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.isEmpty()) {
        return;
    }
    // The columns in view from the leftmost selected to the rightmost, in the order shown, as a
    // paste fills them.
    const QHeaderView& header = *horizontalHeader();
    int top = selected.front().row(), bottom = top;
    int left = header.visualIndex(selected.front().column()), right = left;
    for (const QModelIndex& index : selected) {
        top = std::min(top, index.row());
        bottom = std::max(bottom, index.row());
        left = std::min(left, header.visualIndex(index.column()));
        right = std::max(right, header.visualIndex(index.column()));
    }
    QString text;
    std::vector<int> columns;
    for (int v = left; v <= right; ++v) {
        const int c = header.logicalIndex(v);
        if (c >= DataTableModel::firstDataColumn && !isColumnHidden(c)) {
            columns.push_back(c);
        }
    }
    for (int r = top; r <= bottom; ++r) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i > 0) {
                text += QLatin1Char('\t');
            }
            text += model_.data(model_.index(r, columns[i]), Qt::DisplayRole).toString();
        }
        text += QLatin1Char('\n');
    }
    QApplication::clipboard()->setText(text);
}

void DataTableView::pasteClipboard() {
    commitOpenEditor();
    const QModelIndex current = currentIndex();
    const int row = current.isValid() ? current.row() : model_.rowCount();
    const int column = current.isValid() && current.column() >= DataTableModel::firstDataColumn &&
                               current.column() < DataTableModel::gaugePressureColumn
                           ? current.column() - DataTableModel::firstDataColumn
                           : 0;
    const std::string text = QApplication::clipboard()->text().toStdString();
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        return;
    }
    std::string error;
    const auto block = readSheetText(text, shownColumnsFrom(static_cast<Column>(column)), error);
    if (!block) {
        QMessageBox::warning(
            this, tr("Paste"),
            tr("The text cannot be pasted: %1.").arg(QString::fromStdString(error)));
        return;
    }
    const int lines = model_.pasteBlock(row, *block);
    emit statusMessage(tr("Pasted %1 rows").arg(lines), 4000);
}

void DataTableView::addRow() {
    commitOpenEditor();
    const QModelIndex current = currentIndex();
    const int row = current.isValid() ? current.row() + 1 : model_.rowCount();
    model_.insertBlankRows(row, 1);
    setCurrentIndex(model_.index(row, DataTableModel::firstDataColumn));
}

void DataTableView::deleteRows() {
    commitOpenEditor();
    std::set<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedIndexes()) {
        rows.insert(index.row());
    }
    if (rows.empty() && currentIndex().isValid()) {
        rows.insert(currentIndex().row());
    }
    if (rows.empty()) {
        return;
    }
    model_.undoStack().beginMacro(tr("Rows Deleted"));
    // From the bottom, so the row numbers above stay valid; runs of rows go in one step.
    auto it = rows.rbegin();
    while (it != rows.rend()) {
        const int last = *it;
        int first = last;
        ++it;
        while (it != rows.rend() && *it == first - 1) {
            first = *it;
            ++it;
        }
        model_.removeRowRange(first, last - first + 1);
    }
    model_.undoStack().endMacro();
}

} // namespace isoberg::fitgui

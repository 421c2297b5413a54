#pragma once

#include "data_table_model.h"

#include <QTableView>

#include <array>
#include <vector>

namespace isoberg::fitgui {

// The data table as the user edits it: typed cells, copy and paste of blocks, rows added and
// deleted. Every change goes through the model's undo stack.
class DataTableView final : public QTableView {
    Q_OBJECT

  public:
    explicit DataTableView(DataTableModel& model, QWidget* parent = nullptr);

    /// Takes what is typed into a cell editor still open into the table, so that a save, a
    /// close or a fit sees what the user sees.
    void commitOpenEditor();

    /// Shows or hides the columns of the gauge's pressures.
    void showGaugePressures(bool shown);
    /// The actions of View ▸ Cell Columns, one for each cell parameter (a to γ): checked while
    /// its value and sigma columns show. The columns of a parameter that holds text always show;
    /// others show when asked for or once they held text, until a file or project is opened.
    const std::vector<QAction*>& cellColumnActions() const { return cellActions_; }
    void copySelection();
    void pasteClipboard();
    void addRow();
    void deleteRows();
    /// Widens each data column to its longest text, so values are never elided.
    void fitColumnsToContent();
    /// The width the table needs to show every column.
    int fullWidth() const;

  signals:
    /// A line for the status bar.
    void statusMessage(const QString& text, int timeout);

  private:
    void showCellColumns();
    /// The data columns shown from `column` on, in the order shown (the cell's beside V), as a
    /// paste fills them.
    std::vector<Column> shownColumnsFrom(Column column) const;

    DataTableModel& model_;
    std::vector<QAction*> cellActions_;
    std::array<bool, cellParameterCount> cellsAsked_{};
};

} // namespace isoberg::fitgui

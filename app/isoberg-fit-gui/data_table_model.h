#pragma once

#include "data_sheet.h"

#include <QAbstractTableModel>
#include <QUndoStack>

#include <optional>
#include <vector>

namespace isoberg::fitgui {

// What the fit says about one used point, shown in the table's residual columns.
struct PointResidual {
    double pressureAtVolume = 0.0;   // P(Vobs) of the fitted curve
    double pressureDifference = 0.0; // P(Vobs) - Pobs: calculated minus observed, as every fit
    double weighted = 0.0;           // the point's residual in units of its errors
};

// The data table: a "use" tick, the data columns as typed (the unit cell's among them), and
// the residual columns of the last fit. Every change the user makes goes through the undo stack;
// each one emits sheetChanged so the window can fit again.
class DataTableModel final : public QAbstractTableModel {
    Q_OBJECT

  public:
    static constexpr int useColumn = 0;
    static constexpr int firstDataColumn = 1;
    // The pressure and its sigma that the gauge made of each row, the ones the fit takes.
    static constexpr int gaugePressureColumn = firstDataColumn + static_cast<int>(dataColumnCount);
    static constexpr int firstResidualColumn = gaugePressureColumn + 2;
    static constexpr int residualColumnCount = 3;

    explicit DataTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QUndoStack& undoStack() { return undoStack_; }
    const std::vector<DataRow>& rows() const { return rows_; }
    const RowReading& reading(int row) const { return readings()[static_cast<std::size_t>(row)]; }
    /// The crystal system of the rows' cells; none when no row has a cell.
    const std::optional<CellSource>& cellSource() const;

    /// Replaces every row (a file or project opened); the undo history starts again.
    void resetRows(std::vector<DataRow> rows);

    /// Undoable changes, as the window's actions make them.
    void insertBlankRows(int row, int count);
    void removeRowRange(int row, int count);
    void setUse(int row, bool use);
    /// Pastes rows from `row` on into the block's columns, growing the table as needed, in one
    /// undo step. Returns the number of rows the block touched.
    int pasteBlock(int row, const SheetBlock& block);
    const std::vector<RowReading>& readings() const;

    /// The residuals of the last fit, one per table row (none for rows not in the fit).
    void setResiduals(std::vector<std::optional<PointResidual>> residuals);
    // What the gauge made of one table row.
    struct GaugeMark {
        std::optional<double> P, sigP; // the pressure the fit takes, when the gauge made one
        QString made;                  // the gauge cell's tip: which pressure, from which scale
        QString outside;               // why the row's T lies outside the scale's, or empty
        bool operator==(const GaugeMark&) const = default;
    };
    /// The gauge's marks, one per table row (none: no gauge); the gauge's pressures show in
    /// their columns, the row's own P as not used.
    void setGaugeMarks(std::vector<GaugeMark> marks, const QString& scale);
    /// The mark on a row's T, or empty.
    QString temperatureMark(int row) const;

    // The operations the undo commands carry out.
    void applyCell(int row, int column, const std::string& text);
    void applyUse(int row, bool use);
    void applyInsert(int row, const std::vector<DataRow>& rows);
    void applyRemove(int row, int count);

  signals:
    void sheetChanged();

  private:
    void reread(int row);
    void readAgain() const;
    void cellsEdited();

    std::vector<DataRow> rows_;
    // The rows as read. The cells depend on every row (the crystal system comes from the columns
    // and the angles): an edit of them reads every row again, once, when the readings are next
    // asked for, so that a paste of many cells reads the table once.
    mutable std::vector<RowReading> readings_;
    mutable SheetCells cells_;
    mutable bool stale_ = false;
    std::vector<std::optional<PointResidual>> residuals_;
    std::vector<GaugeMark> gaugeMarks_;
    QString gaugeScale_;
    QUndoStack undoStack_;
};

} // namespace isoberg::fitgui

#pragma once

#include "project_file.h"

#include "fit/data_header.h"

#include <QDockWidget>

#include <array>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QUndoStack;

namespace isoberg::fitgui {

// The model choices: the quantity fitted (V, or for data of cells an edge or a spacing as its
// cube), form, order, the thermal model with its units and Tref, each parameter (the isotherm's
// and the thermal model's) refined or held with its value, weights and esd scaling. Each change
// the user makes is a step of the undo stack.
class ModelDock final : public QDockWidget {
    Q_OBJECT

  public:
    ModelDock(QUndoStack& undoStack, QWidget* parent = nullptr);

    FitChoices choices() const;
    /// Shows `choices` without an undo step (a project opened, a new project).
    void setChoices(const FitChoices& choices);
    /// The name of the column the gauge's readings came from ("a_Pt"): the scales of the
    /// material it names are offered first. Empty: none named.
    void setGaugeSource(const std::string& columnName);
    /// What the data file opened says of Z, the atoms per formula unit and the volume unit: a
    /// box that still holds the file's value is marked as taken from it.
    void setFromFile(const DataFileHeader& header);
    /// How many points and distinct temperatures the data have: a thermal model is offered to
    /// data at several temperatures, and to a table still empty.
    void setDataTemperatures(std::size_t points, std::size_t temperatures);
    /// Whether the data have cells, and the edges their crystal system leaves free ("a", "c"):
    /// the quantities offered besides V, with a spacing d(hkl). A quantity chosen stays offered,
    /// to be taken back.
    void setDataCells(bool hasCells, const std::vector<std::string>& freeEdges);
    /// The scales to name when the window asks for one: those of the gauge column's material,
    /// else every scale of the chosen reading when they are few.
    std::vector<std::string> suggestedScales() const;

  signals:
    /// The choices changed, by the user or by undo and redo.
    void choicesChanged();

  private:
    void edited(int field);
    void refreshParameterControls();
    void fillScales(std::optional<GaugeKind> kind, const std::string& chosen);
    void fillQuantities(const std::string& chosen);

    QUndoStack& undoStack_;
    std::string gaugeSource_;
    DataFileHeader fromFile_;
    std::size_t points_ = 0, temperatures_ = 0;
    bool hasCells_ = false;
    std::vector<std::string> freeEdges_;
    FitChoices shown_; // the choices as last applied, the "before" of the next undo step
    bool settingChoices_ = false;

    QLabel* quantityLabel_ = nullptr;
    QComboBox* quantity_ = nullptr;
    QLineEdit* hkl_ = nullptr;
    QComboBox* form_ = nullptr;
    QComboBox* order_ = nullptr;
    QComboBox* thermal_ = nullptr;
    // By indexOf(parameter); null for the rows no fit refines (Tref, E0).
    std::array<QLabel*, parameterCount> label_{};
    std::array<QCheckBox*, parameterCount> refine_{};
    std::array<QLineEdit*, parameterCount> value_{};
    std::array<QLabel*, parameterCount> implied_{};
    QComboBox* volumeUnit_ = nullptr;
    QLineEdit* natoms_ = nullptr;
    QLineEdit* z_ = nullptr;
    QLineEdit* tref_ = nullptr;
    std::array<QLabel*, 4> unitLabels_{}; // volume unit, atoms, Z, Tref
    QComboBox* gauge_ = nullptr;
    QComboBox* scale_ = nullptr;
    QLabel* scaleLabel_ = nullptr;
    QComboBox* weighting_ = nullptr;
    QComboBox* esd_ = nullptr;
};

} // namespace isoberg::fitgui

#pragma once

#include "import_layout.h"

#include <QDialog>
#include <QString>

#include <string>
#include <vector>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableWidget;

namespace isoberg::fitgui {

// Opens a data file as people have it: the delimiter, the decimal mark, the header line, what
// each column holds and the units, each shown on a preview of the file's first lines.
class ImportDialog final : public QDialog {
    Q_OBJECT

  public:
    ImportDialog(std::string text, const ImportLayout& start, QWidget* parent = nullptr);

    /// The layout as the dialog shows it.
    ImportLayout layout() const;

  private:
    void rebuild(bool guessRoles);
    void check();

    std::string text_;
    ImportLayout layout_;
    QComboBox* delimiter_ = nullptr;
    QComboBox* decimal_ = nullptr;
    QSpinBox* header_ = nullptr;
    QTableWidget* preview_ = nullptr;
    std::vector<QComboBox*> roles_;
    QLineEdit* pressureUnit_ = nullptr;
    QLineEdit* volumeUnit_ = nullptr;
    QLabel* problem_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

} // namespace isoberg::fitgui

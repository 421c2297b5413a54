#include "import_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace isoberg::fitgui {
namespace {

// The preview shows this many of the file's lines after the header.
constexpr std::size_t previewLines = 6;

QString qtext(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

ImportDialog::ImportDialog(std::string text, const ImportLayout& start, QWidget* parent)
    : QDialog(parent), text_(std::move(text)), layout_(start) {
    setObjectName(QStringLiteral("importDialog"));
    setWindowTitle(tr("Import Data"));
    auto* page = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    delimiter_ = new QComboBox;
    delimiter_->setObjectName(QStringLiteral("importDelimiter"));
    delimiter_->addItem(tr("comma"), static_cast<int>(Delimiter::Comma));
    delimiter_->addItem(tr("semicolon"), static_cast<int>(Delimiter::Semicolon));
    delimiter_->addItem(tr("tab"), static_cast<int>(Delimiter::Tab));
    delimiter_->addItem(tr("blanks"), static_cast<int>(Delimiter::Blanks));
    delimiter_->setCurrentIndex(delimiter_->findData(static_cast<int>(start.delimiter)));
    decimal_ = new QComboBox;
    decimal_->setObjectName(QStringLiteral("importDecimal"));
    decimal_->addItem(tr("point: 1.5"), false);
    decimal_->addItem(tr("comma: 1,5"), true);
    decimal_->setCurrentIndex(start.decimalComma ? 1 : 0);
    header_ = new QSpinBox;
    header_->setObjectName(QStringLiteral("importHeader"));
    header_->setRange(0, 50);
    header_->setSpecialValueText(tr("none"));
    header_->setValue(start.headerLine ? static_cast<int>(*start.headerLine) + 1 : 0);
    header_->setToolTip(tr("The line of column names, counted without comment lines; none for "
                           "a file of numbers alone"));
    form->addRow(tr("Delimiter"), delimiter_);
    form->addRow(tr("Decimal mark"), decimal_);
    form->addRow(tr("Header line"), header_);
    page->addLayout(form);
    page->addWidget(new QLabel(tr("What each column holds:")));
    preview_ = new QTableWidget;
    preview_->setObjectName(QStringLiteral("importPreview"));
    preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    preview_->verticalHeader()->hide();
    page->addWidget(preview_);
    auto* units = new QFormLayout;
    pressureUnit_ = new QLineEdit(qtext(start.pressureUnit));
    pressureUnit_->setObjectName(QStringLiteral("importPressureUnit"));
    pressureUnit_->setPlaceholderText(tr("GPa"));
    volumeUnit_ = new QLineEdit(qtext(start.volumeUnit));
    volumeUnit_->setObjectName(QStringLiteral("importVolumeUnit"));
    volumeUnit_->setPlaceholderText(tr("A^3, bohr^3 or cm^3/mol"));
    units->addRow(tr("Pressure unit"), pressureUnit_);
    units->addRow(tr("Volume unit"), volumeUnit_);
    page->addLayout(units);
    problem_ = new QLabel;
    problem_->setObjectName(QStringLiteral("importProblem"));
    problem_->setStyleSheet(QStringLiteral("color: #960000"));
    page->addWidget(problem_);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    page->addWidget(buttons_);

    for (QComboBox* box : {delimiter_, decimal_}) {
        connect(box, &QComboBox::currentIndexChanged, this, [this] { rebuild(true); });
    }
    connect(header_, &QSpinBox::valueChanged, this, [this] { rebuild(true); });
    rebuild(false);
    resize(640, 420);
}

ImportLayout ImportDialog::layout() const {
    ImportLayout layout;
    layout.delimiter = static_cast<Delimiter>(delimiter_->currentData().toInt());
    layout.decimalComma = decimal_->currentData().toBool();
    if (header_->value() > 0) {
        layout.headerLine = static_cast<std::size_t>(header_->value() - 1);
    } else {
        layout.headerLine.reset();
    }
    for (const QComboBox* role : roles_) {
        const int column = role->currentData().toInt();
        layout.roles.push_back(column < 0 ? std::nullopt
                                          : std::optional(static_cast<Column>(column)));
    }
    layout.pressureUnit = pressureUnit_->text().trimmed().toStdString();
    layout.volumeUnit = volumeUnit_->text().trimmed().toStdString();
    return layout;
}

void ImportDialog::rebuild(bool guessRoles) {
    ImportLayout current = roles_.empty() ? layout_ : layout();
    if (guessRoles) {
        // New fields: their roles read again from their names.
        const ImportLayout guessed = guessLayout(text_);
        current.roles.clear();
        for (const std::string& name : headerOf(text_, current)) {
            const auto role = roleOfName(name);
            current.roles.push_back(role && std::ranges::find(current.roles, role) ==
                                                current.roles.end()
                                        ? role
                                        : std::nullopt);
        }
        if (!current.headerLine) {
            current.roles =
                guessed.headerLine ? std::vector<std::optional<Column>>{} : guessed.roles;
        }
    }
    const std::vector<std::string_view> lines = dataLines(text_);
    std::vector<std::vector<std::string>> rows;
    std::size_t columns = 0;
    const std::size_t first = current.headerLine ? *current.headerLine + 1 : 0;
    for (std::size_t l = first; l < lines.size() && rows.size() < previewLines; ++l) {
        rows.push_back(splitLine(lines[l], current));
        columns = std::max(columns, rows.back().size());
    }
    const std::vector<std::string> names = headerOf(text_, current);
    columns = std::max(columns, names.size());
    current.roles.resize(columns);
    preview_->clear();
    preview_->setColumnCount(static_cast<int>(columns));
    preview_->setRowCount(static_cast<int>(rows.size()) + 1);
    QStringList titles;
    for (std::size_t c = 0; c < columns; ++c) {
        titles << (c < names.size() ? qtext(names[c]) : tr("column %1").arg(c + 1));
    }
    preview_->setHorizontalHeaderLabels(titles);
    roles_.clear();
    for (std::size_t c = 0; c < columns; ++c) {
        auto* role = new QComboBox;
        role->setObjectName(QStringLiteral("role_%1").arg(c));
        role->addItem(tr("not read"), -1);
        // The roles a column may take, as the table's column titles name them.
        for (std::size_t r = 0; r < dataColumnCount; ++r) {
            const std::string_view title = columnTitle(static_cast<Column>(r));
            role->addItem(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())),
                          static_cast<int>(r));
        }
        const auto& given = current.roles[c];
        role->setCurrentIndex(role->findData(given ? static_cast<int>(*given) : -1));
        connect(role, &QComboBox::currentIndexChanged, this, &ImportDialog::check);
        preview_->setCellWidget(0, static_cast<int>(c), role);
        roles_.push_back(role);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            preview_->setItem(
                static_cast<int>(r) + 1, static_cast<int>(c),
                new QTableWidgetItem(c < rows[r].size() ? qtext(rows[r][c]) : QString()));
        }
    }
    preview_->resizeColumnsToContents();
    check();
}

void ImportDialog::check() {
    const std::string problem = layoutProblem(layout());
    problem_->setText(problem.empty() ? QString() : qtext(problem));
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(problem.empty());
}

} // namespace isoberg::fitgui

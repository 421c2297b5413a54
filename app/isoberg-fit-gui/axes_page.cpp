#include "axes_page.h"

#include "fit/fit_report.h"
#include "model/number_text.h"
#include "plot/axes_plots.h"
#include "plot/fit_plots.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <qcustomplot.h>

namespace isoberg::fitgui {
namespace {

QString qtext(std::string_view view) {
    return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
}

QLabel* wrappedLabel(const QString& name) {
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// "title (unit)", or the title alone where the data give no unit.
QString withUnit(const QString& title, const QString& unit) {
    return unit.isEmpty() ? title : title + QStringLiteral(" (") + unit + QLatin1Char(')');
}

QTableWidgetItem* numberItem(const std::string& text) {
    auto* item = new QTableWidgetItem(qtext(text));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

AxesPage::AxesPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("axesPage"));
    auto* layout = new QVBoxLayout(this);
    title_ = wrappedLabel(QStringLiteral("axesTitle"));
    warnings_ = wrappedLabel(QStringLiteral("axesWarnings"));
    warnings_->setStyleSheet(QStringLiteral("color: #8a4b00; background: #fff3d6; padding: 4px"));
    table_ = new QTableWidget(0, 5);
    table_->setObjectName(QStringLiteral("axesTable"));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    check_ = wrappedLabel(QStringLiteral("axesCheck"));
    message_ = wrappedLabel(QStringLiteral("axesMessage"));
    message_->setTextFormat(Qt::RichText);
    layout->addWidget(title_);
    layout->addWidget(warnings_);
    layout->addWidget(table_);
    layout->addWidget(check_);
    plot_ = new QCustomPlot;
    plot_->setObjectName(QStringLiteral("axesPlot"));
    plot_->setMinimumSize(320, 240);
    layout->addWidget(message_);
    layout->addWidget(plot_, 1);
    showNoFit(QString());
}

void AxesPage::showAxes(const AxesFit& axes, const PvData& volumes, const QStringList& warnings,
                        const QString& failure) {
    const PlotLabels labels = plotLabelsOf(volumes);
    title_->setText(
        tr("The axes of the cells (%1), each fitted as its cube with the Model panel's choices, "
           "and V")
            .arg(qtext(cellSourceText(*volumes.cells))));
    title_->show();
    warnings_->setText(QStringLiteral("⚠ ") + warnings.join(QStringLiteral("<br>⚠ ")));
    warnings_->setVisible(!warnings.isEmpty());
    table_->setHorizontalHeaderLabels(
        {tr("l0 (Å) or %1").arg(withUnit(tr("V0"), labels.volumeUnit)),
         withUnit(tr("M0 or K0"), labels.pressureUnit), tr("M′0 or K′0"),
         withUnit(tr("β0"), parameterUnit(UnitKind::PerPressure, labels)), tr("χ²/dof")});
    table_->setRowCount(static_cast<int>(axes.rows.size()));
    QStringList names;
    for (std::size_t r = 0; r < axes.rows.size(); ++r) {
        const AxesTableRow row = axesTableRowOf(axes.rows[r]);
        const int at = static_cast<int>(r);
        names << qtext(row.name);
        table_->setItem(at, 0, numberItem(esdNotation(row.l0, row.sigmaL0)));
        table_->setItem(at, 1, numberItem(esdNotation(row.M0, row.sigmaM0)));
        table_->setItem(at, 2, numberItem(esdNotation(row.Mp0, row.sigmaMp0)));
        table_->setItem(at, 3, numberItem(esdNotation(row.beta0, row.sigmaBeta0)));
        table_->setItem(at, 4, numberItem(roundedText(row.chi2PerDof, 4)));
    }
    table_->setVerticalHeaderLabels(names);
    // As high as its rows: an axis a row, never more than four.
    int height = table_->horizontalHeader()->sizeHint().height() + 2 * table_->frameWidth();
    for (int r = 0; r < table_->rowCount(); ++r) {
        height += table_->rowHeight(r);
    }
    table_->setFixedHeight(height);
    table_->setVisible(!axes.rows.empty());
    const auto check = axesCheckOf(axes.rows, *volumes.cells->setting);
    if (check) {
        const QString unit = parameterUnit(UnitKind::PerPressure, labels);
        check_->setText(tr("β_V at P = 0: %1 %3 from the volume, %2 %3 as β_a + β_b + β_c")
                            .arg(qtext(esdNotation(check->betaV, check->sigmaBetaV)),
                                 qtext(esdNotation(check->sumOfAxes, check->sigmaSumOfAxes)),
                                 unit));
    }
    check_->setVisible(check.has_value() && axes.converged());
    message_->setText(failure);
    message_->setVisible(!failure.isEmpty());
    plot_->show();
    drawAxesPlot(*plot_, axes, labels);
}

void AxesPage::showNoFit(const QString& why) {
    title_->hide();
    warnings_->hide();
    table_->hide();
    check_->hide();
    plot_->hide();
    message_->setText(why);
    message_->setVisible(!why.isEmpty());
}

} // namespace isoberg::fitgui

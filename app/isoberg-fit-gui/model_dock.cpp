#include "model_dock.h"

#include "vertical_scroll.h"

#include "engine/eos_catalogue.h"
#include "fit/axial_data.h"
#include "fit/fit_report.h"
#include "fit/gauge_pressure.h"
#include "fit/pv_data.h"
#include "fit/pvt_fit.h"
#include "model/number_text.h"
#include "model/parameters.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>
#include <cctype>
#include <functional>
#include <utility>
#include <vector>

namespace isoberg::fitgui {
namespace {

QString qtext(std::string_view view) {
    return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
}

// The rows of the parameter table in the panel: every row a fit can refine, the isotherm's first.
bool shownInPanel(Parameter parameter) {
    return parameterInfo(parameter).refinable;
}

// The value boxes that are not a parameter's, as fields of an undo step that typing merges.
constexpr int natomsField = 100;
constexpr int zField = 101;
constexpr int trefField = 102;
constexpr int hklField = 103;

// The quantity box's entry of a spacing, whose indices the box beside it holds.
const QString spacingEntry = QStringLiteral("d");

// Whether a column's name names the material of a scale: "a_Pt" or "Pt a" names Pt, as a word
// of its own, without regard to case.
bool namesMaterial(std::string_view column, const PressureGauge& gauge) {
    if (gauge.volumeScale == nullptr || column.empty()) {
        return false;
    }
    const std::string& material = gauge.volumeScale->material;
    std::string word;
    for (std::size_t i = 0; i <= column.size(); ++i) {
        const bool letter =
            i < column.size() && std::isalnum(static_cast<unsigned char>(column[i])) != 0;
        if (letter) {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(column[i])));
            continue;
        }
        if (!word.empty() && word.size() == material.size() &&
            std::equal(word.begin(), word.end(), material.begin(), [](char a, char b) {
                return a == std::tolower(static_cast<unsigned char>(b));
            })) {
            return true;
        }
        word.clear();
    }
    return false;
}

// The scales that read `kind`, those of the material `column` names first.
std::vector<std::string> scalesReading(GaugeKind kind, std::string_view column,
                                       std::size_t& ofMaterial) {
    std::vector<std::string> matching;
    std::vector<std::string> others;
    for (const std::string& name : pressureGaugeNames()) {
        const Result<PressureGauge> gauge = findPressureGauge(name);
        if (gauge && gauge->reads(kind)) {
            (namesMaterial(column, *gauge) ? matching : others).push_back(name);
        }
    }
    ofMaterial = matching.size();
    matching.insert(matching.end(), others.begin(), others.end());
    return matching;
}

// Scales named in a message when the gauge column names no material: every one, when so few.
constexpr std::size_t fewScales = 5;

// The characters a choice box is sized for, whatever the length of its items.
constexpr int comboContentsLength = 14;

void markNumberBox(QLineEdit* box, const QString& tip) {
    std::optional<double> value;
    const bool bad = !readTypedValue(box->text().toStdString(), value);
    box->setStyleSheet(bad ? QStringLiteral("background: #ffcdcd") : QString());
    box->setToolTip(bad ? QObject::tr("Not a number: the fit waits for a number here") : tip);
}

// One change of the choices. Typing into one value box is one step, not one per key.
class ChoicesCommand final : public QUndoCommand {
  public:
    ChoicesCommand(std::function<void(const FitChoices&)> apply, FitChoices before,
                   FitChoices after, int field)
        : apply_(std::move(apply)), before_(std::move(before)), after_(std::move(after)),
          field_(field) {
        setText(QStringLiteral("Model Change"));
    }
    int id() const override { return 1; }
    bool mergeWith(const QUndoCommand* other) override {
        const auto* next = static_cast<const ChoicesCommand*>(other);
        if (field_ < 0 || next->field_ != field_) {
            return false;
        }
        after_ = next->after_;
        return true;
    }
    // The change is on screen already when the command is pushed.
    void redo() override {
        if (done_) {
            apply_(after_);
        }
        done_ = true;
    }
    void undo() override { apply_(before_); }

  private:
    std::function<void(const FitChoices&)> apply_;
    FitChoices before_, after_;
    int field_; // the value box typed into, or -1
    bool done_ = false;
};

} // namespace

ModelDock::ModelDock(QUndoStack& undoStack, QWidget* parent)
    : QDockWidget(tr("Model"), parent), undoStack_(undoStack) {
    setObjectName(QStringLiteral("modelDock"));
    auto* panel = new QWidget;
    auto* grid = new QGridLayout(panel);
    quantityLabel_ = new QLabel(tr("Quantity"));
    quantity_ = new QComboBox;
    quantity_->setObjectName(QStringLiteral("fittedQuantity"));
    quantity_->setToolTip(tr("What the fit takes in V's place: the volume, or an edge or a "
                             "spacing of the cells as its cube (an axial equation of state, "
                             "M = 3 K)"));
    hkl_ = new QLineEdit;
    hkl_->setObjectName(QStringLiteral("hklIndices"));
    hkl_->setPlaceholderText(tr("hkl: 110, or 1,0,-1"));
    auto* quantityRow = new QHBoxLayout;
    quantityRow->setContentsMargins(0, 0, 0, 0);
    quantityRow->addWidget(quantity_, 1);
    quantityRow->addWidget(hkl_, 1);
    grid->addWidget(quantityLabel_, 0, 0);
    grid->addLayout(quantityRow, 0, 1, 1, 2);
    form_ = new QComboBox;
    form_->setObjectName(QStringLiteral("eosForm"));
    for (const EosForm& form : eosCatalogue) {
        form_->addItem(qtext(form.displayName), static_cast<int>(form.type));
    }
    order_ = new QComboBox;
    order_->setObjectName(QStringLiteral("eosOrder"));
    thermal_ = new QComboBox;
    thermal_->setObjectName(QStringLiteral("thermalModel"));
    thermal_->addItem(tr("none (isothermal)"), -1);
    for (const ThermalKindInfo& kind : thermalKindTable) {
        thermal_->addItem(qtext(kind.name) + QStringLiteral(": ") + qtext(kind.longName),
                          static_cast<int>(kind.kind));
    }
    grid->addWidget(new QLabel(tr("Form")), 1, 0);
    grid->addWidget(form_, 1, 1, 1, 2);
    grid->addWidget(new QLabel(tr("Order")), 2, 0);
    grid->addWidget(order_, 2, 1, 1, 2);
    grid->addWidget(new QLabel(tr("Thermal")), 3, 0);
    grid->addWidget(thermal_, 3, 1, 1, 2);
    // Plain text in an italic font: a label of rich text is parsed and laid out as a document.
    const auto italicLabel = [](const QString& text) {
        auto* label = new QLabel(text);
        QFont font = label->font();
        font.setItalic(true);
        label->setFont(font);
        return label;
    };
    grid->addWidget(italicLabel(tr("Refine")), 4, 1);
    grid->addWidget(italicLabel(tr("Start or held value")), 4, 2);
    int row = 5;
    for (const ParameterInfo& info : parameterTable) {
        if (!shownInPanel(info.parameter)) {
            continue;
        }
        const std::size_t i = indexOf(info.parameter);
        const QString name = qtext(info.key);
        label_[i] = new QLabel(qtext(parameterSymbol(info.parameter)));
        refine_[i] = new QCheckBox;
        refine_[i]->setObjectName(QStringLiteral("refine_") + name);
        refine_[i]->setChecked(true);
        refine_[i]->setToolTip(tr("Ticked: refined by the fit; unticked: held at the value"));
        value_[i] = new QLineEdit;
        value_[i]->setObjectName(QStringLiteral("value_") + name);
        implied_[i] = new QLabel;
        implied_[i]->setObjectName(QStringLiteral("implied_") + name);
        grid->addWidget(label_[i], row, 0);
        grid->addWidget(refine_[i], row, 1);
        grid->addWidget(value_[i], row, 2);
        grid->addWidget(implied_[i], row, 2);
        ++row;
        connect(refine_[i], &QCheckBox::toggled, this, [this] { edited(-1); });
        connect(value_[i], &QLineEdit::textChanged, this,
                [this, i] { edited(static_cast<int>(i)); });
    }
    volumeUnit_ = new QComboBox;
    volumeUnit_->setObjectName(QStringLiteral("volumeUnit"));
    volumeUnit_->addItem(tr("Å³ per cell of Z formula units"),
                         static_cast<int>(VolumeUnit::CubicAngstrom));
    volumeUnit_->addItem(tr("bohr³ per cell of Z formula units"),
                         static_cast<int>(VolumeUnit::CubicBohr));
    volumeUnit_->addItem(tr("cm³/mol of formula units"),
                         static_cast<int>(VolumeUnit::CubicCentimetrePerMole));
    const auto numberBox = [](const QString& name) {
        auto* box = new QLineEdit;
        box->setObjectName(name);
        return box;
    };
    natoms_ = numberBox(QStringLiteral("natoms"));
    z_ = numberBox(QStringLiteral("formulaUnits"));
    tref_ = numberBox(QStringLiteral("tref"));
    tref_->setPlaceholderText(tr("the lowest T of the data"));
    const std::array<QWidget*, 4> unitBoxes{volumeUnit_, natoms_, z_, tref_};
    const std::array<QString, 4> unitNames{tr("Volume unit"), tr("Atoms per formula unit"), tr("Z"),
                                           tr("Tref (K)")};
    for (std::size_t u = 0; u < unitBoxes.size(); ++u) {
        unitLabels_[u] = new QLabel(unitNames[u]);
        grid->addWidget(unitLabels_[u], row, 0);
        grid->addWidget(unitBoxes[u], row, 1, 1, 2);
        ++row;
    }
    for (const auto& [box, field] :
         {std::pair{natoms_, natomsField}, std::pair{z_, zField}, std::pair{tref_, trefField}}) {
        connect(box, &QLineEdit::textChanged, this, [this, field = field] { edited(field); });
    }
    gauge_ = new QComboBox;
    gauge_->setObjectName(QStringLiteral("gaugeKind"));
    gauge_->addItem(tr("none (P as typed)"), -1);
    gauge_->addItem(tr("Vstd: a standard's cell volume, Å³"), static_cast<int>(GaugeKind::Volume));
    gauge_->addItem(tr("aStd: a cubic standard's lattice parameter, Å"),
                    static_cast<int>(GaugeKind::LatticeParameter));
    gauge_->addItem(tr("lambda: an optical gauge's line, nm"),
                    static_cast<int>(GaugeKind::Wavelength));
    gauge_->addItem(tr("nu: the diamond anvils' Raman edge, cm⁻¹"),
                    static_cast<int>(GaugeKind::Wavenumber));
    gauge_->setToolTip(tr("What the table's gauge column holds; with a scale it gives each "
                          "row's P and σP at the row's T"));
    scale_ = new QComboBox;
    scale_->setObjectName(QStringLiteral("pressureScale"));
    scaleLabel_ = new QLabel(tr("Scale"));
    grid->addWidget(new QLabel(tr("Gauge")), row, 0);
    grid->addWidget(gauge_, row, 1, 1, 2);
    grid->addWidget(scaleLabel_, row + 1, 0);
    grid->addWidget(scale_, row + 1, 1, 1, 2);
    row += 2;
    connect(gauge_, &QComboBox::currentIndexChanged, this, [this] {
        if (settingChoices_) {
            return;
        }
        // The scale stays where it reads the new kind of reading.
        const int kind = gauge_->currentData().toInt();
        settingChoices_ = true;
        fillScales(kind < 0 ? std::nullopt : std::optional(static_cast<GaugeKind>(kind)),
                   scale_->currentData().toString().toStdString());
        settingChoices_ = false;
        edited(-1);
    });
    weighting_ = new QComboBox;
    weighting_->setObjectName(QStringLiteral("weighting"));
    weighting_->addItem(tr("by the points' σP and σV"), static_cast<int>(Weighting::Sigma));
    weighting_->addItem(tr("none (pressure residuals)"), static_cast<int>(Weighting::None));
    esd_ = new QComboBox;
    esd_->setObjectName(QStringLiteral("esdScaling"));
    esd_->addItem(tr("scaled by χ²/dof"), static_cast<int>(EsdScaling::Scaled));
    esd_->addItem(tr("unscaled"), static_cast<int>(EsdScaling::Unscaled));
    grid->addWidget(new QLabel(tr("Weights")), row, 0);
    grid->addWidget(weighting_, row, 1, 1, 2);
    grid->addWidget(new QLabel(tr("Esd's")), row + 1, 0);
    grid->addWidget(esd_, row + 1, 1, 1, 2);
    grid->setRowStretch(row + 2, 1);
    grid->setColumnStretch(2, 1);

    connect(form_, &QComboBox::currentIndexChanged, this, [this] {
        if (settingChoices_) {
            return;
        }
        // A new form starts at its default order.
        const auto type = static_cast<EosType>(form_->currentData().toInt());
        settingChoices_ = true;
        order_->clear();
        // Held in a variable: a view of the temporary would outlive it in the loop.
        const OfferedOrders offered = offeredOrders(type);
        for (const EosOrder order : offered.view()) {
            order_->addItem(QString::number(order), order);
        }
        order_->setCurrentIndex(order_->findData(eosFormOf(type).defaultOrder));
        settingChoices_ = false;
        edited(-1);
    });
    for (QComboBox* box : {quantity_, order_, thermal_, volumeUnit_, scale_, weighting_, esd_}) {
        connect(box, &QComboBox::currentIndexChanged, this, [this] { edited(-1); });
    }
    connect(hkl_, &QLineEdit::textChanged, this, [this] { edited(hklField); });
    // Long item texts (the thermal models' names) would make the panel ask for half the window
    // and take every pixel the window grows by from the plots: a box shows the start of its
    // choice, and its list, which Qt makes as wide as its widest name when it opens, the whole
    // names.
    for (QComboBox* box :
         {quantity_, form_, order_, thermal_, volumeUnit_, gauge_, scale_, weighting_, esd_}) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(comboContentsLength);
    }
    // The labels' column as wide as its widest label, shown or not (in italics, as the file's
    // are marked), so that choosing a thermal model or a gauge does not widen the dock and take
    // the plots' room.
    QFont italic = font();
    italic.setItalic(true);
    const QFontMetrics labelMetrics(italic);
    int widestLabel = 0;
    for (int item = 0; item < grid->count(); ++item) {
        int at = 0;
        int column = 0;
        int rowSpan = 0;
        int columnSpan = 0;
        grid->getItemPosition(item, &at, &column, &rowSpan, &columnSpan);
        const auto* label = qobject_cast<const QLabel*>(grid->itemAt(item)->widget());
        if (column == 0 && label != nullptr) {
            widestLabel = std::max(widestLabel, labelMetrics.horizontalAdvance(label->text()));
        }
    }
    grid->setColumnMinimumWidth(0, widestLabel + 4);
    // The panel is filled before the dock shows it: shown first, it would be laid out once for
    // the controls as made and again for the choices.
    setChoices(FitChoices{});
    // The panel scrolls where the screen is too short for it: its rows never push the window
    // past the screen or the dock below over it.
    auto* scroll = new VerticalScroll(panel, QStringLiteral("modelScroll"));
    setWidget(scroll);
}

FitChoices ModelDock::choices() const {
    FitChoices choices;
    const QString quantity = quantity_->currentData().toString();
    choices.axis =
        quantity == spacingEntry ? "d(" + hkl_->text().toStdString() + ")" : quantity.toStdString();
    choices.eosType = static_cast<EosType>(form_->currentData().toInt());
    choices.eosOrder = order_->currentData().toInt();
    for (std::size_t i = 0; i < parameterCount; ++i) {
        if (refine_[i] != nullptr) {
            choices.parameters[i].refine = refine_[i]->isChecked();
            choices.parameters[i].value = value_[i]->text().toStdString();
        }
    }
    const int thermal = thermal_->currentData().toInt();
    if (thermal >= 0) {
        choices.thermal = static_cast<ThermalKind>(thermal);
    }
    choices.volumeUnit = static_cast<VolumeUnit>(volumeUnit_->currentData().toInt());
    choices.natoms = natoms_->text().toStdString();
    choices.z = z_->text().toStdString();
    choices.tref = tref_->text().toStdString();
    if (const int gauge = gauge_->currentData().toInt(); gauge >= 0) {
        choices.gauge = static_cast<GaugeKind>(gauge);
        choices.scale = scale_->currentData().toString().toStdString();
    }
    choices.weighting = static_cast<Weighting>(weighting_->currentData().toInt());
    choices.esdScaling = static_cast<EsdScaling>(esd_->currentData().toInt());
    return choices;
}

void ModelDock::setChoices(const FitChoices& choices) {
    settingChoices_ = true;
    fillQuantities(choices.axis);
    form_->setCurrentIndex(form_->findData(static_cast<int>(choices.eosType)));
    order_->clear();
    const OfferedOrders offered = offeredOrders(choices.eosType);
    for (const EosOrder order : offered.view()) {
        order_->addItem(QString::number(order), order);
    }
    order_->setCurrentIndex(order_->findData(choices.eosOrder));
    // Only a changed text: setting it again would move the cursor of the box typed into.
    const auto setText = [](QLineEdit* box, const std::string& text) {
        const QString value = QString::fromStdString(text);
        if (box->text() != value) {
            box->setText(value);
        }
    };
    for (std::size_t i = 0; i < parameterCount; ++i) {
        if (refine_[i] != nullptr) {
            refine_[i]->setChecked(choices.parameters[i].refine);
            setText(value_[i], choices.parameters[i].value);
        }
    }
    thermal_->setCurrentIndex(
        thermal_->findData(choices.thermal ? static_cast<int>(*choices.thermal) : -1));
    volumeUnit_->setCurrentIndex(volumeUnit_->findData(static_cast<int>(choices.volumeUnit)));
    setText(natoms_, choices.natoms);
    setText(z_, choices.z);
    setText(tref_, choices.tref);
    gauge_->setCurrentIndex(
        gauge_->findData(choices.gauge ? static_cast<int>(*choices.gauge) : -1));
    fillScales(choices.gauge, choices.scale);
    weighting_->setCurrentIndex(weighting_->findData(static_cast<int>(choices.weighting)));
    esd_->setCurrentIndex(esd_->findData(static_cast<int>(choices.esdScaling)));
    settingChoices_ = false;
    shown_ = this->choices();
    refreshParameterControls();
}

void ModelDock::setFromFile(const DataFileHeader& header) {
    fromFile_ = header;
    refreshParameterControls();
}

void ModelDock::setDataTemperatures(std::size_t points, std::size_t temperatures) {
    if (points != points_ || temperatures != temperatures_) {
        points_ = points;
        temperatures_ = temperatures;
        refreshParameterControls();
    }
}

void ModelDock::setDataCells(bool hasCells, const std::vector<std::string>& freeEdges) {
    if (hasCells == hasCells_ && freeEdges == freeEdges_) {
        return;
    }
    hasCells_ = hasCells;
    freeEdges_ = freeEdges;
    const bool wasSetting = settingChoices_;
    settingChoices_ = true;
    fillQuantities(choices().axis);
    settingChoices_ = wasSetting;
    refreshParameterControls();
}

void ModelDock::fillQuantities(const std::string& chosen) {
    const bool spacing = chosen.starts_with("d(") && chosen.ends_with(")");
    // Only changed text: setting it again would move the cursor of the box typed into.
    const QString indices =
        spacing ? QString::fromStdString(chosen.substr(2, chosen.size() - 3)) : QString();
    if (spacing && hkl_->text() != indices) {
        hkl_->setText(indices);
    }
    quantity_->clear();
    quantity_->addItem(tr("V, the volume"), QString());
    std::vector<std::string> edges = freeEdges_;
    // An edge chosen that the cells tie to another stays, to be taken back; it is fitted alike.
    if (!spacing && !chosen.empty() && std::ranges::find(edges, chosen) == edges.end()) {
        edges.push_back(chosen);
    }
    for (const std::string& edge : edges) {
        const QString name = QString::fromStdString(edge);
        // The cube as an argument of its own: "%1³" would read as the thirteenth.
        quantity_->addItem(tr("%1, as %2").arg(name, name + QStringLiteral("³")), name);
    }
    quantity_->addItem(tr("d(hkl), as d³"), spacingEntry);
    quantity_->setCurrentIndex(
        quantity_->findData(spacing ? spacingEntry : QString::fromStdString(chosen)));
}

void ModelDock::setGaugeSource(const std::string& columnName) {
    gaugeSource_ = columnName;
    const FitChoices current = choices();
    const bool wasSetting = settingChoices_;
    settingChoices_ = true;
    fillScales(current.gauge, current.scale);
    settingChoices_ = wasSetting;
}

std::vector<std::string> ModelDock::suggestedScales() const {
    const int kind = gauge_->currentData().toInt();
    if (kind < 0) {
        return {};
    }
    std::size_t ofMaterial = 0;
    std::vector<std::string> scales =
        scalesReading(static_cast<GaugeKind>(kind), gaugeSource_, ofMaterial);
    if (ofMaterial > 0) {
        scales.resize(ofMaterial);
    } else if (scales.size() > fewScales) {
        scales.clear();
    }
    return scales;
}

void ModelDock::fillScales(std::optional<GaugeKind> kind, const std::string& chosen) {
    scale_->clear();
    scale_->setVisible(kind.has_value());
    scaleLabel_->setVisible(kind.has_value());
    if (!kind) {
        return;
    }
    // The scales that read this kind of reading, each with its source and temperatures; those
    // of the material the gauge column names first. None is chosen for the user: a scale of
    // another material gives wrong pressures without a sign.
    std::size_t ofMaterial = 0;
    const std::vector<std::string> names = scalesReading(*kind, gaugeSource_, ofMaterial);
    scale_->setPlaceholderText(
        ofMaterial > 0 ? tr("choose a scale (%1 first)")
                             .arg(QString::fromStdString(
                                 findPressureGauge(names.front())->volumeScale->material))
                       : tr("choose a scale"));
    for (const std::string& name : names) {
        const Result<PressureGauge> gauge = findPressureGauge(name);
        scale_->addItem(QString::fromStdString(name), QString::fromStdString(name));
        if (const PressureScale* scale = gauge->volumeScale) {
            scale_->setItemData(scale_->count() - 1,
                                tr("%1; fitted over %2–%3 K")
                                    .arg(QString::fromStdString(scale->citation))
                                    .arg(qtext(shortestText(scale->lowestTemperature)))
                                    .arg(qtext(shortestText(scale->highestTemperature))),
                                Qt::ToolTipRole);
        }
    }
    int at = scale_->findData(QString::fromStdString(chosen));
    if (at < 0 && !chosen.empty() && !findPressureGauge(chosen)) {
        // A name this program does not know (a project from elsewhere) is kept, not replaced.
        scale_->addItem(tr("%1 (not a scale of this program)").arg(QString::fromStdString(chosen)),
                        QString::fromStdString(chosen));
        at = scale_->count() - 1;
    }
    scale_->setCurrentIndex(at);
}

void ModelDock::edited(int field) {
    if (settingChoices_) {
        return;
    }
    const FitChoices after = choices();
    if (after == shown_) {
        return;
    }
    const FitChoices before = shown_;
    shown_ = after;
    refreshParameterControls();
    const auto apply = [this](const FitChoices& choices) {
        setChoices(choices);
        emit choicesChanged();
    };
    undoStack_.push(new ChoicesCommand(apply, before, after, field));
    emit choicesChanged();
}

void ModelDock::refreshParameterControls() {
    const FitChoices current = choices();
    // The rows the fit reads: the isotherm's alone, or with those of the thermal model.
    std::vector<Parameter> read(allFitParameters.begin(), allFitParameters.end());
    if (current.thermal) {
        read = pvtFitParameters(current.eosType, current.eosOrder, *current.thermal);
    }
    // The isotherm's rows stay, implied or not, as in the isothermal fit.
    const auto isRead = [&read](Parameter parameter) {
        return isothermalFitRefines(parameter) || std::ranges::find(read, parameter) != read.end();
    };
    for (const ParameterInfo& info : parameterTable) {
        const Parameter parameter = info.parameter;
        const std::size_t i = indexOf(parameter);
        if (refine_[i] == nullptr) {
            continue;
        }
        const bool shown = isRead(parameter);
        label_[i]->setVisible(shown);
        refine_[i]->setVisible(shown);
        const bool implied = isImplied(parameter, current.eosType, current.eosOrder);
        refine_[i]->setEnabled(!implied);
        value_[i]->setVisible(shown && !implied);
        implied_[i]->setVisible(shown && implied);
        if (implied) {
            implied_[i]->setText(
                parameter == Parameter::Kp0
                    ? tr("implied: %1")
                          .arg(qtext(shortestText(eosFormOf(current.eosType).impliedKp0)))
                    : tr("implied by the order"));
            continue;
        }
        const bool refine = refine_[i]->isChecked();
        // A thermal row held without a value keeps the automatic start's typical value.
        value_[i]->setPlaceholderText(
            refine ? tr("automatic start")
            : isThermalParameter(parameter)
                ? tr("held at a typical value")
                : tr("held at %1").arg(qtext(shortestText(parameterDefault(parameter)))));
        markNumberBox(value_[i],
                      tr("Start value (refined) or held value; empty: %1")
                          .arg(refine ? tr("automatic start") : tr("the default value")));
    }
    const bool thermalPressure = current.thermal && isThermalPressure(*current.thermal);
    const std::array<bool, 4> unitShown{thermalPressure, thermalPressure,
                                        thermalPressure && current.volumeUnit !=
                                                               VolumeUnit::CubicCentimetrePerMole,
                                        current.thermal.has_value()};
    const std::array<QWidget*, 4> unitBoxes{volumeUnit_, natoms_, z_, tref_};
    for (std::size_t u = 0; u < unitBoxes.size(); ++u) {
        unitLabels_[u]->setVisible(unitShown[u]);
        unitBoxes[u]->setVisible(unitShown[u]);
    }
    // A gauge without a scale is asked for, never read on a scale the user did not pick.
    const bool scaleMissing = current.gauge && current.scale.empty();
    scale_->setStyleSheet(scaleMissing ? QStringLiteral("background: #ffcdcd") : QString());
    scale_->setToolTip(scaleMissing ? tr("Choose the scale that gives P from the gauge's readings")
                                    : tr("The scale that gives P from the gauge's readings"));
    // A box that holds what the data file's header said is marked as the file's.
    const auto fromFile = [](const QString& tip, const std::optional<double>& value,
                             const QString& typed, const char* key) {
        if (value && typed.toStdString() == shortestText(*value)) {
            return tr("%1; from the data file's header (# %2: %3)")
                .arg(tip, QLatin1String(key), typed);
        }
        return tip;
    };
    markNumberBox(natoms_, fromFile(tr("The atoms in one formula unit (2 for MgO)"),
                                    fromFile_.atomsPerFormulaUnit, natoms_->text(),
                                    "n_atoms_per_formula_unit"));
    markNumberBox(z_,
                  fromFile(tr("The formula units in one cell of the table's volume (4 for MgO)"),
                           fromFile_.formulaUnits, z_->text(), "Z"));
    const QString unitTip = tr("The unit of the table's V, by which a thermal pressure's energies "
                               "become GPa");
    volumeUnit_->setToolTip(fromFile_.volumeUnit == current.volumeUnit
                                ? tr("%1; from the data file's header").arg(unitTip)
                                : unitTip);
    for (const auto& [label, box] : {std::pair{unitLabels_[0], static_cast<QWidget*>(volumeUnit_)},
                                     std::pair{unitLabels_[1], static_cast<QWidget*>(natoms_)},
                                     std::pair{unitLabels_[2], static_cast<QWidget*>(z_)}}) {
        QFont font = label->font();
        font.setItalic(box->toolTip().contains(QStringLiteral("from the data file")));
        label->setFont(font);
        label->setToolTip(box->toolTip());
    }
    // A thermal model is offered for data at several temperatures; one already chosen can be
    // taken back.
    const bool offered = points_ == 0 || temperatures_ > 1 || current.thermal.has_value();
    thermal_->setEnabled(offered);
    thermal_->setToolTip(offered ? tr("A thermal model fits every point at its own temperature "
                                      "(the T column, with σT where given)")
                                 : tr("The data are at one temperature: a thermal model needs "
                                      "points at several (a T column)"));
    markNumberBox(tref_, tr("The temperature of the isotherm, K; empty: the lowest T of the data"));
    // The quantity is offered to data of cells; one chosen can be taken back.
    const bool spacing = quantity_->currentData().toString() == spacingEntry;
    const bool quantityOffered = hasCells_ || !current.axis.empty();
    quantityLabel_->setVisible(quantityOffered);
    quantity_->setVisible(quantityOffered);
    hkl_->setVisible(quantityOffered && spacing);
    const bool badIndices = spacing && !axialQuantityNamed(current.axis);
    hkl_->setStyleSheet(badIndices ? QStringLiteral("background: #ffcdcd") : QString());
    hkl_->setToolTip(badIndices ? tr("Not three Miller indices: the fit waits for them (110, or "
                                     "1,0,-1 for indices beyond 9 or below 0)")
                                : tr("The Miller indices of the planes whose spacing is fitted"));
}

} // namespace isoberg::fitgui

#include "model_dock.h"

#include "engine/eos_catalogue.h"
#include "fit/fit_report.h"
#include "fit/pv_data.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QUndoCommand>
#include <QUndoStack>

#include <functional>

namespace isoberg::fitgui {
namespace {

QString qtext(std::string_view view) {
    return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
}

double defaultValue(FitParameter parameter) {
    EosModel model;
    model.parameters = defaultEosParameters;
    return parameterValue(model, parameter);
}

// One change of the choices. Typing into one value box is one step, not one per key.
class ChoicesCommand final : public QUndoCommand {
  public:
    ChoicesCommand(std::function<void(const FitChoices&)> apply, FitChoices before,
                   FitChoices after, int field)
        : apply_(std::move(apply)), before_(std::move(before)), after_(std::move(after)),
          field_(field) {
        setText(QStringLiteral("change the model"));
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
    form_ = new QComboBox;
    form_->setObjectName(QStringLiteral("eosForm"));
    for (const EosForm& form : eosCatalogue) {
        form_->addItem(qtext(form.displayName), static_cast<int>(form.type));
    }
    order_ = new QComboBox;
    order_->setObjectName(QStringLiteral("eosOrder"));
    grid->addWidget(new QLabel(tr("Form")), 0, 0);
    grid->addWidget(form_, 0, 1, 1, 2);
    grid->addWidget(new QLabel(tr("Order")), 1, 0);
    grid->addWidget(order_, 1, 1, 1, 2);
    grid->addWidget(new QLabel(tr("<i>Refine</i>")), 2, 1);
    grid->addWidget(new QLabel(tr("<i>Start or held value</i>")), 2, 2);
    for (const FitParameter parameter : allFitParameters) {
        const auto i = static_cast<std::size_t>(parameter);
        const int row = 3 + static_cast<int>(i);
        const QString name = qtext(parameterKey(parameter));
        refine_[i] = new QCheckBox;
        refine_[i]->setObjectName(QStringLiteral("refine_") + name);
        refine_[i]->setChecked(true);
        refine_[i]->setToolTip(tr("Ticked: refined by the fit; unticked: held at the value"));
        value_[i] = new QLineEdit;
        value_[i]->setObjectName(QStringLiteral("value_") + name);
        implied_[i] = new QLabel;
        implied_[i]->setObjectName(QStringLiteral("implied_") + name);
        grid->addWidget(new QLabel(qtext(parameterLabel(parameter))), row, 0);
        grid->addWidget(refine_[i], row, 1);
        grid->addWidget(value_[i], row, 2);
        grid->addWidget(implied_[i], row, 2);
        connect(refine_[i], &QCheckBox::toggled, this, [this] { edited(-1); });
        connect(value_[i], &QLineEdit::textChanged, this,
                [this, i] { edited(static_cast<int>(i)); });
    }
    weighting_ = new QComboBox;
    weighting_->setObjectName(QStringLiteral("weighting"));
    weighting_->addItem(tr("by the points' σP and σV"), static_cast<int>(Weighting::Sigma));
    weighting_->addItem(tr("none (pressure residuals)"), static_cast<int>(Weighting::None));
    esd_ = new QComboBox;
    esd_->setObjectName(QStringLiteral("esdScaling"));
    esd_->addItem(tr("scaled by χ²/dof"), static_cast<int>(EsdScaling::Scaled));
    esd_->addItem(tr("unscaled"), static_cast<int>(EsdScaling::Unscaled));
    const int next = 3 + static_cast<int>(fitParameterCount);
    grid->addWidget(new QLabel(tr("Weights")), next, 0);
    grid->addWidget(weighting_, next, 1, 1, 2);
    grid->addWidget(new QLabel(tr("Esd's")), next + 1, 0);
    grid->addWidget(esd_, next + 1, 1, 1, 2);
    grid->setRowStretch(next + 2, 1);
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
    for (QComboBox* box : {order_, weighting_, esd_}) {
        connect(box, &QComboBox::currentIndexChanged, this, [this] { edited(-1); });
    }
    setWidget(panel);
    setChoices(FitChoices{});
}

FitChoices ModelDock::choices() const {
    FitChoices choices;
    choices.eosType = static_cast<EosType>(form_->currentData().toInt());
    choices.eosOrder = order_->currentData().toInt();
    for (std::size_t i = 0; i < fitParameterCount; ++i) {
        choices.parameters[i].refine = refine_[i]->isChecked();
        choices.parameters[i].value = value_[i]->text().toStdString();
    }
    choices.weighting = static_cast<Weighting>(weighting_->currentData().toInt());
    choices.esdScaling = static_cast<EsdScaling>(esd_->currentData().toInt());
    return choices;
}

void ModelDock::setChoices(const FitChoices& choices) {
    settingChoices_ = true;
    form_->setCurrentIndex(form_->findData(static_cast<int>(choices.eosType)));
    order_->clear();
    const OfferedOrders offered = offeredOrders(choices.eosType);
    for (const EosOrder order : offered.view()) {
        order_->addItem(QString::number(order), order);
    }
    order_->setCurrentIndex(order_->findData(choices.eosOrder));
    for (std::size_t i = 0; i < fitParameterCount; ++i) {
        refine_[i]->setChecked(choices.parameters[i].refine);
        // Only a changed text: setting it again would move the cursor of the box typed into.
        const QString value = QString::fromStdString(choices.parameters[i].value);
        if (value_[i]->text() != value) {
            value_[i]->setText(value);
        }
    }
    weighting_->setCurrentIndex(weighting_->findData(static_cast<int>(choices.weighting)));
    esd_->setCurrentIndex(esd_->findData(static_cast<int>(choices.esdScaling)));
    settingChoices_ = false;
    shown_ = this->choices();
    refreshParameterControls();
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
    for (const FitParameter parameter : allFitParameters) {
        const auto i = static_cast<std::size_t>(parameter);
        const bool implied = isImplied(parameter, current.eosType, current.eosOrder);
        refine_[i]->setEnabled(!implied);
        value_[i]->setVisible(!implied);
        implied_[i]->setVisible(implied);
        if (implied) {
            implied_[i]->setText(
                parameter == FitParameter::Kp0
                    ? tr("implied: %1")
                          .arg(qtext(shortestText(eosFormOf(current.eosType).impliedKp0)))
                    : tr("implied by the order"));
            continue;
        }
        value_[i]->setPlaceholderText(
            refine_[i]->isChecked()
                ? tr("automatic start")
                : tr("held at %1").arg(qtext(shortestText(defaultValue(parameter)))));
        const std::string text = value_[i]->text().toStdString();
        const bool bad = text.find_first_not_of(" \t") != std::string::npos && !parseNumber(text);
        value_[i]->setStyleSheet(bad ? QStringLiteral("background: #ffcdcd") : QString());
        value_[i]->setToolTip(bad ? tr("Not a number: the fit waits for a number here")
                                  : tr("Start value (refined) or held value; empty: %1")
                                        .arg(refine_[i]->isChecked() ? tr("automatic start")
                                                                     : tr("the default value")));
    }
}

} // namespace isoberg::fitgui

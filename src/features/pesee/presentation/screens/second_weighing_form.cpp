/*
 * Completes a pending weighing in a two-page stacked layout: a busy page until the form's fields
 * arrive, then two columns, the first weighing's details at the left and the weight capture with
 * the result and actions at the right. Each change of the captured weight recomputes the net
 * weight, the refracted weight and the amount shown under it. Once fields load, the detail rows
 * are rebuilt: standard fields as read-only values and custom fields as edits kept in `m_inputs`.
 * "Terminer la pesée" hands the captured weight and the merged custom values to the completion
 * holder, whose states drive the busy ring, the notices and `m_onCompleted`. Both holders are made
 * for this form alone and closed in its destructor.
 */
#include "features/pesee/presentation/screens/second_weighing_form.h"

#include "core/common/widgets/app_buttons.h"
#include "core/common/widgets/app_notice.h"
#include "core/common/widgets/app_theme.h"
#include "core/common/widgets/data_label.h"
#include "core/common/widgets/loading_widget.h"
#include "core/common/widgets/working_area.h"
#include "core/constants/glossary.h"
#include "features/parametrages/domain/entities/standard_weighing_fields.h"
#include "features/pesee/presentation/screens/weight_capture_section.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>

namespace tarvola {

namespace {

// `shownStandardField` gives a pointer to a member of `WeighingEntity` when the name is one of its
// shown standard columns; otherwise the result is empty.
std::optional<QString> standardValue(const WeighingEntity &weighing, const QString &fieldName)
{
    const auto column = shownStandardField<WeighingEntity>(fieldName);
    return column ? weighing.*column : std::nullopt;
}

// Read-only values can be selected with the mouse for copying. An object name is set only when one
// is given, so unnamed labels keep the one `dataLabel` gave them.
QLabel *valueLabel(const QString &text, QWidget *parent, const QString &objectName = {})
{
    QLabel *label = dataLabel(text, parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (!objectName.isEmpty()) {
        label->setObjectName(objectName);
    }
    return label;
}
} // namespace

SecondWeighingForm::SecondWeighingForm(const PeseeDependencies &dependencies, WeighingEntity weighing,
                                       std::function<void()> onCompleted, std::function<void()> onBack, QWidget *parent)
    : QWidget(parent), m_dependencies(dependencies), m_weighing(std::move(weighing)),
      m_onCompleted(std::move(onCompleted)), m_onBack(std::move(onBack)),
      m_complete(dependencies.makeCompleteWeighingCubit()), m_fieldsCubit(dependencies.makeWeighingFormFieldsCubit())
{
    setObjectName(QStringLiteral("secondWeighingForm"));
    // Page 0 is the loading widget and page 1 the columns; `_onFields` switches by these indexes,
    // so the order of the two `addWidget` calls matters.
    m_root = new QStackedLayout(this);
    m_root->addWidget(new LoadingWidget(AppTheme::primary, this));
    auto *columns = new QWidget(this);
    auto *columnsLayout = new QHBoxLayout(columns);
    m_root->addWidget(columns);

    // Details take 3 parts of the width and the weight 2. `m_weight` must exist before
    // `_makeResultBand` and `_addActions`, which parent their widgets to it and fill its actions
    // layout, result band first.
    columnsLayout->addWidget(_makeDetails(columns), 3);
    m_weight = new WeightCaptureSection(dependencies.weightCubit, glossary::secondWeighing(), columns);
    columnsLayout->addWidget(m_weight, 2);
    m_weight->actionsLayout()->addWidget(_makeResultBand());
    _addActions();
    connect(m_weight, &WeightCaptureSection::capturedWeightChanged, this, &SecondWeighingForm::_updateResult);
    // A first pass before any capture shows "0.000 kg" and hides the refraction and amount lines.
    _updateResult();

    // Listeners are attached before `loadFields`, so the first state of the fields load is not
    // missed.
    m_complete->listen(this, [this](const CompleteWeighingState &state) { _onCompleteState(state); });
    m_fieldsCubit->listen(this, [this](const WeighingFormFieldsState &state) { _onFields(state); });
    m_fieldsCubit->loadFields();
}

// The form's sections: the first weighing's details at the left, the
// weight, the result and the actions at the right, built in this order.

// The details of the first weighing, scrolling: its code, the fixed rows,
// the rows of the form's fields (filled once they are read), the first
// weight and date.
QScrollArea *SecondWeighingForm::_makeDetails(QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFocusPolicy(Qt::NoFocus); // its fields take the focus, not the frame
    scroll->setWidgetResizable(true);
    auto *details = new QWidget(scroll);
    auto *detailsLayout = new QVBoxLayout(details);
    scroll->setWidget(details);

    detailsLayout->addWidget(_makeBanner(details));

    auto *heading = new QLabel(QStringLiteral("Détails de la pesée"), details);
    heading->setProperty("role", QStringLiteral("title"));
    detailsLayout->addWidget(heading);
    auto *fixedRows = new QFormLayout;
    fixedRows->addRow(glossary::client(), valueLabel(textOrDash(m_weighing.farmerName), details, "farmerValue"));
    fixedRows->addRow(QStringLiteral("Produit"),
                      valueLabel(textOrDash(m_weighing.productName), details, "productValue"));
    fixedRows->addRow(QStringLiteral("Mouvement"),
                      valueLabel(textOrDash(m_weighing.movement.transform(movementLabel)), details, "movementValue"));
    detailsLayout->addLayout(fixedRows);
    m_fieldRows = new QFormLayout;
    detailsLayout->addLayout(m_fieldRows);

    detailsLayout->addWidget(_makeFirstWeighingBox(details));
    detailsLayout->addStretch();
    return scroll;
}

// "Pesée en cours" over the weighing's code.
QWidget *SecondWeighingForm::_makeBanner(QWidget *parent)
{
    auto *banner = new QWidget(parent);
    banner->setProperty("role", QStringLiteral("band"));
    auto *bannerLayout = new QVBoxLayout(banner);
    bannerLayout->addWidget(new QLabel(QStringLiteral("Pesée en cours"), banner));
    auto *code = valueLabel(m_weighing.weighingCode, banner, QStringLiteral("weighingCodeLabel"));
    code->setProperty("role", QStringLiteral("value"));
    bannerLayout->addWidget(code);
    return banner;
}

// The first weighing's weight and date.
QWidget *SecondWeighingForm::_makeFirstWeighingBox(QWidget *parent)
{
    auto *firstBox = new QWidget(parent);
    firstBox->setProperty("role", QStringLiteral("panel"));
    auto *firstLayout = new QHBoxLayout(firstBox);
    auto *firstTitle = new QLabel(glossary::firstWeighing(), firstBox);
    firstTitle->setProperty("role", QStringLiteral("fieldLabel"));
    firstLayout->addWidget(firstTitle);
    // The first weight is shown with 3 decimals, like the net weight below.
    firstLayout->addWidget(valueLabel(weightWithDecimals(m_weighing.weight1, 3), firstBox, "firstWeightValue"));
    firstLayout->addWidget(valueLabel(m_weighing.weighingDate1
                                          ? m_weighing.weighingDate1->toString(QStringLiteral("dd/MM/yyyy HH:mm"))
                                          : QStringLiteral("-"),
                                      firstBox, "firstDateValue"));
    return firstBox;
}

// "POIDS NET", the refracted weight and the amount, under the weight.
QWidget *SecondWeighingForm::_makeResultBand()
{
    // Parented to the weight section, whose actions layout places it above the finish row.
    auto *result = new QWidget(m_weight);
    result->setProperty("role", QStringLiteral("band"));
    auto *resultLayout = new QVBoxLayout(result);
    auto *resultTitle = new QLabel(QStringLiteral("POIDS NET"), result);
    resultTitle->setProperty("role", QStringLiteral("fieldLabel"));
    resultLayout->addWidget(resultTitle);
    m_netWeight = valueLabel(QString(), result, QStringLiteral("netWeightValue"));
    m_netWeight->setProperty("role", QStringLiteral("value"));
    resultLayout->addWidget(m_netWeight);
    m_refractedWeight = valueLabel(QString(), result, QStringLiteral("refractedWeightValue"));
    resultLayout->addWidget(m_refractedWeight);
    m_amount = valueLabel(QString(), result, QStringLiteral("amountValue"));
    m_amount->setProperty("role", QStringLiteral("strong"));
    resultLayout->addWidget(m_amount);
    return result;
}

// "Terminer la pesée" with its busy ring, and the way back to the list.
void SecondWeighingForm::_addActions()
{
    auto *finishRow = new QHBoxLayout;
    m_finish = new AppValidationButton(
        QStringLiteral("Terminer la pesée"), [this] { _submit(); }, true, m_weight);
    m_finish->setObjectName(QStringLiteral("finishButton"));
    finishRow->addWidget(m_finish);
    m_saving = new LoadingWidget(AppTheme::primary, m_weight);
    // The ring stays hidden until the completion holder reports it is loading.
    m_saving->setFixedSize(36, 36);
    m_saving->hide();
    finishRow->addWidget(m_saving);
    m_weight->actionsLayout()->addLayout(finishRow);
    auto *back = new QPushButton(QStringLiteral("← Retour à la liste"), m_weight);
    back->setObjectName(QStringLiteral("backToListButton"));
    back->setAccessibleName(QStringLiteral("Retour à la liste"));
    back->setFlat(true);
    connect(back, &QPushButton::clicked, this, [this] { m_onBack(); });
    m_weight->actionsLayout()->addWidget(back);
}

SecondWeighingForm::~SecondWeighingForm()
{
    // Ends both holders made for this form when the form goes.
    m_complete->close();
    m_fieldsCubit->close();
}

bool SecondWeighingForm::hasUnsavedInput() const
{
    // Either a captured second weight or an edit of a custom input counts; the loaded details
    // alone do not.
    return m_weight->capturedWeight().has_value() || m_inputs.anyEdited();
}

double SecondWeighingForm::displayedNetWeight() const
{
    const auto captured = m_weight->capturedWeight();
    // Without a first weight or a captured second weight there is nothing to subtract from, so 0
    // is shown.
    if (!m_weighing.weight1 || !captured) {
        return 0;
    }
    return calculateNetWeight(*m_weighing.weight1, *captured);
}

void SecondWeighingForm::_updateResult()
{
    const double net = displayedNetWeight();
    // Always 3 decimals: no capture gives "0.000 kg".
    m_netWeight->setText(QString::number(net, 'f', 3) + QStringLiteral(" kg"));
    // Refraction is worked out only once a weight is captured; the line shows only when
    // `calculateRefractedWeight` returns a value, e.g. a refraction of 2.5 gives "Après réfraction
    // (2.5%): … kg".
    const auto refracted =
        m_weight->capturedWeight() ? calculateRefractedWeight(net, m_weighing.refraction) : std::optional<double>();
    m_refractedWeight->setVisible(refracted.has_value());
    if (refracted) {
        m_refractedWeight->setText(QStringLiteral("Après réfraction (") +
                                   QString::number(*m_weighing.refraction, 'f', 1) + QStringLiteral("%): ") +
                                   QString::number(*refracted, 'f', 3) + QStringLiteral(" kg"));
    }
    // The amount to pay, as the ticket shows it, once a weight is captured.
    const auto amount =
        m_weight->capturedWeight() ? calculateAmount(m_weighing.productPrice, net, refracted) : std::optional<double>();
    m_amount->setVisible(amount.has_value());
    if (amount) {
        m_amount->setText(QStringLiteral("Montant : ") + amountText(*amount));
    }
}

void SecondWeighingForm::_onFields(const WeighingFormFieldsState &state)
{
    if (const auto *loaded = std::get_if<WeighingFormFieldsLoaded>(&state)) {
        m_fields = loaded->fields;
        // Each custom input starts from the value stored on the weighing for that field name, or
        // empty when the weighing has no custom values or lacks that field.
        m_inputs.ensureInputs(m_fields, [this](const WeighingFormFieldEntity &field) {
            if (!m_weighing.customFields || !m_weighing.customFields->contains(field.fieldName)) {
                return QString();
            }
            return m_weighing.customFields->value(field.fieldName).toString();
        });
        _layOutDetails();
    }
    // The loading page shows only while no fields are known and a load is running. A reload with
    // fields already in hand keeps the form on view, and a failure or an empty list shows the form
    // with its fixed rows only.
    m_root->setCurrentIndex(m_fields.isEmpty() && std::holds_alternative<WeighingFormFieldsLoading>(state) ? 0 : 1);
    if (m_root->currentIndex() == 1) {
        passFocusOn(this);
    }
}

void SecondWeighingForm::_layOutDetails()
{
    // Rows are rebuilt on every load. Labels and value labels are deleted, while line edits are
    // only hidden since `m_inputs` keeps them with their typed text.
    while (m_fieldRows->rowCount() > 0) {
        // Inputs are kept (they hold typed text); only their rows go.
        QFormLayout::TakeRowResult row = m_fieldRows->takeRow(0);
        if (row.labelItem) {
            delete row.labelItem->widget();
            delete row.labelItem;
        }
        if (row.fieldItem) {
            if (QWidget *widget = row.fieldItem->widget()) {
                if (qobject_cast<QLineEdit *>(widget)) {
                    widget->hide();
                } else {
                    delete widget;
                }
            }
            delete row.fieldItem;
        }
    }
    // Visible standard fields come first as read-only values, then visible custom fields as edits,
    // whatever their order in `m_fields`.
    for (const auto &field : m_fields) {
        if (!field.isVisible || field.fieldType != FieldType::standard) {
            continue;
        }
        m_fieldRows->addRow(dataLabel(field.label, this),
                            valueLabel(textOrDash(standardValue(m_weighing, field.fieldName)), this,
                                       QStringLiteral("value_") + field.fieldName));
    }
    for (const auto &field : m_fields) {
        if (!field.isVisible || field.fieldType == FieldType::standard) {
            continue;
        }
        QLineEdit *edit = m_inputs.input(field);
        // E.g. a field labelled "Lot" gets the placeholder "Saisir lot...".
        edit->setPlaceholderText(QStringLiteral("Saisir ") + field.label.toLower() + QStringLiteral("..."));
        edit->setAccessibleName(field.label);
        m_fieldRows->addRow(dataLabel(field.label, this), edit);
        // An edit reused from an earlier layout pass was hidden when its row was taken, so it is
        // shown again here.
        edit->show();
    }
}

void SecondWeighingForm::_submit()
{
    const std::optional<double> weight = m_weight->capturedWeight();
    // Nothing is sent without a second weight; the notice tells the operator to capture one first.
    if (!weight) {
        AppNotice::show(this, QStringLiteral("Capturez le second poids avant de terminer la pesée"),
                        AppNotice::Kind::Error);
        return;
    }
    // Typed values are merged over the custom values already stored on the weighing; an empty
    // result is sent as no custom values at all.
    const QVariantMap custom = m_inputs.customValues(m_fields, m_weighing.customFields.value_or(QVariantMap()));
    // The refraction sent is the one stored on the weighing; the form has no control to change it.
    m_complete->completeWeighing(m_weighing, *weight, m_weighing.refraction,
                                 custom.isEmpty() ? std::nullopt : std::optional<QVariantMap>(custom));
}

void SecondWeighingForm::_onCompleteState(const CompleteWeighingState &state)
{
    // The finish button is disabled and the ring shown only during loading; every other state
    // enables the button again, so a failure allows another try.
    const bool saving = std::holds_alternative<CompleteWeighingLoading>(state);
    m_finish->setButtonEnabled(!saving);
    m_saving->setVisible(saving);
    if (const auto *success = std::get_if<CompleteWeighingSuccess>(&state)) {
        // The notice shows the net weight returned on success, with 1 decimal, while the result
        // band shows 3.
        AppNotice::show(this,
                        QStringLiteral("Pesée terminée - Poids net: ") + QString::number(success->netWeight, 'f', 1) +
                            QStringLiteral(" kg"),
                        AppNotice::Kind::Success);
        // Called after the notice. In the weighing screen this queues the switch back to the list,
        // which discards this form.
        m_onCompleted();
    } else if (const auto *failure = std::get_if<CompleteWeighingFailure>(&state)) {
        AppNotice::showFailure(this, failure->failure);
    }
}

} // namespace tarvola

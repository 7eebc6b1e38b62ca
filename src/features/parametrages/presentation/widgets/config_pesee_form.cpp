/*
 * Builds the weighing-form fields tab and keeps it in step with its holder. The constructor lays
 * out a header with import, export and new-field buttons and a page stack, subscribes _showState
 * to the holder, then asks it to load; each published state picks a page, and a loaded list
 * rebuilds the rows through _fieldRow. Row actions and dialogs call the holder directly, which
 * reloads the list on success, so the view is only ever redrawn from published states.
 */
#include "features/parametrages/presentation/widgets/config_pesee_form.h"

#include "core/common/widgets/app_buttons.h"
#include "core/common/widgets/app_theme.h"
#include "core/common/widgets/data_label.h"
#include "core/common/widgets/dialogs.h"
#include "core/common/widgets/loading_widget.h"
#include "core/errors/failure.h"
#include "features/parametrages/presentation/widgets/add_field_dialog.h"
#include "features/parametrages/presentation/widgets/edit_label_dialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvola {

ConfigPeseeForm::ConfigPeseeForm(std::shared_ptr<WeighingFormFieldsCubit> cubit, QWidget *parent)
    : QWidget(parent), m_cubit(std::move(cubit))
{
    setObjectName(QStringLiteral("configPeseeForm"));
    auto *layout = new QVBoxLayout(this);

    auto *header = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Champs du formulaire de pesée"), this);
    title->setProperty("role", QStringLiteral("title"));
    header->addWidget(title);
    header->addStretch();
    auto *importButton = new AppIconButton(AppIconKind::Open, AppTheme::primary, QStringLiteral("Importer JSON"),
                                           QStringLiteral("importButton"), this);
    auto *exportButton = new AppIconButton(AppIconKind::Save, AppTheme::primary, QStringLiteral("Exporter JSON"),
                                           QStringLiteral("exportButton"), this);
    // Import and export receive a chooser rather than a path, so the holder decides whether a file
    // dialog opens at all.
    connect(importButton, &QToolButton::clicked, this, [this] {
        m_cubit->importConfiguration([this] {
            return FileDialogs::getOpenFileName(this, QStringLiteral("Importer la configuration des champs"),
                                                QStringLiteral("JSON (*.json)"));
        });
    });
    connect(exportButton, &QToolButton::clicked, this, [this] {
        m_cubit->exportConfiguration([this] {
            return FileDialogs::getSaveFileName(this, QStringLiteral("Exporter la configuration des champs"),
                                                QStringLiteral("config_pesee.json"), QStringLiteral("JSON (*.json)"));
        });
    });
    auto *newButton = new AppPrimaryButton(
        QStringLiteral("Nouveau champ"), appIcon(AppIconKind::Add, AppTheme::primary), [this] { _openAddDialog(); },
        this);
    newButton->setObjectName(QStringLiteral("newFieldButton"));
    header->addWidget(importButton);
    header->addWidget(exportButton);
    header->addWidget(newButton);
    layout->addLayout(header);

    // Pages in order: empty, loading, error, then the scrolling list; _showFields relies on the
    // list being the last page added.
    m_body = new QStackedWidget(this);
    layout->addWidget(m_body, 1);
    m_nothing = new QWidget(m_body);
    m_body->addWidget(m_nothing);
    m_loading = new LoadingWidget(AppTheme::primary, m_body);
    m_loading->setObjectName(QStringLiteral("loadingIndicator"));
    m_body->addWidget(m_loading);
    m_errorLabel = dataLabel(QString(), m_body);
    m_errorLabel->setObjectName(QStringLiteral("errorLabel"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setProperty("role", QStringLiteral("error"));
    m_body->addWidget(m_errorLabel);

    auto *scroll = new QScrollArea(m_body);
    scroll->setObjectName(QStringLiteral("fieldsList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_list = new QWidget(scroll);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(m_list);
    m_body->addWidget(scroll);
    m_body->setCurrentWidget(m_nothing);

    // Subscribing before loadFields lets the first Loading state reach the view.
    m_cubit->listen(this, [this](const WeighingFormFieldsState &state) { _showState(state); });
    m_cubit->loadFields();
}

ConfigPeseeForm::~ConfigPeseeForm()
{
    m_cubit->close();
}

// A Loaded state goes through _showFields, which also switches to the list page; Initial shows the
// empty page.
void ConfigPeseeForm::_showState(const WeighingFormFieldsState &state)
{
    if (std::holds_alternative<WeighingFormFieldsLoading>(state)) {
        m_body->setCurrentWidget(m_loading);
    } else if (const auto *error = std::get_if<WeighingFormFieldsError>(&state)) {
        // The holder's message is passed through errorText and shown word-wrapped and centred.
        m_errorLabel->setText(errorText(error->message));
        m_body->setCurrentWidget(m_errorLabel);
    } else if (const auto *loaded = std::get_if<WeighingFormFieldsLoaded>(&state)) {
        _showFields(loaded->fields);
    } else {
        m_body->setCurrentWidget(m_nothing);
    }
}

void ConfigPeseeForm::_showFields(const QList<WeighingFormFieldEntity> &fields)
{
    // Empties the list before rebuilding: old rows are hidden at once and deleted later by the
    // event loop, and each layout item, the old stretch included, is freed here.
    while (QLayoutItem *item = m_listLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // Dividers go between rows only: three fields give three rows and two dividers.
    for (qsizetype index = 0; index < fields.size(); ++index) {
        if (index > 0) {
            auto *divider = new QFrame(m_list);
            divider->setFrameShape(QFrame::HLine);
            divider->setObjectName(QStringLiteral("fieldDivider"));
            m_listLayout->addWidget(divider);
        }
        m_listLayout->addWidget(_fieldRow(fields.at(index), m_list));
    }
    // The trailing stretch keeps the rows packed at the top of the scroll area.
    m_listLayout->addStretch();
    // The scroll area was the last page added in the constructor, so count() - 1 selects it.
    m_body->setCurrentIndex(m_body->count() - 1);
}

QWidget *ConfigPeseeForm::_fieldRow(const WeighingFormFieldEntity &field, QWidget *parent)
{
    const QColor grey = AppTheme::disabledText;
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("fieldRow"));
    row->setProperty("fieldName", field.fieldName);
    row->setProperty("fieldVisible", field.isVisible);
    auto *layout = new QHBoxLayout(row);

    // Built-in fields get a lock, added ones a pencil mark.
    auto *mark = new QLabel(row);
    mark->setObjectName(QStringLiteral("fieldMark"));
    // Only standard fields count as built in: they show the check icon, and the delete button
    // further down is left out for them.
    const bool builtIn = field.fieldType == FieldType::standard;
    // The icon takes the primary colour for a visible field and the disabled grey for a hidden
    // one.
    mark->setPixmap(
        appIcon(builtIn ? AppIconKind::Check : AppIconKind::Edit, field.isVisible ? AppTheme::primary : grey)
            .pixmap(20, 20));
    mark->setToolTip(builtIn ? QStringLiteral("Champ standard") : QStringLiteral("Champ ajouté"));
    layout->addWidget(mark);

    auto *texts = new QVBoxLayout;
    QLabel *label = dataLabel(field.label, row);
    label->setObjectName(QStringLiteral("fieldLabel"));
    label->setProperty("hiddenField", !field.isVisible);
    QLabel *details = dataLabel(
        QStringLiteral("Type: ") + fieldTypeText(field.fieldType) + QStringLiteral(" | Code: ") + field.fieldName, row);
    details->setObjectName(QStringLiteral("fieldDetails"));
    details->setProperty("role", QStringLiteral("caption"));
    texts->addWidget(label);
    texts->addWidget(details);
    layout->addLayout(texts, 1);

    auto *edit = new AppIconButton(AppIconKind::Edit, AppTheme::primary, QStringLiteral("Modifier le libellé"),
                                   QStringLiteral("editLabelButton"), row);
    // Each lambda copies the entity as listed; since every successful change reloads and rebuilds
    // the rows, the copy matches what was stored when the row was drawn.
    connect(edit, &QToolButton::clicked, this, [this, field] { _openLabelDialog(field); });
    layout->addWidget(edit);

    auto *visibility = new QCheckBox(row);
    visibility->setObjectName(QStringLiteral("visibilitySwitch"));
    visibility->setChecked(field.isVisible);
    visibility->setToolTip(QStringLiteral("Visible"));
    visibility->setAccessibleName(QStringLiteral("Visible: ") + field.label);
    // Any toggle passes the listed entity, not the new check state, to toggleVisibility.
    connect(visibility, &QCheckBox::toggled, this, [this, field] { m_cubit->toggleVisibility(field); });
    layout->addWidget(visibility);

    if (!builtIn) {
        auto *remove = new AppIconButton(AppIconKind::Delete, AppTheme::error, QStringLiteral("Supprimer"),
                                         QStringLiteral("deleteFieldButton"), row);
        connect(remove, &QToolButton::clicked, this, [this, field] { _confirmDelete(field); });
        layout->addWidget(remove);
    }
    return row;
}

void ConfigPeseeForm::_openAddDialog()
{
    // The new field reaches the holder through the dialog's callback; the dialog frees itself when
    // closed and open() returns at once.
    auto *dialog = new AddFieldDialog([this](const WeighingFormFieldEntity &field) { m_cubit->addField(field); }, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void ConfigPeseeForm::_openLabelDialog(const WeighingFormFieldEntity &field)
{
    auto *dialog = new EditLabelDialog(
        field.label, [this, field](const QString &label) { m_cubit->updateLabel(field, label); }, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void ConfigPeseeForm::_confirmDelete(const WeighingFormFieldEntity &field)
{
    const QString text =
        QStringLiteral("Êtes-vous sûr de vouloir supprimer le champ \"") + field.label + QStringLiteral("\" ?");
    // Deletion only goes ahead once the user confirms in the dialog.
    if (!ConfirmationDialog::ask(this, QStringLiteral("Supprimer le champ"), text, QStringLiteral("Supprimer"),
                                 QStringLiteral("Annuler"), true)) {
        return;
    }
    // A field with no id has nothing stored to delete, so confirming does nothing for it.
    if (field.id) {
        m_cubit->deleteField(*field.id);
    }
}

} // namespace tarvola

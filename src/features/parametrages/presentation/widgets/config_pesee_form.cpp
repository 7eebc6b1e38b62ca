#include "features/parametrages/presentation/widgets/config_pesee_form.h"

#include "core/common/widgets/app_buttons.h"
#include "core/common/widgets/app_theme.h"
#include "core/common/widgets/dialogs.h"
#include "core/common/widgets/loading_widget.h"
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

namespace {

QToolButton *iconButton(const QString &name, const QString &tip, AppIconKind icon, const QColor &color,
                        QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(appIcon(icon, color));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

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
    auto *importButton =
        iconButton(QStringLiteral("importButton"), QStringLiteral("Importer JSON"), AppIconKind::Open, AppTheme::primary, this);
    auto *exportButton =
        iconButton(QStringLiteral("exportButton"), QStringLiteral("Exporter JSON"), AppIconKind::Save, AppTheme::primary, this);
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
    auto *newButton = new AppPrimaryButton(QStringLiteral("Nouveau champ"), appIcon(AppIconKind::Add, AppTheme::primary),
                                           [this] { openAddDialog(); }, this);
    newButton->setObjectName(QStringLiteral("newFieldButton"));
    header->addWidget(importButton);
    header->addWidget(exportButton);
    header->addWidget(newButton);
    layout->addLayout(header);

    m_body = new QStackedWidget(this);
    layout->addWidget(m_body, 1);
    m_nothing = new QWidget(m_body);
    m_body->addWidget(m_nothing);
    m_loading = new LoadingWidget(AppTheme::primary, m_body);
    m_loading->setObjectName(QStringLiteral("loadingIndicator"));
    m_body->addWidget(m_loading);
    m_errorLabel = new QLabel(m_body);
    m_errorLabel->setObjectName(QStringLiteral("errorLabel"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::error.name()));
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

    m_cubit->listen([this](const WeighingFormFieldsState &state) { showState(state); });
    m_cubit->loadFields();
}

ConfigPeseeForm::~ConfigPeseeForm()
{
    m_cubit->close();
}

void ConfigPeseeForm::showState(const WeighingFormFieldsState &state)
{
    if (std::holds_alternative<WeighingFormFieldsLoading>(state)) {
        m_body->setCurrentWidget(m_loading);
    } else if (const auto *error = std::get_if<WeighingFormFieldsError>(&state)) {
        m_errorLabel->setText(QStringLiteral("Erreur: ") + error->message);
        m_body->setCurrentWidget(m_errorLabel);
    } else if (const auto *loaded = std::get_if<WeighingFormFieldsLoaded>(&state)) {
        showFields(loaded->fields);
    } else {
        m_body->setCurrentWidget(m_nothing);
    }
}

void ConfigPeseeForm::showFields(const QList<WeighingFormFieldEntity> &fields)
{
    while (QLayoutItem *item = m_listLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (qsizetype index = 0; index < fields.size(); ++index) {
        if (index > 0) {
            auto *divider = new QFrame(m_list);
            divider->setFrameShape(QFrame::HLine);
            divider->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
            m_listLayout->addWidget(divider);
        }
        m_listLayout->addWidget(fieldRow(fields.at(index), m_list));
    }
    m_listLayout->addStretch();
    m_body->setCurrentIndex(m_body->count() - 1);
}

QWidget *ConfigPeseeForm::fieldRow(const WeighingFormFieldEntity &field, QWidget *parent)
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
    const bool builtIn = field.fieldType == FieldType::standard;
    mark->setPixmap(appIcon(builtIn ? AppIconKind::Check : AppIconKind::Edit, field.isVisible ? AppTheme::primary : grey)
                        .pixmap(20, 20));
    mark->setToolTip(builtIn ? QStringLiteral("Champ standard") : QStringLiteral("Champ ajouté"));
    layout->addWidget(mark);

    auto *texts = new QVBoxLayout;
    auto *label = new QLabel(field.label, row);
    label->setObjectName(QStringLiteral("fieldLabel"));
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(field.isVisible ? QStringLiteral("#000000") : grey.name()));
    auto *details = new QLabel(QStringLiteral("Type: ") + fieldTypeText(field.fieldType) + QStringLiteral(" | Code: ") +
                                   field.fieldName,
                               row);
    details->setObjectName(QStringLiteral("fieldDetails"));
    details->setTextFormat(Qt::PlainText);
    details->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(grey.name()));
    texts->addWidget(label);
    texts->addWidget(details);
    layout->addLayout(texts, 1);

    auto *edit = iconButton(QStringLiteral("editLabelButton"), QStringLiteral("Modifier le libellé"), AppIconKind::Edit,
                            AppTheme::primary, row);
    connect(edit, &QToolButton::clicked, this, [this, field] { openLabelDialog(field); });
    layout->addWidget(edit);

    auto *visibility = new QCheckBox(row);
    visibility->setObjectName(QStringLiteral("visibilitySwitch"));
    visibility->setChecked(field.isVisible);
    visibility->setToolTip(QStringLiteral("Visible"));
    visibility->setAccessibleName(QStringLiteral("Visible: ") + field.label);
    connect(visibility, &QCheckBox::toggled, this, [this, field] { m_cubit->toggleVisibility(field); });
    layout->addWidget(visibility);

    if (!builtIn) {
        auto *remove = iconButton(QStringLiteral("deleteFieldButton"), QStringLiteral("Supprimer"), AppIconKind::Delete,
                                  AppTheme::error, row);
        connect(remove, &QToolButton::clicked, this, [this, field] { confirmDelete(field); });
        layout->addWidget(remove);
    }
    return row;
}

void ConfigPeseeForm::openAddDialog()
{
    auto *dialog =
        new AddFieldDialog([this](const WeighingFormFieldEntity &field) { m_cubit->addField(field); }, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void ConfigPeseeForm::openLabelDialog(const WeighingFormFieldEntity &field)
{
    auto *dialog = new EditLabelDialog(
        field.label, [this, field](const QString &label) { m_cubit->updateLabel(field, label); }, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void ConfigPeseeForm::confirmDelete(const WeighingFormFieldEntity &field)
{
    const QString text = QStringLiteral("Êtes-vous sûr de vouloir supprimer le champ \"") + field.label +
                         QStringLiteral("\" ?");
    if (!ConfirmationDialog::ask(this, QStringLiteral("Supprimer le champ"), text, QStringLiteral("Supprimer"),
                                 QStringLiteral("Annuler"), true)) {
        return;
    }
    if (field.id) {
        m_cubit->deleteField(*field.id);
    }
}

} // namespace tarvola

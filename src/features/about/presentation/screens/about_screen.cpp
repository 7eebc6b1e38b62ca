/*
 * Builds the about screen's labels with a "…" placeholder, subscribes _render to the shared cubit
 * with this widget as context, and starts the single load from the constructor. Only Success and
 * Failed states change what is shown. The destructor closes the cubit, so a result that arrives
 * after the screen is gone publishes nothing.
 */
#include "features/about/presentation/screens/about_screen.h"

#include "core/common/widgets/data_label.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tarvola {

AboutScreen::AboutScreen(std::shared_ptr<GetAboutInfoCubit> cubit, QWidget *parent)
    : QWidget(parent), m_cubit(std::move(cubit))
{
    setObjectName(QStringLiteral("aboutScreen"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Tarvola"), this);
    title->setProperty("role", QStringLiteral("title"));
    layout->addWidget(title);
    auto *subtitle = new QLabel(QStringLiteral("Pesée des livraisons des producteurs"), this);
    subtitle->setProperty("role", QStringLiteral("subtitle"));
    layout->addWidget(subtitle);

    auto *rows = new QFormLayout;
    // Each row pairs a selectable, wrapping value label with a caption whose buddy is that value;
    // the lambda returns the value label so the constructor can keep it for _render.
    const auto row = [this, rows](const QString &label, const QString &objectName) {
        auto *value = dataLabel(QStringLiteral("…"), this);
        value->setObjectName(objectName);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setWordWrap(true);
        auto *caption = new QLabel(label, this);
        caption->setProperty("role", QStringLiteral("fieldLabel"));
        caption->setBuddy(value);
        rows->addRow(caption, value);
        return value;
    };
    m_version = row(QStringLiteral("Version"), QStringLiteral("aboutVersion"));
    m_databasePath = row(QStringLiteral("Base de données"), QStringLiteral("aboutDatabasePath"));
    m_schemaVersion = row(QStringLiteral("Version du schéma"), QStringLiteral("aboutSchemaVersion"));
    m_lastBackup = row(QStringLiteral("Dernière sauvegarde"), QStringLiteral("aboutLastBackup"));
    layout->addLayout(rows);
    m_error = dataLabel(QString(), this);
    m_error->setObjectName(QStringLiteral("aboutError"));
    m_error->setProperty("role", QStringLiteral("error"));
    m_error->hide();
    layout->addWidget(m_error);
    layout->addStretch();

    // Listening before call() means every publication from that call, Loading included, reaches
    // _render; the listener detaches itself when this widget is destroyed.
    m_cubit->listen(this, [this](const GetAboutInfoCubit::State &state) { _render(state); });
    m_cubit->call();
}

AboutScreen::~AboutScreen()
{
    // The cubit is shared and may outlive the screen; closing it drops its listeners and makes any
    // late result's publication a diagnostic line only.
    m_cubit->close();
}

// Initial and Loading are ignored, so the "…" placeholders stay until a result arrives. A failure
// shows the error but leaves values from any earlier success in place, and a later success hides
// the error again.
void AboutScreen::_render(const GetAboutInfoCubit::State &state)
{
    if (const auto *success = std::get_if<GetAboutInfoCubit::Success>(&state)) {
        const AboutInfo &info = success->value;
        m_version->setText(info.version);
        m_databasePath->setText(info.databasePath);
        // A schema version of 3 shows as "3"; an empty one shows "illisible".
        m_schemaVersion->setText(info.schemaVersion ? QString::number(*info.schemaVersion)
                                                    : QStringLiteral("illisible"));
        // Shown as day/month/year plus 24-hour time, or "aucune" when no daily copy exists.
        m_lastBackup->setText(info.lastBackupAt ? info.lastBackupAt->toString(QStringLiteral("dd/MM/yyyy à HH:mm"))
                                                : QStringLiteral("aucune"));
        m_error->hide();
    } else if (const auto *failure = std::get_if<GetAboutInfoCubit::Failed>(&state)) {
        m_error->setText(errorText(failure->failure));
        m_error->show();
    }
}

} // namespace tarvola

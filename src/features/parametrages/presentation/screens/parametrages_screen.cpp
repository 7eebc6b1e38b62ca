#include "features/parametrages/presentation/screens/parametrages_screen.h"

#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tarvola {

ParametragesScreen::ParametragesScreen(const Tabs &tabs, QWidget *parent)
    : QWidget(parent), m_tabs(new QTabWidget(this))
{
    setObjectName(QStringLiteral("parametragesScreen"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Configurations"), this);
    title->setObjectName(QStringLiteral("screenTitle"));
    title->setProperty("role", QStringLiteral("title"));
    layout->addWidget(title);

    m_tabs->setObjectName(QStringLiteral("parametragesTabs"));
    m_tabs->setAccessibleName(QStringLiteral("Configurations"));
    const std::pair<const TabFactory *, QString> entries[] = {
        {&tabs.companySettings, QStringLiteral("Infos Entreprise")},
        {&tabs.formFields, QStringLiteral("CFP")},
        {&tabs.products, QStringLiteral("Produits")},
        {&tabs.containers, QStringLiteral("Contenant Pesée")},
        {&tabs.serialPort, QStringLiteral("Config Com")},
        {&tabs.operators, QStringLiteral("Opérateurs")},
        {&tabs.backups, QStringLiteral("Sauvegardes")},
    };
    for (const auto &[factory, label] : entries) {
        QWidget *content = *factory ? (*factory)(m_tabs) : nullptr;
        if (!content) {
            content = new QWidget(m_tabs);
        }
        m_tabs->addTab(content, label);
    }
    m_tabs->setCurrentIndex(0);
    layout->addWidget(m_tabs, 1);
}

} // namespace tarvola

/*
 * Builds the settings screen's tab widget from a table that pairs each Tabs factory with its
 * French tab name, in a fixed order. Each factory is called once, here, with a scroll area as
 * parent, and its widget becomes that scroll area's content. tabContent later recovers the widget
 * by unwrapping the scroll area.
 */
#include "features/parametrages/presentation/screens/parametrages_screen.h"

#include <QLabel>
#include <QScrollArea>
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
    // These pointers into `tabs` are used only inside this constructor, while the caller's Tabs
    // object is alive.
    const std::pair<const TabFactory *, QString> entries[] = {
        {&tabs.companySettings, QStringLiteral("Infos entreprise")},
        {&tabs.formFields, QStringLiteral("Formulaire")},
        {&tabs.products, QStringLiteral("Produits")},
        {&tabs.containers, QStringLiteral("Contenant pesée")},
        {&tabs.serialPort, QStringLiteral("Config com")},
        {&tabs.operators, QStringLiteral("Opérateurs")},
        {&tabs.backups, QStringLiteral("Sauvegardes")},
        {&tabs.network, QStringLiteral("Réseau")},
    };
    for (const auto &[factory, label] : entries) {
        auto *scroll = new QScrollArea(m_tabs);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // The scroll area takes no focus, so keyboard navigation goes straight into the content.
        scroll->setFocusPolicy(Qt::NoFocus);
        // An empty std::function and a factory that returns null both get a blank placeholder.
        // Every tab therefore has content, and the indices stay fixed at eight.
        QWidget *content = *factory ? (*factory)(scroll) : nullptr;
        if (!content) {
            content = new QWidget(scroll);
        }
        scroll->setWidget(content);
        const int index = m_tabs->addTab(scroll, label);
        m_tabs->setTabToolTip(index, label);
    }
    // Every tab in sight, on a small screen too: their names are shortened
    // ("Contenant p…", the whole name in the tooltip) rather than scrolled
    // behind arrows.
    m_tabs->setUsesScrollButtons(false);
    m_tabs->setElideMode(Qt::ElideRight);
    m_tabs->setCurrentIndex(0);
    layout->addWidget(m_tabs, 1);
}

QWidget *ParametragesScreen::tabContent(int index) const
{
    auto *scroll = qobject_cast<QScrollArea *>(m_tabs->widget(index));
    return scroll ? scroll->widget() : nullptr;
}

} // namespace tarvola

#pragma once

#include <QWidget>

#include <functional>

class QTabWidget;

namespace tarvola {

// The settings screen: the title "Configurations" over eight tabs, the first
// one selected when the screen opens. Each tab's content is built by its
// factory when the screen is built; a missing factory leaves that tab empty.
// Each tab scrolls when its content is larger than the window, so that no tab
// can widen the whole screen beyond a small display (1024x600).
class ParametragesScreen : public QWidget {
    Q_OBJECT
public:
    using TabFactory = std::function<QWidget *(QWidget *parent)>;

    struct Tabs {
        TabFactory companySettings; // "Infos entreprise"
        TabFactory formFields;      // "Formulaire"
        TabFactory products;        // "Produits"
        TabFactory containers;      // "Contenant pesée"
        TabFactory serialPort;      // "Config com"
        TabFactory operators;       // "Opérateurs"
        TabFactory backups;         // "Sauvegardes"
        TabFactory network;         // "Réseau"
    };

    explicit ParametragesScreen(const Tabs &tabs, QWidget *parent = nullptr);

    QTabWidget *tabBar() const { return m_tabs; }
    // The content built for tab `index` (inside its scrolling frame).
    QWidget *tabContent(int index) const;

private:
    QTabWidget *m_tabs;
};

} // namespace tarvola

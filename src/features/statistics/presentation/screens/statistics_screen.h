#pragma once

#include "features/authentication/presentation/state/auth_cubit.h"
#include "features/statistics/presentation/state/statistics_cubit.h"

#include <QWidget>

#include <functional>
#include <memory>

class QTabWidget;

namespace tarvola {

class DashboardTab;

// The "Statistiques" screen: a title bar with "Actualiser" above two tabs,
// "Tableau de bord" (the dashboard) and "Liste des pesées" (the weighings
// list). It loads the statistics at once for the signed-in user's scope
// (an operator's own weighings, everybody's for the other roles); every
// reload ("Actualiser", "Réessayer") asks the session again for that scope.
// The statistics state holder belongs to the screen and is closed with it.
class StatisticsScreen : public QWidget {
    Q_OBJECT
public:
    // The list tab, provided by its own feature: `build` makes its page the
    // first time the tab is shown (an empty page while it is empty), and
    // `reload` runs at each "Actualiser".
    struct ListTab {
        std::function<QWidget *(QWidget *parent)> build;
        std::function<void()> reload;
    };

    StatisticsScreen(std::shared_ptr<StatisticsCubit> statisticsCubit, std::shared_ptr<AuthCubit> authCubit,
                     ListTab listTab, QWidget *parent = nullptr);
    ~StatisticsScreen() override;

    // "Actualiser": reloads the statistics and the list.
    void refresh();

    QTabWidget *tabs() const { return m_tabs; }
    DashboardTab *dashboard() const { return m_dashboard; }
    // The list tab's page once built, else nullptr.
    QWidget *listPage() const { return m_listPage; }

private:
    void _buildListTabIfShown();
    void _reloadStatistics();

    std::shared_ptr<StatisticsCubit> m_statistics;
    std::shared_ptr<AuthCubit> m_auth;
    ListTab m_listTab;
    QTabWidget *m_tabs;
    DashboardTab *m_dashboard;
    QWidget *m_listHolder;
    QWidget *m_listPage = nullptr;
};

} // namespace tarvola

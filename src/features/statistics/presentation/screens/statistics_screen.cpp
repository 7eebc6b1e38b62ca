/*
 * Builds the statistics screen: a title bar whose button and F5 shortcut both call refresh, a
 * dashboard tab fed by the statistics cubit, and a list tab whose page is built only when first
 * selected. Statistics load at construction for the scope the auth cubit reports, and the cubit is
 * closed in the destructor.
 */
#include "features/statistics/presentation/screens/statistics_screen.h"

#include "core/common/widgets/app_buttons.h"
#include "core/common/widgets/app_theme.h"
#include "features/statistics/presentation/widgets/dashboard_tab.h"
#include "features/statistics/presentation/widgets/statistics_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tarvola {

StatisticsScreen::StatisticsScreen(std::shared_ptr<StatisticsCubit> statisticsCubit,
                                   std::shared_ptr<AuthCubit> authCubit, ListTab listTab, QWidget *parent)
    : QWidget(parent), m_statistics(std::move(statisticsCubit)), m_auth(std::move(authCubit)),
      m_listTab(std::move(listTab))
{
    setObjectName(QStringLiteral("statisticsScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);

    auto *titleBar = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Statistiques"), this);
    title->setObjectName(QStringLiteral("statisticsTitle"));
    title->setProperty("role", QStringLiteral("title"));
    titleBar->addWidget(title);
    titleBar->addStretch();
    auto *refreshButton = new AppIconButton(AppIconKind::Refresh, AppTheme::primary, QStringLiteral("Actualiser"),
                                            QStringLiteral("refreshStatisticsButton"), this);
    connect(refreshButton, &QToolButton::clicked, this, &StatisticsScreen::refresh);
    titleBar->addWidget(refreshButton);
    layout->addLayout(titleBar);
    // F5 reloads too, as in every desktop program.
    auto *refreshKey = new QShortcut(QKeySequence::Refresh, this);
    connect(refreshKey, &QShortcut::activated, this, &StatisticsScreen::refresh);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("statisticsTabs"));
    m_dashboard = new DashboardTab(
        m_statistics, [this] { _reloadStatistics(); }, m_tabs);
    m_tabs->addTab(m_dashboard, reportIcon(ReportIcon::Dashboard, AppTheme::primary),
                   QStringLiteral("Tableau de bord"));
    m_listHolder = new QWidget(m_tabs);
    m_listHolder->setObjectName(QStringLiteral("weighingsListHolder"));
    auto *holderLayout = new QVBoxLayout(m_listHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    m_tabs->addTab(m_listHolder, reportIcon(ReportIcon::List, AppTheme::primary), QStringLiteral("Liste des pesées"));
    // currentChanged fires at every tab switch; _buildListTabIfShown acts only on the first one
    // that shows the list holder.
    connect(m_tabs, &QTabWidget::currentChanged, this, &StatisticsScreen::_buildListTabIfShown);
    layout->addWidget(m_tabs, 1);

    _reloadStatistics();
}

StatisticsScreen::~StatisticsScreen()
{
    m_statistics->close();
}

void StatisticsScreen::refresh()
{
    _reloadStatistics();
    // An empty std::function is not called, since calling it would throw std::bad_function_call.
    if (m_listTab.reload) {
        m_listTab.reload();
    }
}

void StatisticsScreen::_reloadStatistics()
{
    // The scope is asked for at each load, so a change of signed-in user or role is picked up by
    // the next reload.
    m_statistics->loadStatistics(m_auth->currentUserIdIfOperator());
}

void StatisticsScreen::_buildListTabIfShown()
{
    if (m_listPage || m_tabs->currentWidget() != m_listHolder || !m_listTab.build) {
        return;
    }
    m_listPage = m_listTab.build(m_listHolder);
    // build may return nullptr; then nothing is added and m_listPage stays null, so a later switch
    // to the tab tries again.
    if (m_listPage) {
        m_listHolder->layout()->addWidget(m_listPage);
        m_listPage->show();
    }
}

} // namespace tarvola

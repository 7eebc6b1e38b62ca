#pragma once

#include "features/statistics/presentation/state/statistics_cubit.h"
#include "features/statistics/presentation/widgets/statistics_widgets.h"

#include <functional>
#include <memory>

namespace tarvola {

// The statistics dashboard, following the states of `cubit`: a progress
// ring while loading; the failure with "Réessayer" (which runs `onRetry`);
// the figures once loaded (period cards, status cards, the two rankings,
// the cumulated total and the chart of the last 30 days); nothing before
// the first load. It keeps no state of its own.
//
// currentView() is "statisticsLoading", "statisticsFailure",
// "dashboardScroll" or "statisticsEmpty" (by objectName).
class DashboardTab : public LoadOutcomeView {
    Q_OBJECT
public:
    DashboardTab(std::shared_ptr<StatisticsCubit> cubit, std::function<void()> onRetry, QWidget *parent = nullptr);

private:
    void _follow(const StatisticsState &state);
    QWidget *_dashboard(const StatisticsEntity &statistics);

    std::shared_ptr<StatisticsCubit> m_cubit;
    std::function<void()> m_onRetry;
};

} // namespace tarvola

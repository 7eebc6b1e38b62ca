#pragma once

#include "features/statistics/presentation/state/statistics_cubit.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace tarvola {

// The statistics dashboard, following the states of `cubit`: a progress
// ring while loading; the failure with "Réessayer" (which runs `onRetry`);
// the figures once loaded (period cards, status cards, the two rankings,
// the cumulated total and the chart of the last 30 days); nothing before
// the first load. It keeps no state of its own.
class DashboardTab : public QWidget {
    Q_OBJECT
public:
    DashboardTab(std::shared_ptr<StatisticsCubit> cubit, std::function<void()> onRetry, QWidget *parent = nullptr);

    // The view on display: "statisticsLoading", "statisticsFailure",
    // "dashboardScroll" or "dashboardEmpty" (by objectName).
    QWidget *currentView() const { return m_view; }

private:
    void _follow(const StatisticsState &state);
    void _setView(QWidget *view);
    QWidget *_failureView(const Failure &failure);
    QWidget *_dashboard(const StatisticsEntity &statistics);

    std::shared_ptr<StatisticsCubit> m_cubit;
    std::function<void()> m_onRetry;
    QPointer<QWidget> m_view;
};

} // namespace tarvola

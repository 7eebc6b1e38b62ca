/*
 * Loads statistics on the worker pool and publishes Loading, then Success or Failure. A load
 * counter lets only the latest load's result reach listeners.
 */
#include "features/statistics/presentation/state/statistics_cubit.h"

namespace tarvola {

StatisticsCubit::StatisticsCubit(std::shared_ptr<GetStatisticsUseCase> useCase, QObject *parent)
    : Cubit<StatisticsState>(StatisticsInitial{}, StateEquality::ByIdentity, parent), m_useCase(std::move(useCase))
{
}

void StatisticsCubit::loadStatistics(std::optional<qint64> userId)
{
    // If loads 1 and 2 overlap and load 1 finishes last, its number no longer matches m_lastLoad
    // and its result is dropped.
    const quint64 load = ++m_lastLoad;
    publish(StatisticsLoading{});
    auto useCase = m_useCase;
    runInBackground([useCase, userId] { return useCase->call(userId); },
                    [this, load](const Result<StatisticsEntity> &result) {
                        if (load != m_lastLoad) {
                            return;
                        }
                        fold(
                            result, [this](const Failure &failure) { publish(StatisticsFailure{failure}); },
                            [this](const StatisticsEntity &statistics) { publish(StatisticsSuccess{statistics}); });
                    });
}

} // namespace tarvola

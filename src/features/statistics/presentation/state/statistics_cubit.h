#pragma once

#include "core/utils/cubit.h"
#include "features/statistics/domain/usecases/get_statistics_use_case.h"

#include <memory>
#include <variant>

namespace tarvola {

struct StatisticsInitial {
    bool operator==(const StatisticsInitial &) const = default;
};
struct StatisticsLoading {
    bool operator==(const StatisticsLoading &) const = default;
};
struct StatisticsSuccess {
    StatisticsEntity statistics;
    bool operator==(const StatisticsSuccess &) const = default;
};
struct StatisticsFailure {
    Failure failure;
    bool operator==(const StatisticsFailure &) const = default;
};

using StatisticsState = std::variant<StatisticsInitial, StatisticsLoading, StatisticsSuccess, StatisticsFailure>;

// The statistics of one screen. Every load publishes StatisticsLoading, then
// StatisticsSuccess or StatisticsFailure; every publication reaches the
// listeners (states compare by identity). The read and the computation run
// on the worker pool. When a load starts while another runs, only the
// latest one publishes its outcome: the dashboard never goes back to older
// figures.
class StatisticsCubit : public Cubit<StatisticsState> {
    Q_OBJECT
public:
    explicit StatisticsCubit(std::shared_ptr<GetStatisticsUseCase> useCase, QObject *parent = nullptr);

    // Callers pass AuthCubit::currentUserIdIfOperator(): an operator's
    // statistics cover only their own weighings.
    void loadStatistics(std::optional<qint64> userId);
    void refresh(std::optional<qint64> userId) { loadStatistics(userId); }

private:
    std::shared_ptr<GetStatisticsUseCase> m_useCase;
    quint64 m_lastLoad = 0;
};

} // namespace tarvola

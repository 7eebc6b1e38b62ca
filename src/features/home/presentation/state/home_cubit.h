#pragma once

#include "core/platform/clock.h"
#include "core/utils/cubit.h"
#include "features/company_settings/domain/usecases/company_settings_use_cases.h"
#include "features/home/domain/home_summary.h"
#include "features/home/domain/repositories/i_home_repository.h"

#include <memory>
#include <variant>

namespace tarvola {

struct HomeInitial {
    bool operator==(const HomeInitial &) const = default;
};
struct HomeLoading {
    bool operator==(const HomeLoading &) const = default;
};
struct HomeSuccess {
    // None when no company is recorded or it could not be read.
    std::optional<CompanySettingsEntity> company;
    HomeSummary summary;
    // The moment the summary was made for: its "today", and the date and
    // time the screen shows.
    QDateTime now;
    bool operator==(const HomeSuccess &) const = default;
};
struct HomeFailure {
    Failure failure; // of the weighings read
    bool operator==(const HomeFailure &) const = default;
};

using HomeState = std::variant<HomeInitial, HomeLoading, HomeSuccess, HomeFailure>;

// The data of one home screen. Each load publishes HomeLoading, then
// HomeSuccess or HomeFailure (states compare by identity). The company
// settings are read first, a failure leaving no company; then the weighings
// of the scope, whose failure is the load's. Reads and the summary run on
// the worker pool; only the latest load publishes its outcome.
class HomeCubit : public Cubit<HomeState> {
    Q_OBJECT
public:
    HomeCubit(std::shared_ptr<IHomeRepository> weighings, std::shared_ptr<GetCompanySettingsUseCase> company,
              std::shared_ptr<const Clock> clock, QObject *parent = nullptr);

    // Callers pass AuthCubit::currentUserIdIfOperator().
    void loadHomeData(std::optional<qint64> userId);

private:
    std::shared_ptr<IHomeRepository> m_weighings;
    std::shared_ptr<GetCompanySettingsUseCase> m_company;
    std::shared_ptr<const Clock> m_clock;
    quint64 m_lastLoad = 0;
};

} // namespace tarvola

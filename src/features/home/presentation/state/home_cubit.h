#pragma once

#include "core/platform/clock.h"
#include "core/utils/cubit.h"
#include "features/company_settings/domain/usecases/company_settings_use_cases.h"
#include "features/home/domain/home_summary.h"
#include "features/home/domain/repositories/i_home_repository.h"

#include <functional>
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

// The data of the home screen, kept between its visits within a session.
// Each load publishes HomeLoading (dropping the figures held: a refresh never
// holds two summaries), then HomeSuccess or HomeFailure (states compare by
// identity). The company settings are read first, a failure leaving no
// company; then the weighings of the scope, whose failure is the load's.
// Reads and the summary run on the worker pool; only the latest load
// publishes its outcome.
//
// `dataRevision` tells whether the data may have changed since a load (see
// DatabaseConnection::dataRevision); without it every visit reads again.
class HomeCubit : public Cubit<HomeState> {
    Q_OBJECT
public:
    using DataRevision = std::function<quint64()>;

    HomeCubit(std::shared_ptr<IHomeRepository> weighings, std::shared_ptr<GetCompanySettingsUseCase> company,
              std::shared_ptr<const Clock> clock, DataRevision dataRevision = {}, QObject *parent = nullptr);

    // Reads again. `userId` is the scope (callers pass
    // AuthCubit::currentUserIdIfOperator()); `viewerId` the signed-in user
    // the figures are shown to.
    void loadHomeData(std::optional<qint64> userId, std::optional<qint64> viewerId = std::nullopt);
    // The screen opened: keeps what is held (or being read) when it was read
    // for the same viewer and scope, on today's date, with no data written
    // since; otherwise reads again. Anything held for someone else is
    // dropped at once (HomeLoading), before the screen shows the state.
    void openHomeData(std::optional<qint64> userId, std::optional<qint64> viewerId);
    // Drops whatever is held (HomeInitial): at the end of a session.
    void forget();

private:
    struct Audience {
        std::optional<qint64> scope;
        std::optional<qint64> viewer;
        bool operator==(const Audience &) const = default;
    };
    quint64 _revision() const { return m_dataRevision ? m_dataRevision() : 0; }

    std::shared_ptr<IHomeRepository> m_weighings;
    std::shared_ptr<GetCompanySettingsUseCase> m_company;
    std::shared_ptr<const Clock> m_clock;
    DataRevision m_dataRevision;
    quint64 m_lastLoad = 0;
    // What the state held (or being read) is for.
    std::optional<Audience> m_heldFor;
    quint64 m_heldRevision = 0;
};

} // namespace tarvola

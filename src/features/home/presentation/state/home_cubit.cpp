#include "features/home/presentation/state/home_cubit.h"

#include <QDebug>

namespace tarvola {

HomeCubit::HomeCubit(std::shared_ptr<IHomeRepository> weighings, std::shared_ptr<GetCompanySettingsUseCase> company,
                     std::shared_ptr<const Clock> clock, DataRevision dataRevision, QObject *parent)
    : Cubit<HomeState>(HomeInitial{}, StateEquality::ByIdentity, parent), m_weighings(std::move(weighings)),
      m_company(std::move(company)), m_clock(std::move(clock)), m_dataRevision(std::move(dataRevision))
{
}

void HomeCubit::openHomeData(std::optional<qint64> userId, std::optional<qint64> viewerId)
{
    const Audience audience{userId, viewerId};
    const bool sameAudience = m_heldFor && *m_heldFor == audience;
    const bool unchanged = m_dataRevision && m_heldRevision == _revision();
    if (sameAudience && unchanged) {
        if (std::holds_alternative<HomeLoading>(state())) {
            return; // the read under way is the one wanted
        }
        // Today's figures hold until midnight; the greeting, date and time
        // are those of this visit.
        const auto *held = std::get_if<HomeSuccess>(&state());
        const QDateTime now = m_clock->now();
        if (held && held->now.date() == now.date()) {
            HomeSuccess visit = *held;
            visit.now = now;
            publish(std::move(visit));
            return;
        }
    }
    loadHomeData(userId, viewerId);
}

void HomeCubit::forget()
{
    ++m_lastLoad; // a read under way publishes nothing
    m_heldFor.reset();
    publish(HomeInitial{});
}

void HomeCubit::loadHomeData(std::optional<qint64> userId, std::optional<qint64> viewerId)
{
    const quint64 load = ++m_lastLoad;
    m_heldFor = Audience{userId, viewerId};
    // Taken before the read: a write during it makes the next visit read again.
    m_heldRevision = _revision();
    publish(HomeLoading{});
    runInBackground(
        [weighings = m_weighings, companyUseCase = m_company, clock = m_clock, userId]() -> Result<HomeSuccess> {
            HomeSuccess data;
            const auto company = companyUseCase->call();
            if (company) {
                data.company = *company;
            } else {
                qWarning().noquote() << "Accueil: informations de l'entreprise illisibles:" << company.error();
            }
            data.now = clock->now();
            auto summary = weighings->getSummary(userId, data.now);
            if (!summary) {
                return failureOf<HomeSuccess>(summary.error());
            }
            data.summary = std::move(*summary);
            return data;
        },
        [this, load](Result<HomeSuccess> result) {
            if (load != m_lastLoad) {
                return;
            }
            if (!result) {
                publish(HomeFailure{result.error()});
                return;
            }
            publish(std::move(*result)); // the summary read is the one held, not a copy of it
        });
}

} // namespace tarvola

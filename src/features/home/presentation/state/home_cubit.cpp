#include "features/home/presentation/state/home_cubit.h"

#include <QDebug>

namespace tarvola {

HomeCubit::HomeCubit(std::shared_ptr<IHomeRepository> weighings, std::shared_ptr<GetCompanySettingsUseCase> company,
                     std::shared_ptr<const Clock> clock, QObject *parent)
    : Cubit<HomeState>(HomeInitial{}, StateEquality::ByIdentity, parent), m_weighings(std::move(weighings)),
      m_company(std::move(company)), m_clock(std::move(clock))
{
}

void HomeCubit::loadHomeData(std::optional<qint64> userId)
{
    const quint64 load = ++m_lastLoad;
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
        [this, load](const Result<HomeSuccess> &result) {
            if (load != m_lastLoad) {
                return;
            }
            fold(
                result, [this](const Failure &failure) { publish(HomeFailure{failure}); },
                [this](const HomeSuccess &data) { publish(data); });
        });
}

} // namespace tarvola

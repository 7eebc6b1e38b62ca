#include "features/statistics/presentation/state/weighings_list_cubit.h"

namespace tarvola {

WeighingsListCubit::WeighingsListCubit(std::shared_ptr<IWeighingRepository> repository, QObject *parent)
    : Cubit<WeighingsListState>(WeighingsListInitial{}, StateEquality::ByIdentity, parent),
      m_repository(std::move(repository)), m_loaded(std::make_shared<const PreparedWeighings>(QList<WeighingEntity>{}))
{
}

void WeighingsListCubit::loadWeighings(std::optional<qint64> userId)
{
    m_userId = userId;
    const quint64 load = ++m_lastLoad;
    publish(WeighingsListLoading{});
    auto repository = m_repository;
    runInBackground(
        [repository, userId]() -> Result<std::shared_ptr<const PreparedWeighings>> {
            auto records = repository->getAllWeighings(userId);
            if (!records) {
                return failureOf<std::shared_ptr<const PreparedWeighings>>(records.error());
            }
            // Sorting and the filter's keys are computed here, once per
            // load, so that each filter change is a plain pass.
            return std::make_shared<const PreparedWeighings>(std::move(*records));
        },
        [this, load](const Result<std::shared_ptr<const PreparedWeighings>> &result) {
            if (load != m_lastLoad) {
                return; // an older load finishing after a newer one was asked for
            }
            fold(
                result, [this](const Failure &failure) { publish(WeighingsListFailure{failure}); },
                [this](const std::shared_ptr<const PreparedWeighings> &loaded) {
                    m_loaded = loaded;
                    _emitFilteredState();
                });
        });
}

void WeighingsListCubit::applyFilter(const WeighingsFilter &filter)
{
    m_filter = filter;
    _emitFilteredState();
}

void WeighingsListCubit::_emitFilteredState()
{
    publish(WeighingsListSuccess{m_loaded, m_loaded->select(m_filter), m_filter});
}

} // namespace tarvola

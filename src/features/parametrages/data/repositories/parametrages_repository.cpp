/*
 * Adapts the local data source to the domain repository interface. Each of the four methods
 * forwards its arguments to the matching data-source call and returns whatever Result
 * BaseRepoMixin::handler builds from that call. The only state is the shared data source.
 */
#include "features/parametrages/data/repositories/parametrages_repository.h"

#include "core/utils/base_repo_mixin.h"

namespace tarvola {

// Shares ownership of the data source. Every method dereferences it, so it must not be null.
ParametragesRepository::ParametragesRepository(std::shared_ptr<IParametragesLocalDataSource> dataSource)
    : m_dataSource(std::move(dataSource))
{
}

Result<QList<WeighingFormFieldEntity>> ParametragesRepository::getWeighingFields()
{
    return BaseRepoMixin::handler([&] { return m_dataSource->getWeighingFields(); });
}

Result<Unit> ParametragesRepository::saveWeighingFields(const QList<WeighingFormFieldEntity> &fields)
{
    return BaseRepoMixin::handler([&] { m_dataSource->saveWeighingFields(fields); });
}

Result<Unit> ParametragesRepository::saveWeighingField(const WeighingFormFieldEntity &field)
{
    return BaseRepoMixin::handler([&] { m_dataSource->saveWeighingField(field); });
}

Result<Unit> ParametragesRepository::deleteWeighingField(qint64 id)
{
    return BaseRepoMixin::handler([&] { m_dataSource->deleteWeighingField(id); });
}

} // namespace tarvola

/*
 * Declares the concrete parametrages repository: one shared data source behind the four operations
 * of IParametragesRepository, each answering with a Result.
 */
#pragma once

#include "features/parametrages/data/datasources/i_parametrages_local_data_source.h"
#include "features/parametrages/domain/repositories/i_parametrages_repository.h"

#include <memory>

namespace tarvola {

// Runs each data-source operation inside BaseRepoMixin::handler.
class ParametragesRepository final : public IParametragesRepository {
public:
    explicit ParametragesRepository(std::shared_ptr<IParametragesLocalDataSource> dataSource);

    Result<QList<WeighingFormFieldEntity>> getWeighingFields() override;
    Result<Unit> saveWeighingFields(const QList<WeighingFormFieldEntity> &fields) override;
    Result<Unit> saveWeighingField(const WeighingFormFieldEntity &field) override;
    Result<Unit> deleteWeighingField(qint64 id) override;

private:
    // Owned jointly with whoever built the repository, and used by every method.
    std::shared_ptr<IParametragesLocalDataSource> m_dataSource;
};

} // namespace tarvola

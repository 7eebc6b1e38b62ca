/*
 * Declares the AppDatabase implementation of IParametragesLocalDataSource. It holds the shared
 * database and a Clock whose time stamps updated rows. Every write goes through _toCompanion, the
 * single conversion from entity to row.
 */
#pragma once

#include "core/database/app_database.h"
#include "core/platform/clock.h"
#include "features/parametrages/data/datasources/i_parametrages_local_data_source.h"

#include <memory>

namespace tarvola {

class ParametragesLocalDataSource final : public IParametragesLocalDataSource {
public:
    ParametragesLocalDataSource(std::shared_ptr<AppDatabase> database, std::shared_ptr<const Clock> clock);

    QList<WeighingFormFieldEntity> getWeighingFields() override;
    void saveWeighingFields(const QList<WeighingFormFieldEntity> &fields) override;
    void saveWeighingField(const WeighingFormFieldEntity &field) override;
    void deleteWeighingField(qint64 id) override;

private:
    db::WeighingFormFieldsCompanion _toCompanion(const WeighingFormFieldEntity &field) const;

    std::shared_ptr<AppDatabase> m_database;
    std::shared_ptr<const Clock> m_clock;
};

} // namespace tarvola

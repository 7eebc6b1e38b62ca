/*
 * Declares the weighings list repository, a final IWeighingsListRepository that holds a shared
 * local data source and overrides each interface call to forward it there. Every call takes an
 * optional user id; the page calls also take the filter and a page size.
 */
#pragma once

#include "features/statistics/data/datasources/weighings_list_local_data_source.h"
#include "features/statistics/domain/repositories/i_weighings_list_repository.h"

#include <memory>

namespace tarvola {

class WeighingsListRepository final : public IWeighingsListRepository {
public:
    explicit WeighingsListRepository(std::shared_ptr<IWeighingsListLocalDataSource> dataSource);

    Result<WeighingsListNames> getNames(std::optional<qint64> userId) override;
    Result<qint64> countAll(std::optional<qint64> userId) override;
    Result<WeighingsListOpening> open(const WeighingsFilter &filter, std::optional<qint64> userId,
                                      int pageSize) override;
    Result<WeighingsPage> getPage(const WeighingsFilter &filter, std::optional<qint64> userId,
                                  const WeighingsListCursor &from, int pageSize) override;
    Result<WeighingsPage> getPageAt(const WeighingsFilter &filter, std::optional<qint64> userId, qint64 offset,
                                    int pageSize, qint64 listSize) override;

private:
    std::shared_ptr<IWeighingsListLocalDataSource> m_dataSource;
};

} // namespace tarvola

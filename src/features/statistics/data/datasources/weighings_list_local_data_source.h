#pragma once

#include "core/database/app_database.h"
#include "features/statistics/domain/entities/weighings_filter.h"
#include "features/statistics/domain/entities/weighings_list_page.h"

#include <memory>
#include <optional>

namespace tarvola {

// The weighings list read by SQL (see core/database/weighing_reports.h):
// the filter becomes bound values (day bounds worked out here in local
// time, names lower-cased here), each read is one job on the database
// thread. Synchronous (call off the UI thread); errors are raised as
// LocalStorageException (500 with the error's text).
class IWeighingsListLocalDataSource {
public:
    virtual ~IWeighingsListLocalDataSource() = default;
    virtual WeighingsListNames getNames(std::optional<qint64> userId) = 0;
    virtual qint64 countAll(std::optional<qint64> userId) = 0;
    virtual WeighingsListOpening open(const WeighingsFilter &filter, std::optional<qint64> userId, int pageSize) = 0;
    virtual WeighingsPage getPage(const WeighingsFilter &filter, std::optional<qint64> userId,
                                  const WeighingsListCursor &from, int pageSize) = 0;
    virtual WeighingsPage getPageAt(const WeighingsFilter &filter, std::optional<qint64> userId, qint64 offset,
                                    int pageSize, qint64 listSize) = 0;
};

class WeighingsListLocalDataSource final : public IWeighingsListLocalDataSource {
public:
    explicit WeighingsListLocalDataSource(std::shared_ptr<AppDatabase> database);

    WeighingsListNames getNames(std::optional<qint64> userId) override;
    qint64 countAll(std::optional<qint64> userId) override;
    WeighingsListOpening open(const WeighingsFilter &filter, std::optional<qint64> userId, int pageSize) override;
    WeighingsPage getPage(const WeighingsFilter &filter, std::optional<qint64> userId, const WeighingsListCursor &from,
                          int pageSize) override;
    WeighingsPage getPageAt(const WeighingsFilter &filter, std::optional<qint64> userId, qint64 offset, int pageSize,
                            qint64 listSize) override;

private:
    std::shared_ptr<AppDatabase> m_database;
};

} // namespace tarvola

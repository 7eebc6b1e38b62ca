#pragma once

// Small records and a scriptable weighing repository for the weighings list
// and export tests.
#include "features/statistics/data/services/weighings_export_values.h"
#include "features/statistics/domain/repositories/i_weighings_list_repository.h"
#include "support/fake_weighing_repository.h"

#include <QDateTime>
#include <QSemaphore>

#include <atomic>
#include <functional>
#include <mutex>

namespace statistics_testing {

using namespace tarvola;

struct Record {
    QString code;
    WeighingStatus status = WeighingStatus::completed;
    std::optional<QDateTime> date1;
    std::optional<QDateTime> date2;
    std::optional<QString> farmer;
    std::optional<QString> product;
    std::optional<double> weight1;
    std::optional<double> net;
};

inline WeighingEntity weighing(const Record &record)
{
    WeighingEntity entity;
    entity.weighingCode = record.code;
    entity.status = record.status;
    entity.weighingDate1 = record.date1;
    entity.weighingDate2 = record.date2;
    entity.farmerName = record.farmer;
    entity.productName = record.product;
    entity.weight1 = record.weight1;
    entity.netWeight = record.net;
    if (record.net && record.weight1) {
        entity.weight2 = *record.weight1 - *record.net;
    }
    return entity;
}

inline QDateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms));
}

inline QStringList codes(const QList<WeighingEntity> &records)
{
    QStringList list;
    for (const auto &record : records) {
        list << record.weighingCode;
    }
    return list;
}

// What the list tests' repository answers: `records` or a failure, as they
// stand when a load ends. With holdNextLoads(n), the next n loads wait until
// release() is called once for each (to finish loads out of order).
class ScriptedLoads {
public:
    Result<QList<WeighingEntity>> answer()
    {
        bool hold = false;
        {
            std::lock_guard lock(m_mutex);
            if (m_holdNextLoads > 0) {
                --m_holdNextLoads;
                hold = true;
            }
        }
        if (hold) {
            m_released.acquire();
        }
        std::lock_guard lock(m_mutex);
        ++m_finished;
        if (m_failure) {
            return failureOf<QList<WeighingEntity>>(*m_failure);
        }
        return m_records;
    }

    void setRecords(QList<WeighingEntity> records)
    {
        std::lock_guard lock(m_mutex);
        m_records = std::move(records);
        m_failure.reset();
    }
    void setFailure(Failure failure)
    {
        std::lock_guard lock(m_mutex);
        m_failure = std::move(failure);
    }
    void holdNextLoads(int count)
    {
        std::lock_guard lock(m_mutex);
        m_holdNextLoads = count;
    }
    void release() { m_released.release(); }
    int finishedLoads()
    {
        std::lock_guard lock(m_mutex);
        return m_finished;
    }

private:
    std::mutex m_mutex;
    QList<WeighingEntity> m_records;
    std::optional<Failure> m_failure;
    int m_holdNextLoads = 0;
    int m_finished = 0;
    QSemaphore m_released;
};

// The weighings list over the records a weighing repository reads, filtered
// in memory by the reference rules (PreparedWeighings): the list's holder
// and tab are tested against it. The records are read once per load (with
// the names, as a load reads them) and kept for the filter changes and
// pages that follow; a page's cursor is its position.
class MemoryWeighingsListRepository final : public IWeighingsListRepository {
public:
    explicit MemoryWeighingsListRepository(std::shared_ptr<IWeighingRepository> weighings)
        : m_weighings(std::move(weighings))
    {
    }
    Result<WeighingsListNames> getNames(std::optional<qint64> userId) override
    {
        auto records = m_weighings->getAllWeighings(userId);
        if (!records) {
            return failureOf<WeighingsListNames>(records.error());
        }
        auto prepared = std::make_shared<const PreparedWeighings>(std::move(*records));
        std::lock_guard lock(m_mutex);
        m_loaded = prepared;
        return WeighingsListNames{prepared->farmerNames(), prepared->productNames()};
    }
    Result<qint64> countAll(std::optional<qint64>) override { return qint64(_loaded()->records().size()); }
    Result<WeighingsListOpening> open(const WeighingsFilter &filter, std::optional<qint64>, int pageSize) override
    {
        const WeighingsSelection selected = _loaded()->select(filter);
        const auto summary = WeighingsExportSummary::of(selected);
        WeighingsListOpening opening;
        opening.totals = WeighingsListTotals{summary.total, summary.completed, summary.pending, summary.cancelled,
                                             summary.totalWeight};
        opening.firstPage = _page(selected, 0, pageSize);
        return opening;
    }
    Result<WeighingsPage> getPage(const WeighingsFilter &filter, std::optional<qint64>, const WeighingsListCursor &from,
                                  int pageSize) override
    {
        return _page(_loaded()->select(filter), from.id, pageSize);
    }
    Result<WeighingsPage> getPageAt(const WeighingsFilter &filter, std::optional<qint64>, qint64 offset, int pageSize,
                                    qint64) override
    {
        return _page(_loaded()->select(filter), offset, pageSize);
    }

private:
    std::shared_ptr<const PreparedWeighings> _loaded()
    {
        std::lock_guard lock(m_mutex);
        return m_loaded;
    }
    static WeighingsPage _page(const WeighingsSelection &selected, qint64 from, int pageSize)
    {
        WeighingsPage page;
        const qint64 end = std::min<qint64>(selected.size(), from + pageSize);
        for (qint64 i = from; i < end; ++i) {
            page.rows.append(selected.at(i));
        }
        if (end < selected.size()) {
            page.next = WeighingsListCursor{std::nullopt, end};
        }
        return page;
    }

    std::shared_ptr<IWeighingRepository> m_weighings;
    std::mutex m_mutex;
    std::shared_ptr<const PreparedWeighings> m_loaded =
        std::make_shared<const PreparedWeighings>(QList<WeighingEntity>{});
};

// The shared fake repository (which records the user id of every load)
// answering from a script, and the weighings list over it.
struct ScriptedRepository {
    std::shared_ptr<ScriptedLoads> script = std::make_shared<ScriptedLoads>();
    std::shared_ptr<tarvola::testing::FakeWeighingRepository> repository =
        std::make_shared<tarvola::testing::FakeWeighingRepository>(
            [script = script](std::optional<qint64>) { return script->answer(); });
    std::shared_ptr<MemoryWeighingsListRepository> list = std::make_shared<MemoryWeighingsListRepository>(repository);

    ScriptedLoads *operator->() const { return script.get(); }
    QList<std::optional<qint64>> userIds() const { return repository->userIds(); }
};

} // namespace statistics_testing

#pragma once

// Small records and a scriptable weighing repository for the weighings list
// and export tests.
#include "features/weighings/domain/repositories/i_weighing_repository.h"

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

// getAllWeighings answers with `records` (or `failure`), remembering the user
// ids it was asked for. With `holdNextLoads` > 0, that many loads wait until
// release() is called once per held load (to finish loads out of order);
// a load answers with what the repository holds when it ends.
class FakeWeighingRepository final : public IWeighingRepository {
public:
    Result<QList<WeighingEntity>> getAllWeighings(std::optional<qint64> userId) override
    {
        bool hold = false;
        {
            std::lock_guard lock(m_mutex);
            m_userIds.append(userId);
            if (m_holdNextLoads > 0) {
                --m_holdNextLoads;
                hold = true;
            }
        }
        if (hold) {
            m_released.acquire();
        }
        // The answer is what the repository holds when the load ends.
        std::lock_guard lock(m_mutex);
        ++m_finished;
        if (m_failure) {
            return failureOf<QList<WeighingEntity>>(*m_failure);
        }
        return m_records;
    }
    Result<QList<WeighingEntity>> getPendingWeighings(std::optional<qint64>) override { return {}; }
    Result<QString> generateWeighingCode() override { return QString(); }
    Result<CreatedWeighing> createWeighing(const WeighingEntity &) override { return CreatedWeighing{}; }
    Result<Unit> updateWeighing(const WeighingEntity &) override { return Unit{}; }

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
    QList<std::optional<qint64>> userIds()
    {
        std::lock_guard lock(m_mutex);
        return m_userIds;
    }

private:
    std::mutex m_mutex;
    QList<WeighingEntity> m_records;
    std::optional<Failure> m_failure;
    QList<std::optional<qint64>> m_userIds;
    int m_holdNextLoads = 0;
    int m_finished = 0;
    QSemaphore m_released;
};

} // namespace statistics_testing

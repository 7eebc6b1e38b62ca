#pragma once

// Small records and a scriptable weighing repository for the weighings list
// and export tests.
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

// The shared fake repository (which records the user id of every load)
// answering from a script.
struct ScriptedRepository {
    std::shared_ptr<ScriptedLoads> script = std::make_shared<ScriptedLoads>();
    std::shared_ptr<tarvola::testing::FakeWeighingRepository> repository =
        std::make_shared<tarvola::testing::FakeWeighingRepository>(
            [script = script](std::optional<qint64>) { return script->answer(); });

    ScriptedLoads *operator->() const { return script.get(); }
    QList<std::optional<qint64>> userIds() const { return repository->userIds(); }
};

} // namespace statistics_testing

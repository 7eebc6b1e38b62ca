#pragma once

// A weighing repository whose reads the test decides, for state holders
// tested without a database: it answers getAllWeighings with `answer` (run
// on the caller's worker thread) and records the user id of every call.
#include "features/weighings/domain/repositories/i_weighing_repository.h"

#include <functional>
#include <mutex>

namespace tarvola::testing {

class FakeWeighingRepository final : public IWeighingRepository {
public:
    using Answer = std::function<Result<QList<WeighingEntity>>(std::optional<qint64> userId)>;

    explicit FakeWeighingRepository(Answer answer) : m_answer(std::move(answer)) {}

    Result<QList<WeighingEntity>> getAllWeighings(std::optional<qint64> userId) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_userIds.append(userId);
        }
        return m_answer(userId);
    }
    Result<QList<WeighingEntity>> getPendingWeighings(std::optional<qint64>) override
    {
        return unused<QList<WeighingEntity>>();
    }
    Result<WeighingEntity> getWeighingById(qint64) override { return unused<WeighingEntity>(); }
    Result<QString> generateWeighingCode() override { return unused<QString>(); }
    Result<CreatedWeighing> createWeighing(const WeighingEntity &) override { return unused<CreatedWeighing>(); }
    Result<Unit> updateWeighing(const WeighingEntity &) override { return unused<Unit>(); }
    Result<Unit> cancelWeighing(qint64, const QString &, const QDateTime &, std::optional<qint64>) override
    {
        return unused<Unit>();
    }
    Result<std::optional<QDateTime>> recordTicketIssued(qint64, const QDateTime &) override
    {
        return unused<std::optional<QDateTime>>();
    }

    // The user id of each getAllWeighings call, in order.
    QList<std::optional<qint64>> userIds() const
    {
        std::lock_guard lock(m_mutex);
        return m_userIds;
    }

private:
    template <class T> static Result<T> unused()
    {
        return failureOf<T>(InternalFailure(QStringLiteral("not used by this test")));
    }

    Answer m_answer;
    mutable std::mutex m_mutex;
    QList<std::optional<qint64>> m_userIds;
};

} // namespace tarvola::testing

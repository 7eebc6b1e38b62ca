#include "features/weighings/data/repositories/weighing_repository.h"

#include "core/errors/local_storage_exception.h"

#include <QDebug>

namespace tarvola {

namespace {
template <class Action, class T = std::invoke_result_t<Action>>
Result<std::conditional_t<std::is_void_v<T>, Unit, T>> convertStorageErrors(Action &&action)
{
    try {
        if constexpr (std::is_void_v<T>) {
            action();
            return Unit{};
        } else {
            return action();
        }
    } catch (const LocalStorageException &error) {
        qWarning().noquote() << "LocalStorageException:" << error.message() << error.statusCode();
        return std::unexpected(LocalStorageFailure(error.message(), error.statusCode()));
    }
}
} // namespace

WeighingRepository::WeighingRepository(std::shared_ptr<IWeighingLocalDataSource> dataSource)
    : m_dataSource(std::move(dataSource))
{
}

Result<QList<WeighingEntity>> WeighingRepository::getAllWeighings(std::optional<qint64> userId)
{
    return convertStorageErrors([&] { return m_dataSource->getAllWeighings(userId); });
}

Result<QList<WeighingEntity>> WeighingRepository::getPendingWeighings(std::optional<qint64> userId)
{
    return convertStorageErrors([&] { return m_dataSource->getPendingWeighings(userId); });
}

Result<WeighingEntity> WeighingRepository::getWeighingById(qint64 id)
{
    return convertStorageErrors([&] { return m_dataSource->getWeighingById(id); });
}

Result<QString> WeighingRepository::generateWeighingCode()
{
    return convertStorageErrors([&] { return m_dataSource->generateWeighingCode(); });
}

Result<CreatedWeighing> WeighingRepository::createWeighing(const WeighingEntity &weighing)
{
    return convertStorageErrors([&] { return m_dataSource->createWeighing(weighing); });
}

Result<Unit> WeighingRepository::updateWeighing(const WeighingEntity &weighing)
{
    return convertStorageErrors([&] { m_dataSource->updateWeighing(weighing); });
}

Result<Unit> WeighingRepository::cancelWeighing(qint64 id, const QString &reason, const QDateTime &cancelledAt)
{
    return convertStorageErrors([&] { m_dataSource->cancelWeighing(id, reason, cancelledAt); });
}

} // namespace tarvola

#pragma once

#include "core/platform/clock.h"
#include "core/usecases/use_case.h"
#include "features/authentication/domain/entities/user_entity.h"
#include "features/weighings/domain/repositories/i_weighing_repository.h"

#include <memory>

namespace tarvola {

// The refusal of a weight beyond any scale's range (isWeighableKilograms):
// an InternalFailure, code 400, that gives the weight.
Failure weighingOutOfRangeFailure(double kilograms);

class GenerateWeighingCodeUseCase : public IUseCaseNoParamsForFutureResult<QString> {
public:
    explicit GenerateWeighingCodeUseCase(std::shared_ptr<IWeighingRepository> repository)
        : m_repository(std::move(repository))
    {
    }
    Result<QString> call() override { return m_repository->generateWeighingCode(); }

private:
    std::shared_ptr<IWeighingRepository> m_repository;
};

// Stores a first weighing; the result carries the new id and the code the
// row was stored under.
class CreateWeighingUseCase : public IUseCaseWithParamsForFutureResult<CreatedWeighing, WeighingEntity> {
public:
    explicit CreateWeighingUseCase(std::shared_ptr<IWeighingRepository> repository)
        : m_repository(std::move(repository))
    {
    }
    // A first weight no scale could weigh is refused before anything is
    // stored (weighingOutOfRangeFailure).
    Result<CreatedWeighing> call(const WeighingEntity &weighing) override;

private:
    std::shared_ptr<IWeighingRepository> m_repository;
};

class GetPendingWeighingsUseCase
    : public IUseCaseWithParamsForFutureResult<QList<WeighingEntity>, std::optional<qint64>> {
public:
    explicit GetPendingWeighingsUseCase(std::shared_ptr<IWeighingRepository> repository)
        : m_repository(std::move(repository))
    {
    }
    Result<QList<WeighingEntity>> call(const std::optional<qint64> &userId) override
    {
        return m_repository->getPendingWeighings(userId);
    }

private:
    std::shared_ptr<IWeighingRepository> m_repository;
};

struct CompleteWeighingParams {
    WeighingEntity weighing;
    double weight2 = 0;
    std::optional<double> refraction;
    std::optional<QVariantMap> customFields;
};

// Completes a pending weighing with its second weight: net and refracted
// weights, second date, status completed. Every field of the first weighing
// is kept.
class CompleteWeighingUseCase : public IUseCaseWithParamsForFutureResult<Unit, CompleteWeighingParams> {
public:
    CompleteWeighingUseCase(std::shared_ptr<IWeighingRepository> repository, std::shared_ptr<const Clock> clock)
        : m_repository(std::move(repository)), m_clock(std::move(clock))
    {
    }
    Result<Unit> call(const CompleteWeighingParams &params) override;

    // The record as it is stored by call(), for a given "now".
    static WeighingEntity completed(const CompleteWeighingParams &params, const QDateTime &now);

private:
    std::shared_ptr<IWeighingRepository> m_repository;
    std::shared_ptr<const Clock> m_clock;
};

// Who may void a pending weighing: an administrator or super administrator,
// or the operator who recorded it.
bool canCancelWeighing(const UserEntity &user, const WeighingEntity &weighing);

// A voiding reason needs this many visible characters: spaces, zero-width
// and other format or control characters do not count.
inline constexpr int kMinimumCancellationReasonLength = 3;
int visibleCharacterCount(const QString &text);

struct CancelWeighingParams {
    WeighingEntity weighing;
    QString reason;
    // The signed-in user; nobody signed in is refused.
    std::optional<UserEntity> user;
};

// Voids a delivery that will never be completed (the truck left without its
// second weighing): status cancelled, the trimmed reason and updated_at =
// now, in one update. Refused without a reason of at least three
// characters (400), for a user who may not void it (403), and for a weighing
// that is no longer in progress (409, decided by the update itself).
class CancelWeighingUseCase : public IUseCaseWithParamsForFutureResult<Unit, CancelWeighingParams> {
public:
    CancelWeighingUseCase(std::shared_ptr<IWeighingRepository> repository, std::shared_ptr<const Clock> clock)
        : m_repository(std::move(repository)), m_clock(std::move(clock))
    {
    }
    Result<Unit> call(const CancelWeighingParams &params) override;

private:
    std::shared_ptr<IWeighingRepository> m_repository;
    std::shared_ptr<const Clock> m_clock;
};

} // namespace tarvola

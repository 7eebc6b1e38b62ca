/*
 * Implements the weighing use cases that validate before they touch the repository. Creating
 * checks the first weight, then stores the record. Completing checks the second weight, builds the
 * finished record with completed() from the clock's time, and rewrites it. Voiding checks the
 * reason, then the user, then the id, before one repository call. Each refusal is returned as a
 * failure value and the repository is not called.
 */
#include "features/weighings/domain/usecases/weighing_use_cases.h"

#include "core/utils/weighable_range.h"

namespace tarvola {

Failure weighingOutOfRangeFailure(double kilograms)
{
    // Up to 12 significant digits, so the refused weight is shown close to how it was entered.
    return InternalFailure(QStringLiteral("Pesée refusée : le poids %1 kg dépasse %2, la portée de toute balance.")
                               .arg(QString::number(kilograms, 'g', 12), maxWeighableText()),
                           400);
}

Result<CreatedWeighing> CreateWeighingUseCase::call(const WeighingEntity &weighing)
{
    // A record without a first weight is not checked here and goes straight to storage.
    if (weighing.weight1 && !isWeighableKilograms(*weighing.weight1)) {
        return std::unexpected(weighingOutOfRangeFailure(*weighing.weight1));
    }
    return m_repository->createWeighing(weighing);
}

WeighingEntity CompleteWeighingUseCase::completed(const CompleteWeighingParams &params, const QDateTime &now)
{
    WeighingEntity record = params.weighing;
    // A missing first weight counts as 0, so the net weight is then the second weight itself.
    // Example: 8000 and 3000 give 5000.
    const double net = calculateNetWeight(record.weight1.value_or(0), params.weight2);
    const auto refracted = calculateRefractedWeight(net, params.refraction);
    record.weighingDate2 = now;
    record.weight2 = params.weight2;
    record.netWeight = net;
    // Refraction, refracted weight and custom fields replace the record's values only when given;
    // otherwise the first weighing's values stay.
    if (params.refraction) {
        record.refraction = params.refraction;
    }
    if (refracted) {
        record.refractedWeight = refracted;
    }
    record.status = WeighingStatus::completed;
    if (params.customFields) {
        record.customFields = params.customFields;
    }
    record.updatedAt = now;
    return record;
}

Result<Unit> CompleteWeighingUseCase::call(const CompleteWeighingParams &params)
{
    if (!isWeighableKilograms(params.weight2)) {
        return std::unexpected(weighingOutOfRangeFailure(params.weight2));
    }
    // The clock is read once, so weighingDate2 and updatedAt hold the same instant.
    return m_repository->updateWeighing(completed(params, m_clock->now()));
}

bool canCancelWeighing(const UserEntity &user, const WeighingEntity &weighing)
{
    if (user.role == UserRole::Admin || user.role == UserRole::SuperAdmin) {
        return true;
    }
    // A user without an id is refused even for a weighing with no userId, since two empty
    // optionals would compare equal.
    return user.id.has_value() && weighing.userId == user.id;
}

int visibleCharacterCount(const QString &text)
{
    int visible = 0;
    // Counts code points, not UTF-16 units, so a character outside the BMP counts once, and "e"
    // followed by a combining accent counts as one.
    for (const char32_t codePoint : text.toUcs4()) {
        switch (QChar::category(codePoint)) {
        case QChar::Separator_Space:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
        case QChar::Other_Control:
        case QChar::Other_Format: // zero-width space and joiners, directional marks
        case QChar::Other_Surrogate:
        case QChar::Other_NotAssigned:
        case QChar::Mark_NonSpacing: // an accent alone is not a character
        case QChar::Mark_Enclosing:
            break;
        default:
            ++visible;
        }
    }
    return visible;
}

Result<Unit> CancelWeighingUseCase::call(const CancelWeighingParams &params)
{
    const QString reason = params.reason.trimmed();
    // The reason is trimmed first, so surrounding spaces never count and the reason is stored
    // without them. "a b" has only 2 visible characters and is refused.
    if (visibleCharacterCount(reason) < kMinimumCancellationReasonLength) {
        return std::unexpected(
            InternalFailure(QStringLiteral("Le motif d'annulation doit contenir au moins %1 caractères")
                                .arg(kMinimumCancellationReasonLength),
                            400));
    }
    // Permission is checked before the id, so a user who may not void gets 403 even for a record
    // that was never stored.
    if (!params.user || !canCancelWeighing(*params.user, params.weighing)) {
        return std::unexpected(AuthFailure(
            QStringLiteral("Seuls un administrateur et l'opérateur qui a enregistré la pesée peuvent l'annuler"), 403));
    }
    // Uses the same message and code as the data source's update for a record without an id.
    if (!params.weighing.id) {
        return std::unexpected(LocalStorageFailure(QStringLiteral("Weighing ID is required for update"), 400));
    }
    // Whether it is still in progress is decided by the update itself, which
    // matches only a row in progress: the record in hand may be stale.
    return m_repository->cancelWeighing(*params.weighing.id, reason, m_clock->now(), params.user->id);
}

} // namespace tarvola

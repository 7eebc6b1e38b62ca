#pragma once

// Weighings written straight into a test database for the reporting
// screens, in any status and at any date.
#include "core/database/app_database.h"
#include "features/weighings/domain/entities/weighing_entity.h"

namespace tarvola::testing {

struct SeedWeighing {
    QString code;
    qint64 userId = 0;
    WeighingStatus status = WeighingStatus::completed;
    std::optional<QDateTime> firstAt = {}; // the second date (or none) when absent
    std::optional<double> weight1 = {};    // 500 kg over the net weight when absent
    std::optional<QDateTime> secondAt = {};
    std::optional<double> netWeight = {};
    std::optional<qint64> farmerId = {};
    std::optional<qint64> productId = {};
    std::optional<double> refraction = {};
};

inline qint64 seedWeighing(AppDatabase &database, const SeedWeighing &seed)
{
    db::WeighingsCompanion row;
    row.weighingCode = seed.code;
    row.userId = seed.userId;
    row.status = weighingStatusText(seed.status);
    row.weighingDate1 = seed.firstAt ? seed.firstAt : seed.secondAt;
    row.weight1 = seed.weight1 ? *seed.weight1 : seed.netWeight.value_or(0.0) + 500.0;
    row.weighingDate2 = seed.secondAt;
    row.weight2 = seed.netWeight ? std::optional<double>(500.0) : std::nullopt;
    row.netWeight = seed.netWeight;
    row.farmerId = seed.farmerId;
    row.productId = seed.productId;
    row.refraction = seed.refraction;
    return database.insertWeighing(row);
}

} // namespace tarvola::testing

#include "features/weighings/domain/usecases/weighing_use_cases.h"

namespace tarvola {

WeighingEntity CompleteWeighingUseCase::completed(const CompleteWeighingParams &params, const QDateTime &now)
{
    WeighingEntity record = params.weighing;
    const double net = calculateNetWeight(record.weight1.value_or(0), params.weight2);
    const auto refracted = calculateRefractedWeight(net, params.refraction);
    record.weighingDate2 = now;
    record.weight2 = params.weight2;
    record.netWeight = net;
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
    return m_repository->updateWeighing(completed(params, m_clock->now()));
}

} // namespace tarvola

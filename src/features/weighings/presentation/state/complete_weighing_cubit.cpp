/*
 * Drives the completion of a pending weighing from the screen. It publishes Loading, runs
 * CompleteWeighingUseCase in the background, then publishes Failure or Success. The net and
 * refracted weights carried by Success are recomputed here from the captured inputs with the same
 * functions the use case uses.
 */
#include "features/weighings/presentation/state/complete_weighing_cubit.h"

namespace tarvola {

CompleteWeighingCubit::CompleteWeighingCubit(std::shared_ptr<CompleteWeighingUseCase> useCase, QObject *parent)
    : Cubit(CompleteWeighingInitial{}, StateEquality::ByValue, parent), m_useCase(std::move(useCase))
{
}

void CompleteWeighingCubit::completeWeighing(const WeighingEntity &weighing, double weight2,
                                             std::optional<double> refraction, std::optional<QVariantMap> customFields)
{
    publish(CompleteWeighingLoading{});
    // The use case pointer and the params are copied into the job, so the background work reads
    // none of the cubit's members.
    auto useCase = m_useCase;
    CompleteWeighingParams params{weighing, weight2, refraction, std::move(customFields)};
    runInBackground([useCase, params]() { return useCase->call(params); },
                    [this, weight1 = weighing.weight1.value_or(0), weight2, refraction](const Result<Unit> &result) {
                        fold(
                            result, [this](const Failure &failure) { publish(CompleteWeighingFailure{failure}); },
                            [&](const Unit &) {
                                const double net = calculateNetWeight(weight1, weight2);
                                publish(CompleteWeighingSuccess{net, calculateRefractedWeight(net, refraction)});
                            });
                    });
}

} // namespace tarvola

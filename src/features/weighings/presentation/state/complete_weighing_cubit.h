/*
 * Declares the states of completing a pending weighing with its second weight, as a variant of
 * four alternatives, and the cubit that publishes them using the completion use case it is given
 * at construction.
 */
#pragma once

#include "core/utils/cubit.h"
#include "features/weighings/domain/usecases/weighing_use_cases.h"

#include <variant>

namespace tarvola {

// Each state type defaults operator==, so two states of the same kind with equal fields compare
// equal.
struct CompleteWeighingInitial {
    bool operator==(const CompleteWeighingInitial &) const = default;
};
struct CompleteWeighingLoading {
    bool operator==(const CompleteWeighingLoading &) const = default;
};
struct CompleteWeighingSuccess {
    double netWeight = 0;
    // Optional, unlike netWeight, so a success may carry no refracted weight.
    std::optional<double> refractedWeight;
    bool operator==(const CompleteWeighingSuccess &) const = default;
};
struct CompleteWeighingFailure {
    Failure failure;
    bool operator==(const CompleteWeighingFailure &) const = default;
};
using CompleteWeighingState =
    std::variant<CompleteWeighingInitial, CompleteWeighingLoading, CompleteWeighingSuccess, CompleteWeighingFailure>;

// Completes a pending weighing with the second weight. UI thread.
class CompleteWeighingCubit : public Cubit<CompleteWeighingState> {
    Q_OBJECT
public:
    explicit CompleteWeighingCubit(std::shared_ptr<CompleteWeighingUseCase> useCase, QObject *parent = nullptr);

    // The refraction and the custom fields default to empty optionals, so callers may pass only
    // the weighing and its second weight.
    void completeWeighing(const WeighingEntity &weighing, double weight2, std::optional<double> refraction = {},
                          std::optional<QVariantMap> customFields = {});

private:
    // Shared ownership, moved in by the constructor.
    std::shared_ptr<CompleteWeighingUseCase> m_useCase;
};

} // namespace tarvola

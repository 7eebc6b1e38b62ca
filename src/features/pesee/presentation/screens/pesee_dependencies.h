#pragma once

#include "features/authentication/presentation/state/auth_cubit.h"
#include "features/farmers/domain/usecases/farmer_use_cases.h"
#include "features/parametrages/presentation/state/weighing_form_fields_cubit.h"
#include "features/products/presentation/state/product_cubits.h"
#include "features/ticket/presentation/state/weighing_ticket_cubit.h"
#include "features/weighing_containers/presentation/state/weighing_container_cubits.h"
#include "features/weighings/presentation/state/cancel_weighing_cubit.h"
#include "features/weighings/presentation/state/complete_weighing_cubit.h"
#include "features/weighings/presentation/state/create_weighing_cubit.h"
#include "features/weighings/presentation/state/get_pending_weighings_cubit.h"
#include "features/weight/presentation/state/weight_cubit.h"

#include <functional>
#include <memory>

namespace tarvola {

// What the weighing screen and its views need. The shared holders (auth,
// weight) are given; every other holder is made fresh by its view through
// these factories and ends with that view.
struct PeseeDependencies {
    std::shared_ptr<AuthCubit> authCubit;
    std::shared_ptr<WeightCubit> weightCubit;
    std::shared_ptr<SearchFarmersUseCase> searchFarmers;
    std::function<std::shared_ptr<GetPendingWeighingsCubit>()> makeGetPendingWeighingsCubit;
    std::function<std::shared_ptr<CreateWeighingCubit>()> makeCreateWeighingCubit;
    std::function<std::shared_ptr<CompleteWeighingCubit>()> makeCompleteWeighingCubit;
    std::function<std::shared_ptr<WeighingFormFieldsCubit>()> makeWeighingFormFieldsCubit;
    std::function<std::shared_ptr<GetProductsCubit>()> makeGetProductsCubit;
    std::function<std::shared_ptr<GetWeighingContainersCubit>()> makeGetWeighingContainersCubit;
    std::function<std::shared_ptr<CancelWeighingCubit>()> makeCancelWeighingCubit;
    std::function<std::shared_ptr<GetWeighingTicketCubit>()> makeGetWeighingTicketCubit;
};

// Texts shared by the views.
QString weightWithDecimals(std::optional<double> kilograms, int decimals); // "80.5 kg", "- kg"

} // namespace tarvola

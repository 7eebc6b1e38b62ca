#pragma once

#include "core/utils/operation_cubit.h"
#include "features/ticket/domain/usecases/get_weighing_ticket_use_case.h"

namespace tarvola {

// Reads the ticket of one weighing (by id) for printing or saving.
struct GetWeighingTicketTag {};
using GetWeighingTicketCubit = OperationCubit<GetWeighingTicketTag, WeighingTicket, qint64, GetWeighingTicketUseCase>;

} // namespace tarvola

#pragma once

#include "core/platform/clock.h"
#include "core/usecases/use_case.h"
#include "features/company_settings/domain/repositories/i_company_settings_repository.h"
#include "features/parametrages/domain/repositories/i_parametrages_repository.h"
#include "features/products/domain/repositories/i_product_repository.h"
#include "features/ticket/domain/entities/weighing_ticket.h"
#include "features/weighings/domain/repositories/i_weighing_repository.h"

#include <memory>

namespace tarvola {

// The ticket of the weighing `id`, from the stored record (so the ticket
// shows what was saved, whoever asks), the company's details, the labels of
// the form's fields and the product's unit. A weighing that is not
// completed has no ticket (400). Each call issues a ticket: the first is the
// original, every later one is marked as a duplicate of it.
class GetWeighingTicketUseCase : public IUseCaseWithParamsForFutureResult<WeighingTicket, qint64> {
public:
    GetWeighingTicketUseCase(std::shared_ptr<IWeighingRepository> weighings,
                             std::shared_ptr<ICompanySettingsRepository> company,
                             std::shared_ptr<IParametragesRepository> fields,
                             std::shared_ptr<IProductRepository> products, std::shared_ptr<const Clock> clock);

    Result<WeighingTicket> call(const qint64 &weighingId) override;

private:
    std::shared_ptr<IWeighingRepository> m_weighings;
    std::shared_ptr<ICompanySettingsRepository> m_company;
    std::shared_ptr<IParametragesRepository> m_fields;
    std::shared_ptr<IProductRepository> m_products;
    std::shared_ptr<const Clock> m_clock;
};

} // namespace tarvola

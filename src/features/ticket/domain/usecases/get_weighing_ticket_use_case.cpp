#include "features/ticket/domain/usecases/get_weighing_ticket_use_case.h"

namespace tarvola {

GetWeighingTicketUseCase::GetWeighingTicketUseCase(std::shared_ptr<IWeighingRepository> weighings,
                                                   std::shared_ptr<ICompanySettingsRepository> company,
                                                   std::shared_ptr<IParametragesRepository> fields,
                                                   std::shared_ptr<IProductRepository> products,
                                                   std::shared_ptr<const Clock> clock)
    : m_weighings(std::move(weighings)), m_company(std::move(company)), m_fields(std::move(fields)),
      m_products(std::move(products)), m_clock(std::move(clock))
{
}

Result<WeighingTicket> GetWeighingTicketUseCase::call(const qint64 &weighingId)
{
    const Result<WeighingEntity> weighing = m_weighings->getWeighingById(weighingId);
    if (!weighing) {
        return std::unexpected(weighing.error());
    }
    const auto company = m_company->getCompanySettings();
    if (!company) {
        return std::unexpected(company.error());
    }
    const auto fields = m_fields->getWeighingFields();
    if (!fields) {
        return std::unexpected(fields.error());
    }
    std::optional<QString> unit;
    if (weighing->productId) {
        const auto products = m_products->getProducts();
        if (!products) {
            return std::unexpected(products.error());
        }
        for (const auto &product : *products) {
            if (product.id == weighing->productId) {
                unit = product.unit;
            }
        }
    }
    return buildWeighingTicket(*weighing, *company, *fields, unit, m_clock->now());
}

} // namespace tarvola

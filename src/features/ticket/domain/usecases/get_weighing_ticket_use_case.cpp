/*
 * Gathers what a ticket needs from the repositories, builds it with buildWeighingTicket and
 * records the issue. Reads run in order and the first failure is returned as is, so a failed read
 * or a refused weighing records nothing. The same clock reading serves as both the printed time
 * and the recorded issue time.
 */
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
        // The loop does not stop at a match, so the last product with that id gives the unit. When
        // no product matches, the unit stays empty and the ticket says kg.
        for (const auto &product : *products) {
            if (product.id == weighing->productId) {
                unit = product.unit;
            }
        }
    }
    const QDateTime now = m_clock->now();
    auto ticket = buildWeighingTicket(*weighing, *company, *fields, unit, now);
    if (!ticket) {
        return ticket;
    }
    // Each ticket read here is printed or saved: the first is the original,
    // any later one a duplicate (also after a print the printer refused: two
    // originals of one delivery could be paid twice).
    const auto first = m_weighings->recordTicketIssued(weighingId, now);
    if (!first) {
        return std::unexpected(first.error());
    }
    // A stored earlier issue time means this ticket is a duplicate, and that time fills the
    // duplicate line. A first issue leaves the line empty.
    if (*first) {
        ticket->duplicateOf =
            QStringLiteral("Original émis le %1 à %2")
                .arg((*first)->toString(QStringLiteral("dd/MM/yyyy")), (*first)->toString(QStringLiteral("HH:mm")));
    }
    return ticket;
}

} // namespace tarvola

#pragma once

#include "features/ticket/domain/entities/weighing_ticket.h"

#include <optional>

class QPagedPaintDevice;

namespace tarvola {

// Lays the ticket out on one page of `device` (a PDF writer or a printer),
// whose page size and margins are already set. A ticket taller than the
// page (many custom fields) is drawn smaller so that it stays on one page.
// Every text is drawn as plain text. Returns why the device could not be
// painted (a printer or file that refused it), or nothing once it is done.
std::optional<QString> paintWeighingTicket(const WeighingTicket &ticket, QPagedPaintDevice &device);

// The page the ticket is designed for: A5 portrait, 10 mm margins.
void setUpTicketPage(QPagedPaintDevice &device);

// Writes the ticket as a one-page PDF at `path` through QSaveFile: the file
// appears complete or not at all. Returns the reason in French on failure.
std::optional<QString> saveWeighingTicketPdf(const WeighingTicket &ticket, const QString &path);

} // namespace tarvola

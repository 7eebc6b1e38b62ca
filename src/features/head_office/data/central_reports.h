#pragma once

#include "features/home/domain/home_summary.h"
#include "features/statistics/domain/entities/statistics_entity.h"
#include "features/statistics/domain/entities/weighings_filter.h"
#include "features/statistics/domain/entities/weighings_list_page.h"
#include "features/sync/data/pg_connection.h"

#include <QDateTime>
#include <QStringList>

#include <optional>

namespace tarvola::head_office {

// The reporting reads of the head office over every station's weighings in
// the central database (the table `weighings` the stations push to), giving
// for the same rows the same figures, lists and order as the station's own
// queries over its file (core/database/weighing_reports): statistics, home
// summary, the list page by page with its result line, the names of its
// drop-downs. `station` narrows every read to one station's rows (none: all
// stations).
//
// At the head office a record's id is its row id in the central database
// (unique across stations: equal dates are ordered by it) and its
// `stationCode` is set; the station's own ids of its farmer, product and
// user are not given (they mean nothing outside that station), their names
// are. Names are those the station sent with the weighing.
//
// Blocking (libpq): call on a worker thread. Values always travel as
// parameters. Errors are raised as sync::PgError.
class CentralReports {
public:
    explicit CentralReports(sync::PgConnection &connection);

    StatisticsEntity statistics(const std::optional<QString> &station, const QDateTime &now);
    HomeSummary homeSummary(const std::optional<QString> &station, const QDateTime &now);

    // The distinct non-empty farmer and product names of the scope, in
    // character-code order.
    WeighingsListNames names(const std::optional<QString> &station);
    // The codes of every station known to the head office, in character-code
    // order.
    QStringList stationCodes();

    // The list: `filter.stationCode` narrows it to one station. Names match
    // when equal after lower-casing both (QString's Unicode rules, not the
    // server's locale): the scope's names are read and compared here, and
    // the matching ones are sent to the server as a list. `candidates`
    // (farmer and product names of the scope, as given by names()) saves
    // that read when the caller holds them.
    qint64 countAll(const std::optional<QString> &station);
    WeighingsListOpening open(const WeighingsFilter &filter, int pageSize,
                              const std::optional<WeighingsListNames> &candidates = std::nullopt);
    WeighingsPage page(const WeighingsFilter &filter, const WeighingsListCursor &from, int pageSize,
                       const std::optional<WeighingsListNames> &candidates = std::nullopt);
    // `pageSize` rows from the list's row at `offset` (0: the first), for a
    // jump into the list; empty past its end.
    WeighingsPage pageAt(const WeighingsFilter &filter, qint64 offset, int pageSize,
                         const std::optional<WeighingsListNames> &candidates = std::nullopt);

private:
    sync::PgConnection &m_connection;
};

} // namespace tarvola::head_office

/*
 * Adapts CentralReports to the station's repository interfaces for the head office. Each method
 * builds, through readCentral, a CentralReports over the session's connection for a single read,
 * and CentralFailures turns what that read throws into the Failure of the returned Result. The
 * statistics and home repositories scope their reads to the station chosen at call time. The list
 * repository keeps the names from its last successful getNames and hands them to the later list
 * reads.
 */
#include "features/head_office/data/central_repositories.h"

#include "core/utils/base_repo_mixin.h"
#include "features/head_office/data/central_reports.h"

#include <QDebug>

namespace tarvola::head_office {

namespace {

// What the screens read of a failed read: the server's error in French.
struct CentralFailures {
    static constexpr ConvertedErrors converted = ConvertedErrors::Everything;

    // A local storage error keeps its own message and status code.
    static Failure fromStorage(const LocalStorageException &error)
    {
        return LocalStorageFailure(error.message(), error.statusCode());
    }
    static Failure fromError(const std::exception &error)
    {
        qWarning().noquote() << "Base centrale:" << error.what();
        // A PgError keeps the server's French message, with 503 when the connection was lost and
        // 500 otherwise. Any other exception is logged and shown only as a generic internal
        // problem with 500.
        if (const auto *central = dynamic_cast<const sync::PgError *>(&error)) {
            return LocalStorageFailure(central->frenchMessage(), central->isConnectionLost() ? 503 : 500);
        }
        return InternalFailure(QStringLiteral("Problème interne"), 500);
    }
    // Reached for a throw that is not a std::exception, which has no text to log.
    static Failure fromUnknown()
    {
        qWarning().noquote() << "Base centrale: erreur inconnue";
        return InternalFailure(QStringLiteral("Problème interne"), 500);
    }
};

// Runs one read on the session's connection. The lambda gets a new CentralReports bound to that
// connection, and its value or failure comes back as a Result.
template <class Read> auto readCentral(CentralSession &session, Read read)
{
    return toResult<CentralFailures>(
        [&] { return session.run([&](sync::PgConnection &connection) { return read(CentralReports(connection)); }); });
}

} // namespace

CentralStatisticsRepository::CentralStatisticsRepository(std::shared_ptr<CentralSession> session,
                                                         std::shared_ptr<const StationChoice> choice)
    : m_session(std::move(session)), m_choice(std::move(choice))
{
}

Result<StatisticsEntity> CentralStatisticsRepository::getStatistics(std::optional<qint64>, const QDateTime &now)
{
    // The station is read once, before the query, so the whole read uses the choice as it stood at
    // the call.
    const auto station = m_choice->station();
    return readCentral(*m_session, [&](CentralReports reports) { return reports.statistics(station, now); });
}

CentralHomeRepository::CentralHomeRepository(std::shared_ptr<CentralSession> session,
                                             std::shared_ptr<const StationChoice> choice)
    : m_session(std::move(session)), m_choice(std::move(choice))
{
}

Result<HomeSummary> CentralHomeRepository::getSummary(std::optional<qint64>, const QDateTime &now)
{
    // As in getStatistics, the chosen station is taken once per call.
    const auto station = m_choice->station();
    return readCentral(*m_session, [&](CentralReports reports) { return reports.homeSummary(station, now); });
}

CentralWeighingsListRepository::CentralWeighingsListRepository(std::shared_ptr<CentralSession> session)
    : m_session(std::move(session))
{
}

std::optional<WeighingsListNames> CentralWeighingsListRepository::_names() const
{
    // Returns a copy taken under the lock, so a concurrent getNames cannot change the names in the
    // middle of a list read.
    std::lock_guard lock(m_namesMutex);
    return m_names;
}

Result<WeighingsListNames> CentralWeighingsListRepository::getNames(std::optional<qint64>)
{
    auto names = readCentral(*m_session, [](CentralReports reports) {
        // These are the names of every station, not of the chosen one, with the station codes
        // added for the station drop-down.
        WeighingsListNames names = reports.names(std::nullopt);
        names.stations = reports.stationCodes();
        return names;
    });
    // Only a successful read replaces the cached names. A failure keeps the previous ones for the
    // list's filters.
    if (names) {
        std::lock_guard lock(m_namesMutex);
        m_names = *names;
    }
    return names;
}

Result<qint64> CentralWeighingsListRepository::countAll(std::optional<qint64>)
{
    // Counts the rows of all stations.
    return readCentral(*m_session, [](CentralReports reports) { return reports.countAll(std::nullopt); });
}

Result<WeighingsListOpening> CentralWeighingsListRepository::open(const WeighingsFilter &filter, std::optional<qint64>,
                                                                  int pageSize)
{
    // The cached names go to CentralReports as candidates. Before any successful getNames they are
    // nullopt, and CentralReports then reads the scope's names itself.
    const auto names = _names();
    return readCentral(*m_session, [&](CentralReports reports) { return reports.open(filter, pageSize, names); });
}

Result<WeighingsPage> CentralWeighingsListRepository::getPage(const WeighingsFilter &filter, std::optional<qint64>,
                                                              const WeighingsListCursor &from, int pageSize)
{
    const auto names = _names();
    return readCentral(*m_session, [&](CentralReports reports) { return reports.page(filter, from, pageSize, names); });
}

Result<WeighingsPage> CentralWeighingsListRepository::getPageAt(const WeighingsFilter &filter, std::optional<qint64>,
                                                                qint64 offset, int pageSize, qint64)
{
    const auto names = _names();
    // The list size is ignored: the offset alone places the page.
    return readCentral(*m_session,
                       [&](CentralReports reports) { return reports.pageAt(filter, offset, pageSize, names); });
}

CentralStationsRepository::CentralStationsRepository(std::shared_ptr<CentralSession> session)
    : m_session(std::move(session))
{
}

Result<QStringList> CentralStationsRepository::stationCodes()
{
    // Unlike the list repository's getNames, these codes are not cached.
    return readCentral(*m_session, [](CentralReports reports) { return reports.stationCodes(); });
}

} // namespace tarvola::head_office

#pragma once

#include "features/head_office/data/central_session.h"
#include "features/head_office/domain/station_choice.h"
#include "features/home/domain/repositories/i_home_repository.h"
#include "features/statistics/domain/repositories/i_statistics_repository.h"
#include "features/statistics/domain/repositories/i_weighings_list_repository.h"

#include <memory>
#include <mutex>

namespace tarvola::head_office {

// The head office's reporting repositories: the same interfaces as the
// station's, read from the central database through the signed-in session
// (see CentralReports). There are no operators at the head office: the
// user id is not used. An error of the server or of the way to it becomes a
// LocalStorageFailure with its French message (503 when the server could
// not be reached). Synchronous: call off the UI thread.

// The dashboard's figures for the station chosen in `choice` (or all).
class CentralStatisticsRepository final : public IStatisticsRepository {
public:
    CentralStatisticsRepository(std::shared_ptr<CentralSession> session, std::shared_ptr<const StationChoice> choice);
    Result<StatisticsEntity> getStatistics(std::optional<qint64> userId, const QDateTime &now) override;

private:
    std::shared_ptr<CentralSession> m_session;
    std::shared_ptr<const StationChoice> m_choice;
};

// The home summary for the station chosen in `choice` (or all).
class CentralHomeRepository final : public IHomeRepository {
public:
    CentralHomeRepository(std::shared_ptr<CentralSession> session, std::shared_ptr<const StationChoice> choice);
    Result<HomeSummary> getSummary(std::optional<qint64> userId, const QDateTime &now) override;

private:
    std::shared_ptr<CentralSession> m_session;
    std::shared_ptr<const StationChoice> m_choice;
};

// The list of every station's weighings; the filter's station code narrows
// it to one. The drop-downs' names are those of every station, with the
// station codes.
class CentralWeighingsListRepository final : public IWeighingsListRepository {
public:
    explicit CentralWeighingsListRepository(std::shared_ptr<CentralSession> session);

    Result<WeighingsListNames> getNames(std::optional<qint64> userId) override;
    Result<qint64> countAll(std::optional<qint64> userId) override;
    Result<WeighingsListOpening> open(const WeighingsFilter &filter, std::optional<qint64> userId,
                                      int pageSize) override;
    Result<WeighingsPage> getPage(const WeighingsFilter &filter, std::optional<qint64> userId,
                                  const WeighingsListCursor &from, int pageSize) override;
    Result<WeighingsPage> getPageAt(const WeighingsFilter &filter, std::optional<qint64> userId, qint64 offset,
                                    int pageSize, qint64 listSize) override;

private:
    std::optional<WeighingsListNames> _names() const;

    std::shared_ptr<CentralSession> m_session;
    // The names of the last getNames, which the name filters compare with.
    mutable std::mutex m_namesMutex;
    std::optional<WeighingsListNames> m_names;
};

// The station codes offered by the station choices.
class CentralStationsRepository {
public:
    explicit CentralStationsRepository(std::shared_ptr<CentralSession> session);
    Result<QStringList> stationCodes();

private:
    std::shared_ptr<CentralSession> m_session;
};

} // namespace tarvola::head_office

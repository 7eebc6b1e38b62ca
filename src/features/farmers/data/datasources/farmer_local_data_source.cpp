/*
 * Reads and writes farmers through AppDatabase and translates between its row types and
 * FarmerEntity. Reads turn db::Farmer rows into entities. Writes fill a db::FarmersCompanion with
 * only the columns the operation changes and hand it to the database. Each body runs inside
 * guardLocalStorage. The update and delete checks throw LocalStorageException from inside that
 * wrapper, so callers receive them like any storage error. The injected Clock stamps edits, so
 * tests can fix the update time.
 */
#include "features/farmers/data/datasources/farmer_local_data_source.h"

#include "core/constants/glossary.h"
#include "core/errors/local_storage_exception.h"

namespace tarvola {

namespace {

// Builds the entity by position, so the fields here must stay in the same order as FarmerEntity
// declares its members, or values land in the wrong fields.
FarmerEntity toEntity(const db::Farmer &row)
{
    return FarmerEntity{row.id,         row.remoteId,  row.name,      row.phone,     row.address,
                        row.syncStatus, row.createdAt, row.updatedAt, row.isArchived};
}

QList<FarmerEntity> toEntities(const QList<db::Farmer> &rows)
{
    QList<FarmerEntity> farmers;
    // Reserving avoids repeated reallocation, since the output always holds exactly one entity per
    // row.
    farmers.reserve(rows.size());
    for (const auto &row : rows) {
        farmers.push_back(toEntity(row));
    }
    return farmers;
}

} // namespace

FarmerLocalDataSource::FarmerLocalDataSource(std::shared_ptr<AppDatabase> database, std::shared_ptr<const Clock> clock)
    : m_database(std::move(database)), m_clock(std::move(clock))
{
}

QList<FarmerEntity> FarmerLocalDataSource::getFarmers()
{
    return guardLocalStorage([&] { return toEntities(m_database->getAllFarmers()); });
}

QList<FarmerEntity> FarmerLocalDataSource::searchFarmersByName(const FarmerSearch &search)
{
    // The text and limit go to the database unchanged: a limit of zero or below means no limit,
    // and "%" or "_" in the text act as wildcards.
    return guardLocalStorage([&] { return toEntities(m_database->searchFarmersByName(search.text, search.limit)); });
}

void FarmerLocalDataSource::createFarmer(const FarmerEntity &farmer)
{
    guardLocalStorage([&] {
        // Only name, phone and address are set, so the id, the creation time and the other columns
        // are left to the database's defaults.
        db::FarmersCompanion row;
        row.name = farmer.name;
        row.phone = farmer.phone;
        row.address = farmer.address;
        m_database->insertFarmer(row);
    });
}

void FarmerLocalDataSource::updateFarmer(const FarmerEntity &farmer)
{
    guardLocalStorage([&] {
        // Checked before any row is built, so an entity without an id never reaches the database.
        if (!farmer.id) {
            throw LocalStorageException(QStringLiteral("Farmer ID is required for update"), 400);
        }
        db::FarmersCompanion row;
        row.id = *farmer.id;
        row.name = farmer.name;
        row.phone = farmer.phone;
        row.address = farmer.address;
        // The archived flag is written on edit, which is how the catalogue archives or reactivates
        // a farmer through this same update path.
        row.isArchived = farmer.isArchived;
        // The update time comes from the injected clock rather than from the database, so
        // updatedAt follows whatever time the Clock gives.
        row.updatedAt = m_clock->now();
        m_database->updateFarmer(row);
    });
}

void FarmerLocalDataSource::deleteFarmer(qint64 id)
{
    guardLocalStorage([&] {
        // One call both checks for weighings and deletes. The outcome reports how many weighings
        // name the farmer and how many rows were removed.
        const auto outcome = m_database->deleteFarmerUnlessUsed(id);
        // The in-use refusal is tested first: a farmer still named by weighings gets kStatusInUse
        // with a message carrying that count, never the 404.
        if (outcome.weighings > 0) {
            throw LocalStorageException(
                glossary::deleteRefusedForHistory(QStringLiteral("ce producteur"), outcome.weighings,
                                                  QStringLiteral("des nouvelles pesées et des recherches")),
                kStatusInUse);
        }
        if (outcome.deleted == 0) {
            throw LocalStorageException(QStringLiteral("Farmer not found"), 404);
        }
    });
}

} // namespace tarvola

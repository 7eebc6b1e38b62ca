/*
 * Gathers the about screen's data inside BaseRepoMixin::handler. The version comes from the build
 * constant, the database path is shown with native separators, the schema version is read on the
 * database thread, and the last backup time comes from the backup source.
 */
#include "features/about/data/repositories/about_repository.h"

#include "core/constants/app_version.h"
#include "core/database/schema.h"
#include "core/utils/base_repo_mixin.h"

#include <QDebug>
#include <QDir>

#include <SQLiteCpp/Database.h>

namespace tarvola {

AboutRepository::AboutRepository(std::shared_ptr<AppDatabase> database, std::shared_ptr<IBackupLocalDataSource> backups)
    : m_database(std::move(database)), m_backups(std::move(backups))
{
}

Result<AboutInfo> AboutRepository::getAboutInfo()
{
    return BaseRepoMixin::handler([&] {
        AboutInfo info;
        info.version = QString::fromLatin1(kApplicationVersion);
        info.databasePath = QDir::toNativeSeparators(m_database->connection()->filePath());
        // Only the schema read is caught here, so a failure there leaves schemaVersion empty while
        // the other fields are still returned; an exception from the path or backup lookup goes to
        // the handler instead.
        try {
            info.schemaVersion =
                m_database->runInDatabaseThread([](SQLite::Database &db) { return db::schemaVersionOf(db); });
        } catch (const std::exception &error) {
            // The screen still tells the rest; the reason goes to the log.
            qWarning().noquote() << "Schema version unreadable:" << error.what();
        }
        info.lastBackupAt = m_backups->lastBackupTime();
        return info;
    });
}

} // namespace tarvola

#pragma once

#include "core/database/app_database.h"
#include "features/about/domain/repositories/i_about_repository.h"
#include "features/backup/data/datasources/backup_local_data_source.h"

#include <memory>

namespace tarvola {

// Reads the version stamped in the database file and the time of the newest
// daily backup; the program's version comes from the build.
class AboutRepository final : public IAboutRepository {
public:
    AboutRepository(std::shared_ptr<AppDatabase> database, std::shared_ptr<IBackupLocalDataSource> backups);

    Result<AboutInfo> getAboutInfo() override;

private:
    std::shared_ptr<AppDatabase> m_database;
    std::shared_ptr<IBackupLocalDataSource> m_backups;
};

} // namespace tarvola

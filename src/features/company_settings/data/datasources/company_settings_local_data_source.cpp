/*
 * Reads and writes the single company record through AppDatabase, converting between its row type
 * and CompanySettingsEntity. Both operations run inside guardLocalStorage, and every write takes
 * its updatedAt from the injected clock.
 */
#include "features/company_settings/data/datasources/company_settings_local_data_source.h"

#include "core/errors/local_storage_exception.h"

namespace tarvola {

CompanySettingsLocalDataSource::CompanySettingsLocalDataSource(std::shared_ptr<AppDatabase> database,
                                                               std::shared_ptr<const Clock> clock)
    : m_database(std::move(database)), m_clock(std::move(clock))
{
}

std::optional<CompanySettingsEntity> CompanySettingsLocalDataSource::getCompanySettings()
{
    return guardLocalStorage([&]() -> std::optional<CompanySettingsEntity> {
        // No stored row gives nullopt, which the repository passes on as "nothing stored".
        const auto row = m_database->getCompanySettings();
        if (!row) {
            return std::nullopt;
        }
        return CompanySettingsEntity{row->id,   row->name,    row->phone, row->poBox,    row->address,
                                     row->city, row->country, row->email, row->logoPath, row->updatedAt};
    });
}

void CompanySettingsLocalDataSource::updateCompanySettings(const CompanySettingsEntity &settings)
{
    guardLocalStorage([&] {
        // The companion is filled without the entity's id or updatedAt: the row to rewrite is
        // chosen by the database, and the time comes from the clock, not the caller.
        db::CompanySettingsCompanion row;
        row.name = settings.name;
        row.phone = settings.phone;
        row.poBox = settings.poBox;
        row.address = settings.address;
        row.city = settings.city;
        row.country = settings.country;
        row.email = settings.email;
        row.logoPath = settings.logoPath;
        row.updatedAt = m_clock->now();
        m_database->updateCompanySettings(row);
    });
}

} // namespace tarvola

#include "core/platform/preferences_store.h"

namespace tarvola {

std::shared_ptr<PreferencesStore> createPreferencesStore()
{
    return std::make_shared<OwnerOnlyFilePreferencesStore>(OwnerOnlyFilePreferencesStore::defaultFilePath());
}

} // namespace tarvola

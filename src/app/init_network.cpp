#include "app/init_dependencies.h"

#include "core/dependencies/service_locator.h"
#include "core/network/api_client.h"
#include "core/platform/preferences_store.h"

namespace tarvola {

// The remote server's client. Its base address is a setting (see
// ApiClient::configuredBaseUrl), read when the client is first built.
void _initNetwork()
{
    sl.registerLazySingleton<ApiClient>(
        [] { return std::make_shared<ApiClient>(ApiClient::configuredBaseUrl(), sl.get<PreferencesStore>()); });
}

} // namespace tarvola

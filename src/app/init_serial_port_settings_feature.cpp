/*
 * Wires the scale's serial port settings: a local data source over AppDatabase and Clock feeds one
 * repository and its read and update use cases. A port service is given a way to free a port held
 * by the live weight reading. All but the three state holders are lazy singletons; the test holder
 * is built over the port service rather than over a use case.
 */
#include "app/init_dependencies.h"
#include "core/database/app_database.h"
#include "core/dependencies/service_locator.h"
#include "core/platform/clock.h"
#include "features/serial_port_settings/data/datasources/serial_port_settings_local_data_source.h"
#include "features/serial_port_settings/data/repositories/serial_port_settings_repository.h"
#include "features/serial_port_settings/data/services/serial_port_service.h"
#include "features/serial_port_settings/presentation/state/serial_port_settings_cubits.h"
#include "features/serial_port_settings/presentation/state/test_serial_port_cubit.h"
#include "features/weight/data/services/weight_stream_service.h"

namespace tarvola {

// Registrations of this group, in their fixed order.
void _initSerialPortSettingsFeature()
{
    sl.registerLazySingleton<ISerialPortSettingsLocalDataSource>(
        [] { return std::make_shared<SerialPortSettingsLocalDataSource>(sl.get<AppDatabase>(), sl.get<Clock>()); });
    // A test of the port that the live reading holds pauses that reading and
    // resumes it, with its own settings, when the test ends.
    sl.registerLazySingleton<ISerialPortService>([] {
        // Resolved when the port service is first built; WeightStreamService is registered later,
        // by _initWeightFeature, which is enough since registering builds nothing.
        auto acquisition = sl.get<WeightStreamService>();
        return std::make_shared<SerialPortService>(
            std::chrono::seconds(10), [acquisition](const QString &portName) -> std::function<void()> {
                // Asks the live reading to give up this port; an empty result means there is
                // nothing to resume.
                const auto settings = acquisition->releasePort(portName);
                if (!settings) {
                    // An empty function: the caller gets no resume step.
                    return {};
                }
                // The settings are copied into the closure, so the reading restarts with those it
                // had when the port was released.
                return [acquisition, settings = *settings] { acquisition->start(settings); };
            });
    });
    sl.registerLazySingleton<ISerialPortSettingsRepository>(
        [] { return std::make_shared<SerialPortSettingsRepository>(sl.get<ISerialPortSettingsLocalDataSource>()); });
    sl.registerLazySingleton<GetSerialPortSettingsUseCase>(
        [] { return std::make_shared<GetSerialPortSettingsUseCase>(sl.get<ISerialPortSettingsRepository>()); });
    sl.registerLazySingleton<UpdateSerialPortSettingsUseCase>(
        [] { return std::make_shared<UpdateSerialPortSettingsUseCase>(sl.get<ISerialPortSettingsRepository>()); });
    sl.registerFactory<GetSerialPortSettingsCubit>(
        [] { return std::make_shared<GetSerialPortSettingsCubit>(sl.get<GetSerialPortSettingsUseCase>()); });
    sl.registerFactory<UpdateSerialPortSettingsCubit>(
        [] { return std::make_shared<UpdateSerialPortSettingsCubit>(sl.get<UpdateSerialPortSettingsUseCase>()); });
    sl.registerFactory<TestSerialPortCubit>(
        [] { return std::make_shared<TestSerialPortCubit>(sl.get<ISerialPortService>()); });
}

} // namespace tarvola

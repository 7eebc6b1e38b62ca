#pragma once

#include "features/serial_port_settings/domain/usecases/get_serial_port_settings_use_case.h"
#include "features/weight/domain/services/i_client_display.h"
#include "features/weight/presentation/state/weight_cubit.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace tarvola {

// The start of listening after each sign-in: reads the stored serial-port
// settings and, when acquisition is switched on, starts WeightCubit; in
// screen mode it then opens the client display with the company name.
// The reads run on the worker pool (they reach the database); the cubit and
// the display are driven on this object's (UI) thread. Results arriving
// after this object is gone are dropped.
class ScaleListeningStarter : public QObject {
    Q_OBJECT
public:
    // Reads the company name; blocking, run off the UI thread. Returns nothing
    // when the read fails or no name is stored.
    using CompanyNameReader = std::function<std::optional<QString>()>;

    ScaleListeningStarter(std::shared_ptr<GetSerialPortSettingsUseCase> getSettings, CompanyNameReader companyName,
                          std::shared_ptr<WeightCubit> weightCubit, std::shared_ptr<IClientDisplay> clientDisplay,
                          QObject *parent = nullptr);

    // Runs the routine once; call it each time the signed-in state is
    // published. Returns at once.
    void startScaleListening();

signals:
    // The routine has done all it will do for one call (whatever it decided).
    void finished();

private:
    void _onSettings(const Result<std::optional<SerialPortSettingsEntity>> &result);

    std::shared_ptr<GetSerialPortSettingsUseCase> m_getSettings;
    CompanyNameReader m_companyName;
    std::shared_ptr<WeightCubit> m_weightCubit;
    std::shared_ptr<IClientDisplay> m_clientDisplay;
};

} // namespace tarvola

#pragma once

#include "core/utils/cubit.h"
#include "features/client_display/data/services/client_display_service.h"
#include "features/serial_port_settings/domain/entities/serial_port_settings_entity.h"
#include "features/weight/data/services/weight_stream_service.h"
#include "features/weight/presentation/state/weight_state.h"

#include <memory>
#include <optional>

namespace tarvola {

// The one state holder through which the screens see the scale (shared by
// the whole main window). Starts the weight stream service, turns its three
// channels into WeightState publications, lets a form capture the current
// reading and, in screen mode, forwards readings to the client display.
// UI thread only.
class WeightCubit : public Cubit<WeightState> {
public:
    WeightCubit(std::shared_ptr<WeightStreamService> weightStreamService,
                std::shared_ptr<ClientDisplayService> clientDisplayService, QObject *parent = nullptr);
    ~WeightCubit() override;

    // Drops the subscriptions of an earlier start, publishes WeightConnecting,
    // starts the service and subscribes to its channels; publishes WeightError
    // "Impossible de demarrer l'ecoute" when the service does not start.
    void startListening(const SerialPortSettingsEntity &settings);
    // The current reading when one is shown (then WeightCaptured is
    // published); otherwise the service's last reading, publishing nothing.
    std::optional<WeightData> captureWeight();
    // Shows the service's last reading again, if there is one.
    void resumeListening();
    void close() override;

    bool forwardsToClientDisplay() const { return m_forwardToClientDisplay; }

private:
    void _cancelSubscriptions();
    void _publishConstant(const WeightState &constant);

    std::shared_ptr<WeightStreamService> m_service;
    std::shared_ptr<ClientDisplayService> m_clientDisplay;
    QMetaObject::Connection m_weightSubscription;
    QMetaObject::Connection m_connectionSubscription;
    QMetaObject::Connection m_errorSubscription;
    bool m_forwardToClientDisplay = false;
};

} // namespace tarvola

#include "features/weight/presentation/state/weight_cubit.h"

namespace tarvola {

WeightCubit::WeightCubit(std::shared_ptr<WeightStreamService> weightStreamService,
                         std::shared_ptr<ClientDisplayService> clientDisplayService, QObject *parent)
    : Cubit<WeightState>(WeightInitial{}, StateEquality::ByIdentity, parent), m_service(std::move(weightStreamService)),
      m_clientDisplay(std::move(clientDisplayService))
{
}

WeightCubit::~WeightCubit()
{
    _cancelSubscriptions();
}

void WeightCubit::startListening(const SerialPortSettingsEntity &settings)
{
    _cancelSubscriptions();
    _publishConstant(WeightConnecting{});
    m_forwardToClientDisplay = settings.outputType == QLatin1String("screen");
    if (!m_service->start(settings)) {
        publish(WeightError{QStringLiteral("Impossible de demarrer l'ecoute")});
        return;
    }
    m_weightSubscription =
        connect(m_service.get(), &WeightStreamService::weightReceived, this, [this](const WeightData &reading) {
            publish(WeightReceived{reading});
            if (m_forwardToClientDisplay && m_clientDisplay) {
                m_clientDisplay->updateWeight(reading);
            }
        });
    m_connectionSubscription =
        connect(m_service.get(), &WeightStreamService::connectionStatusChanged, this, [this](bool connected) {
            if (connected || !std::holds_alternative<WeightReceived>(state())) {
                return;
            }
            _publishConstant(WeightDisconnected{});
            if (m_forwardToClientDisplay && m_clientDisplay) {
                m_clientDisplay->updateConnectionStatus();
            }
        });
    m_errorSubscription = connect(m_service.get(), &WeightStreamService::errorOccurred, this,
                                  [this](const QString &message) { publish(WeightError{message}); });
}

std::optional<WeightData> WeightCubit::captureWeight()
{
    if (const auto *received = std::get_if<WeightReceived>(&state())) {
        const WeightData reading = received->data;
        publish(WeightCaptured{});
        return reading;
    }
    return m_service->lastWeight();
}

void WeightCubit::resumeListening()
{
    if (const auto &last = m_service->lastWeight()) {
        publish(WeightReceived{*last});
    }
}

void WeightCubit::close()
{
    _cancelSubscriptions();
    Cubit<WeightState>::close();
}

void WeightCubit::_cancelSubscriptions()
{
    disconnect(m_weightSubscription);
    disconnect(m_connectionSubscription);
    disconnect(m_errorSubscription);
    m_weightSubscription = {};
    m_connectionSubscription = {};
    m_errorSubscription = {};
}

void WeightCubit::_publishConstant(const WeightState &constant)
{
    if (state().index() == constant.index()) {
        return;
    }
    publish(constant);
}

} // namespace tarvola

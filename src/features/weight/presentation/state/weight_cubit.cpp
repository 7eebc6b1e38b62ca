/*
 * Holds the live weight state for the screens. startListening subscribes to four signals of the
 * service. _onReading stores and publishes each reading and restarts the freshness timer, and
 * _onConnection tracks the line. Captures check the current reading through _refusal(). One that
 * cannot be taken yet waits in m_waitingCaptures, settled through _settleWaitingCaptures by the
 * next acceptable reading, a loss of line, a restart or the capture timer.
 */
#include "features/weight/presentation/state/weight_cubit.h"

#include "core/utils/weighable_range.h"

namespace tarvola {

WeightCubit::WeightCubit(std::shared_ptr<WeightStreamService> weightStreamService,
                         std::shared_ptr<IClientDisplay> clientDisplayService, QObject *parent)
    : WeightCubit(std::move(weightStreamService), std::move(clientDisplayService), Timing{}, parent)
{
}

WeightCubit::WeightCubit(std::shared_ptr<WeightStreamService> weightStreamService,
                         std::shared_ptr<IClientDisplay> clientDisplayService, Timing timing, QObject *parent)
    : Cubit<WeightState>(WeightInitial{}, StateEquality::ByIdentity, parent), m_service(std::move(weightStreamService)),
      m_clientDisplay(std::move(clientDisplayService)), m_timing(timing)
{
    // Each reading restarts this single-shot timer, so it fires only after a whole freshness
    // period without a reading.
    m_staleTimer.setSingleShot(true);
    m_staleTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_staleTimer, &QTimer::timeout, this, [this] { _onStale(); });
    m_captureTimer.setSingleShot(true);
    m_captureTimer.setTimerType(Qt::PreciseTimer);
    // When the wait runs out, the current refusal is given; if there is none at that moment,
    // noRecentReadingRefusal is given instead.
    connect(&m_captureTimer, &QTimer::timeout, this,
            [this] { _settleWaitingCaptures(std::unexpected(_refusal().value_or(noRecentReadingRefusal()))); });
}

WeightCubit::~WeightCubit()
{
    _cancelSubscriptions();
}

QString WeightCubit::notConnectedRefusal()
{
    return QStringLiteral("Capture impossible : la balance n'est pas connectée.");
}

QString WeightCubit::noRecentReadingRefusal()
{
    return QStringLiteral("Capture impossible : aucune lecture récente de la balance.");
}

QString WeightCubit::unstableRefusal()
{
    return QStringLiteral("Capture impossible : le poids n'est pas stable.");
}

QString WeightCubit::noWeightRefusal()
{
    return QStringLiteral("Capture impossible : la balance n'envoie pas de poids lisible.");
}

QString WeightCubit::outOfRangeRefusal()
{
    return QStringLiteral("Capture impossible : le poids lu dépasse %1, la portée de toute balance. Vérifiez "
                          "l'indicateur.")
        .arg(maxWeighableText());
}

void WeightCubit::startListening(const SerialPortSettingsEntity &settings)
{
    // Order matters: subscriptions go first so no reading of the earlier start arrives, then
    // waiting captures are refused before the reading is cleared.
    _cancelSubscriptions();
    _settleWaitingCaptures(std::unexpected(notConnectedRefusal()));
    m_connected = false;
    m_current.reset();
    m_staleTimer.stop();
    _publishConstant(WeightConnecting{});
    // Exact comparison: any output type other than "screen" stops forwarding.
    m_forwardToClientDisplay = settings.outputType == QLatin1String("screen");
    // A failed start makes no subscriptions, so WeightError stays until the next startListening.
    if (!m_service->start(settings)) {
        publish(WeightError{QStringLiteral("Impossible de démarrer l'écoute")});
        return;
    }
    m_weightSubscription = connect(m_service.get(), &WeightStreamService::weightReceived, this,
                                   [this](const WeightData &reading) { _onReading(reading); });
    m_connectionSubscription = connect(m_service.get(), &WeightStreamService::connectionStatusChanged, this,
                                       [this](bool connected) { _onConnection(connected); });
    m_errorSubscription = connect(m_service.get(), &WeightStreamService::errorOccurred, this,
                                  [this](const QString &message) { publish(WeightError{message}); });
    m_reconnectingSubscription = connect(m_service.get(), &WeightStreamService::reconnecting, this,
                                         [this] { _publishConstant(WeightReconnecting{}); });
}

void WeightCubit::_onReading(const WeightData &reading)
{
    m_current = reading;
    m_currentIsStale = false;
    m_currentAge.start();
    m_staleTimer.start(m_timing.freshness);
    publish(WeightReceived{reading});
    if (m_forwardToClientDisplay && m_clientDisplay) {
        m_clientDisplay->updateWeight(reading);
    }
    // Only an acceptable reading settles waiting captures; an unstable one leaves them waiting for
    // the timer.
    if (!m_waitingCaptures.isEmpty() && !_refusal()) {
        _settleWaitingCaptures(captureWeight());
    }
}

void WeightCubit::_onConnection(bool connected)
{
    if (connected) {
        m_connected = true;
        // Back after a loss: waiting for the first reading again.
        if (std::holds_alternative<WeightReconnecting>(state())) {
            _publishConstant(WeightConnecting{});
        }
        return;
    }
    m_connected = false;
    m_current.reset();
    m_staleTimer.stop();
    _settleWaitingCaptures(std::unexpected(notConnectedRefusal()));
    const WeightState &current = state();
    // Other states, such as WeightConnecting or WeightError, are left as they are.
    if (std::holds_alternative<WeightReceived>(current) || std::holds_alternative<WeightStale>(current) ||
        std::holds_alternative<WeightCaptured>(current)) {
        _publishConstant(WeightDisconnected{});
    }
    // Whatever the state: the customer must not go on seeing a weight that
    // no longer arrives.
    if (m_forwardToClientDisplay && m_clientDisplay) {
        m_clientDisplay->updateConnectionStatus();
    }
}

void WeightCubit::_onStale()
{
    m_currentIsStale = true;
    // Only a shown WeightReceived turns stale; a WeightCaptured on screen stays until
    // resumeListening.
    if (const auto *received = std::get_if<WeightReceived>(&state())) {
        publish(WeightStale{received->data});
    }
}

bool WeightCubit::_isFresh() const
{
    // The timer and the clock agree: once the reading was shown as old, it
    // is old, even if the timer fired a hair early.
    return m_current && !m_currentIsStale && m_currentAge.isValid() &&
           std::chrono::milliseconds(m_currentAge.elapsed()) <= m_timing.freshness;
}

// The order of the checks picks the message: a disconnected scale reports not connected even if
// its last reading was unstable. Dereferencing m_current below is fine because _isFresh requires
// it.
std::optional<QString> WeightCubit::_refusal() const
{
    if (!m_connected) {
        return notConnectedRefusal();
    }
    if (!_isFresh()) {
        return noRecentReadingRefusal();
    }
    if (!m_current->weight) {
        return noWeightRefusal();
    }
    if (!m_current->isStable) {
        return unstableRefusal();
    }
    // A reading without a kilogram value is tested as 0.0.
    if (!isWeighableKilograms(m_current->weightInKilograms().value_or(0.0))) {
        return outOfRangeRefusal();
    }
    return std::nullopt;
}

WeightCubit::CaptureResult WeightCubit::captureWeight()
{
    if (const auto refusal = _refusal()) {
        return std::unexpected(*refusal);
    }
    const WeightData reading = *m_current;
    publish(WeightCaptured{});
    return reading;
}

void WeightCubit::captureWhenStable(QObject *context, CaptureCallback done)
{
    const std::optional<QString> refusal = _refusal();
    // A disconnected scale is refused at once instead of queued; only a connected one waits.
    if (!refusal || !m_connected) {
        done(captureWeight());
        return;
    }
    m_waitingCaptures.append({context, std::move(done)});
    // Each new request restarts the timer, so all waiting captures share one deadline counted from
    // the latest request.
    m_captureTimer.start(m_timing.captureWait);
}

void WeightCubit::_settleWaitingCaptures(const CaptureResult &result)
{
    m_captureTimer.stop();
    // The timer stops and the list is swapped out before any callback runs, so a callback can
    // queue a new capture without this loop clearing it.
    const QList<WaitingCapture> waiting = std::exchange(m_waitingCaptures, {});
    for (const WaitingCapture &capture : waiting) {
        // A destroyed context skips only its own callback; the others still get the same result.
        if (capture.context) {
            capture.done(result);
        }
    }
}

void WeightCubit::resumeListening()
{
    // m_current is reset on a loss and on a restart, so nothing from before is shown; the state is
    // then left as it is.
    if (!m_connected || !m_current) {
        return;
    }
    if (_isFresh()) {
        publish(WeightReceived{*m_current});
    } else {
        publish(WeightStale{*m_current});
    }
}

void WeightCubit::close()
{
    _cancelSubscriptions();
    m_staleTimer.stop();
    m_captureTimer.stop();
    // Waiting captures are dropped without their callback, whereas startListening refuses them.
    m_waitingCaptures.clear();
    Cubit<WeightState>::close();
}

void WeightCubit::_cancelSubscriptions()
{
    disconnect(m_weightSubscription);
    disconnect(m_connectionSubscription);
    disconnect(m_errorSubscription);
    disconnect(m_reconnectingSubscription);
    // Clearing the handles makes the later call from the destructor disconnect nothing.
    m_reconnectingSubscription = {};
    m_weightSubscription = {};
    m_connectionSubscription = {};
    m_errorSubscription = {};
}

void WeightCubit::_publishConstant(const WeightState &constant)
{
    // Compares only the variant alternative, so a second WeightConnecting or WeightReconnecting is
    // not published again.
    if (state().index() == constant.index()) {
        return;
    }
    publish(constant);
}

} // namespace tarvola

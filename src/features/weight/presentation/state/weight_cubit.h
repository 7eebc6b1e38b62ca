#pragma once

#include "core/utils/cubit.h"
#include "features/serial_port_settings/domain/entities/serial_port_settings_entity.h"
#include "features/weight/data/services/weight_stream_service.h"
#include "features/weight/domain/services/i_client_display.h"
#include "features/weight/presentation/state/weight_state.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace tarvola {

// How long a capture waits for a stable, fresh reading before it refuses.
inline constexpr std::chrono::milliseconds kCaptureWait{3000};

// The one state holder through which the screens see the scale (shared by
// the whole main window). Starts the weight stream service, turns its three
// channels into WeightState publications, lets a form capture the current
// reading and, in screen mode, forwards readings and the loss of the line to
// the client display. UI thread only.
//
// A capture takes only a reading that the scale sent while connected, less
// than kReadingFreshness ago, marked stable and carrying a weight: any other
// weight on screen is not what is on the platform now.
class WeightCubit : public Cubit<WeightState> {
public:
    // The reading taken, or the French text that says why none was.
    using CaptureResult = std::expected<WeightData, QString>;
    using CaptureCallback = std::function<void(const CaptureResult &)>;

    struct Timing {
        std::chrono::milliseconds freshness = kReadingFreshness;
        std::chrono::milliseconds captureWait = kCaptureWait;
    };

    WeightCubit(std::shared_ptr<WeightStreamService> weightStreamService,
                std::shared_ptr<IClientDisplay> clientDisplayService, QObject *parent = nullptr);
    WeightCubit(std::shared_ptr<WeightStreamService> weightStreamService,
                std::shared_ptr<IClientDisplay> clientDisplayService, Timing timing, QObject *parent = nullptr);
    ~WeightCubit() override;

    // Drops the subscriptions and the reading of an earlier start (a capture
    // still waiting is refused), publishes WeightConnecting, starts the
    // service and subscribes to its channels; publishes WeightError
    // "Impossible de démarrer l'écoute" when the service does not start.
    void startListening(const SerialPortSettingsEntity &settings);

    // Takes the current reading now if it can be captured (then publishes
    // WeightCaptured); otherwise publishes nothing and says why.
    CaptureResult captureWeight();
    // Like captureWeight(), but when the current reading cannot be taken yet
    // while the scale is connected (unstable, silent, without a weight),
    // waits up to Timing::captureWait for one that can, then refuses. `done`
    // runs once on this thread, unless `context` is destroyed first.
    void captureWhenStable(QObject *context, CaptureCallback done);
    bool isWaitingForCapture() const { return !m_waitingCaptures.isEmpty(); }

    // Shows the current reading again after a captured weight was dropped:
    // fresh or stale as it is, or the lost connection; never a reading from
    // before the line was lost or listening restarted.
    void resumeListening();
    void close() override;

    bool forwardsToClientDisplay() const { return m_forwardToClientDisplay; }
    bool isConnected() const { return m_connected; }

    static QString notConnectedRefusal();
    static QString noRecentReadingRefusal();
    static QString unstableRefusal();
    static QString noWeightRefusal();
    // A reading beyond any scale's range (a garbled frame) is never captured.
    static QString outOfRangeRefusal();

private:
    struct WaitingCapture {
        QPointer<QObject> context;
        CaptureCallback done;
    };

    void _onReading(const WeightData &reading);
    void _onConnection(bool connected);
    void _onStale();
    bool _isFresh() const;
    std::optional<QString> _refusal() const;
    void _settleWaitingCaptures(const CaptureResult &result);
    void _cancelSubscriptions();
    void _publishConstant(const WeightState &constant);

    std::shared_ptr<WeightStreamService> m_service;
    std::shared_ptr<IClientDisplay> m_clientDisplay;
    Timing m_timing;
    QMetaObject::Connection m_weightSubscription;
    QMetaObject::Connection m_connectionSubscription;
    QMetaObject::Connection m_errorSubscription;
    QMetaObject::Connection m_reconnectingSubscription;
    bool m_forwardToClientDisplay = false;

    bool m_connected = false;
    std::optional<WeightData> m_current; // latest reading of this connection
    QElapsedTimer m_currentAge;          // monotonic: the wall clock may jump
    bool m_currentIsStale = false;
    QTimer m_staleTimer;
    QTimer m_captureTimer;
    QList<WaitingCapture> m_waitingCaptures;
};

} // namespace tarvola

#pragma once

#include "features/weight/domain/entities/weight_data.h"

#include <variant>

namespace tarvola {

// The live weight as the screens see it. Publications compare by identity:
// every reading, capture and error is published, even when equal to the
// previous one; only Initial, Connecting and Disconnected (shared constants)
// are skipped when already current.
//  - Received: the latest reading, received less than kReadingFreshness ago
//    while the scale is connected;
//  - Stale: the scale is still connected but has sent nothing for
//    kReadingFreshness; the last reading is kept only to be shown greyed;
//  - Disconnected: the line was lost (or listening stopped) after readings
//    had arrived; no reading is current any more;
//  - Reconnecting: the line is lost and the port is being opened again.
struct WeightInitial {
    bool operator==(const WeightInitial &) const = default;
};
struct WeightConnecting {
    bool operator==(const WeightConnecting &) const = default;
};
struct WeightReceived {
    WeightData data;
    bool operator==(const WeightReceived &) const = default;
};
struct WeightStale {
    WeightData data;
    bool operator==(const WeightStale &) const = default;
};
struct WeightCaptured {
    bool operator==(const WeightCaptured &) const = default;
};
struct WeightDisconnected {
    bool operator==(const WeightDisconnected &) const = default;
};
struct WeightError {
    QString message;
    bool operator==(const WeightError &) const = default;
};
// The line was lost: the reader opens the port again every two seconds
// until the scale is back ("Reconnexion…").
struct WeightReconnecting {
    bool operator==(const WeightReconnecting &) const = default;
};

using WeightState = std::variant<WeightInitial, WeightConnecting, WeightReceived, WeightStale, WeightCaptured,
                                 WeightDisconnected, WeightError, WeightReconnecting>;

} // namespace tarvola

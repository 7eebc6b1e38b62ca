#pragma once

#include "features/weight/domain/entities/weight_data.h"

#include <QString>

#include <optional>

namespace tarvola {

// What the live reading needs of the customer's display: opening it, and
// sending it each reading and the loss of the line. Called on the UI thread;
// no call blocks on the display, and a display that fails only says so on
// the diagnostic output.
class IClientDisplay {
public:
    virtual ~IClientDisplay() = default;
    // Shows the open window again, or opens one titled with the company name
    // ("" when absent). Returns false when it cannot be opened.
    virtual bool openWindow(const std::optional<QString> &companyName) = 0;
    virtual void updateWeight(const WeightData &reading) = 0;
    // The scale's line was lost.
    virtual void updateConnectionStatus() = 0;
};

} // namespace tarvola

#pragma once

#include <QDateTime>

namespace tarvola {

// The source of "now" for every rule that depends on it (daily weighing
// code, periods, greetings). Tests inject a fixed or advancing clock.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

} // namespace tarvola

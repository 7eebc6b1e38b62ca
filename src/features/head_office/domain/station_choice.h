#pragma once

#include <QString>

#include <mutex>
#include <optional>

namespace tarvola::head_office {

// Which station the head office's dashboard and home screen cover: one
// station's code, or none for every station. Shared by those screens (the
// choice stays when going from one to the other) and read by their
// repositories on worker threads: any thread.
class StationChoice {
public:
    std::optional<QString> station() const
    {
        std::lock_guard lock(m_mutex);
        return m_station;
    }
    void setStation(std::optional<QString> station)
    {
        std::lock_guard lock(m_mutex);
        m_station = station && !station->isEmpty() ? std::move(station) : std::nullopt;
    }

private:
    mutable std::mutex m_mutex;
    std::optional<QString> m_station;
};

} // namespace tarvola::head_office

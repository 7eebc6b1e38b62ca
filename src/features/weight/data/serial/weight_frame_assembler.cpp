#include "features/weight/data/serial/weight_frame_assembler.h"

#include <QDebug>

namespace tarvola {

WeightFrameAssembler::WeightFrameAssembler(TimePoint listeningSince) : m_lastActivity(listeningSince)
{
    m_pending.reserve(kMaxFrameBytes);
}

QList<QByteArray> WeightFrameAssembler::feed(const QByteArray &bytes, TimePoint now)
{
    QList<QByteArray> frames;
    if (bytes.isEmpty()) {
        return frames;
    }
    m_lastActivity = now;
    for (const char byte : bytes) {
        if (byte == '\r' || byte == '\n') {
            m_usesLineEnds = true;
            _endFrame(frames);
            continue;
        }
        if (m_discarding) {
            continue;
        }
        if (m_pending.size() >= kMaxFrameBytes) {
            qWarning().noquote()
                << QStringLiteral("Scale frame dropped: more than %1 bytes without a line end").arg(kMaxFrameBytes);
            ++m_droppedFrames;
            m_pending.clear();
            m_discarding = true;
            continue;
        }
        m_pending.append(byte);
    }
    return frames;
}

std::optional<QByteArray> WeightFrameAssembler::endOnSilence(TimePoint now)
{
    if (now - m_lastActivity < kSilence) {
        return std::nullopt;
    }
    // The line has been quiet long enough: whatever comes next starts a frame.
    const bool wasSynchronised = m_synchronised;
    const bool wasDiscarding = m_discarding;
    m_synchronised = true;
    m_discarding = false;
    if (m_pending.isEmpty() || wasDiscarding || !wasSynchronised) {
        m_pending.clear();
        return std::nullopt;
    }
    if (m_usesLineEnds) {
        // What follows may be the rest of a frame whose start was lost: only
        // text after the next line end is trusted again.
        qWarning().noquote() << "Scale frame dropped: cut short by a silence before its line end";
        ++m_droppedFrames;
        m_pending.clear();
        m_synchronised = false;
        return std::nullopt;
    }
    QByteArray frame = m_pending;
    m_pending.clear();
    return frame;
}

std::optional<WeightFrameAssembler::TimePoint> WeightFrameAssembler::silenceDeadline() const
{
    if (m_synchronised && !m_discarding && m_pending.isEmpty()) {
        return std::nullopt;
    }
    return m_lastActivity + kSilence;
}

void WeightFrameAssembler::_endFrame(QList<QByteArray> &frames)
{
    const bool keep = m_synchronised && !m_discarding && !m_pending.isEmpty();
    if (keep) {
        frames.append(m_pending);
    }
    m_pending.clear();
    m_synchronised = true;
    m_discarding = false;
}

} // namespace tarvola

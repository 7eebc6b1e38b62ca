#include "features/weight/data/serial/weight_frame_assembler.h"

#include <QDebug>

#include <algorithm>

namespace tarvola {

namespace {

bool hasPrintableByte(const QByteArray &frame)
{
    return std::any_of(frame.cbegin(), frame.cend(), [](char byte) { return uchar(byte) > 0x20; });
}

} // namespace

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
        if (byte == kStx) {
            // A frame starts here, whatever came before: what is pending is
            // a frame only if it was itself marked (the end of a frame that
            // carries no ETX) or the line does not end frames with CR/LF.
            if (!m_pending.isEmpty() || m_discarding) {
                if (m_inMarkedFrame || !m_usesLineEnds) {
                    _endFrame(frames, End::Marker);
                } else {
                    m_pending.clear();
                    m_discarding = false;
                }
            }
            m_synchronised = true;
            m_inMarkedFrame = true;
            m_pending.append(byte);
            continue;
        }
        const bool lineEnd = byte == '\r' || byte == '\n';
        if (lineEnd && !m_inMarkedFrame) {
            _endFrame(frames, End::LineEnd);
            continue;
        }
        if (m_discarding) {
            if (byte == kEtx) {
                _endFrame(frames, End::Marker);
            }
            continue;
        }
        if (m_pending.size() >= kMaxFrameBytes) {
            qWarning().noquote() << QStringLiteral("Trame de la balance ignorée : plus de %1 octets sans fin de trame")
                                        .arg(kMaxFrameBytes);
            ++m_droppedFrames;
            m_pending.clear();
            m_discarding = true;
            continue;
        }
        m_pending.append(byte);
        if (byte == kEtx) {
            _endFrame(frames, End::Marker);
        }
    }
    return frames;
}

std::optional<QByteArray> WeightFrameAssembler::endOnSilence(TimePoint now)
{
    if (now - m_lastActivity < kSilence) {
        return std::nullopt;
    }
    if (m_pending.isEmpty() && !m_discarding) {
        // A quiet line is between frames, unless its frames end with line
        // ends: then only a line end (or STX) says where the next one starts.
        if (!m_usesLineEnds) {
            m_synchronised = true;
        }
        return std::nullopt;
    }
    const bool marked = m_inMarkedFrame;
    const bool wasSynchronised = m_synchronised;
    const bool wasDiscarding = m_discarding;
    QByteArray frame = std::exchange(m_pending, {});
    m_pending.reserve(kMaxFrameBytes);
    m_inMarkedFrame = false;
    m_discarding = false;
    const bool hadContent = hasPrintableByte(frame);
    if (hadContent) {
        _countEnd(End::Silence);
    }
    if (!marked && m_usesLineEnds) {
        // What follows may be the rest of a frame whose start was lost: only
        // text after the next line end is trusted again.
        if (hadContent && wasSynchronised && !wasDiscarding) {
            qWarning().noquote() << "Trame de la balance ignorée : coupée par un silence avant sa fin de ligne";
            ++m_droppedFrames;
        }
        m_synchronised = false;
        return std::nullopt;
    }
    m_synchronised = true;
    if (!wasSynchronised || wasDiscarding || !hadContent) {
        return std::nullopt;
    }
    return frame;
}

std::optional<WeightFrameAssembler::TimePoint> WeightFrameAssembler::silenceDeadline() const
{
    if (m_pending.isEmpty() && !m_discarding && (m_synchronised || m_usesLineEnds)) {
        return std::nullopt;
    }
    return m_lastActivity + kSilence;
}

void WeightFrameAssembler::_countEnd(End how)
{
    switch (how) {
    case End::LineEnd:
        m_usesLineEnds = true;
        m_silenceEndsInARow = 0;
        break;
    case End::Silence:
        if (++m_silenceEndsInARow >= 2) {
            m_usesLineEnds = false;
        }
        break;
    case End::Marker:
        m_silenceEndsInARow = 0;
        break;
    }
}

void WeightFrameAssembler::_endFrame(QList<QByteArray> &frames, End how)
{
    const bool hadContent = !m_discarding && hasPrintableByte(m_pending);
    if (hadContent && m_synchronised) {
        frames.append(m_pending);
    }
    if (hadContent || m_discarding) {
        _countEnd(how);
    }
    m_pending.clear();
    m_synchronised = true;
    m_inMarkedFrame = false;
    m_discarding = false;
}

} // namespace tarvola

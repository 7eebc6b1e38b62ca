#pragma once

#include <QByteArray>
#include <QList>

#include <chrono>
#include <optional>

namespace tarvola {

// Cuts the bytes of the scale line into frames, before anything is parsed.
// A serial line delivers a frame in pieces (at 9600 baud an 18-byte frame
// takes about 18 ms, and the reader wakes up for every byte or two), and
// several frames may come in one read: only whole frames become readings.
//
// Rules:
//  - CR or LF ends a frame; CR LF (or any run of line ends) is one end,
//    since empty frames are skipped. The line end is not part of the frame.
//  - For indicators that send no line end, a silence of kSilence after the
//    last byte ends the frame. On a line that has shown line ends, a silence
//    in the middle of a frame means the frame was cut (a cable pulled, the
//    indicator switched off): the piece is dropped, never parsed, and so is
//    whatever comes before the next line end.
//  - A frame that grows past kMaxFrameBytes without an end is dropped with a
//    diagnostic line, and so is the rest of it up to the next end: a noisy
//    line cannot make memory grow.
//  - Bytes received before the first end seen since listening began may be
//    the tail of a frame whose start was sent before the port opened: they
//    are dropped. A line quiet for kSilence since listening began is known
//    to be between frames, so its first frame is kept.
//
// Pure and single-threaded; times are given by the caller (the reader's
// clock), so every rule can be checked without a serial line.
class WeightFrameAssembler {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    static constexpr qsizetype kMaxFrameBytes = 256;
    static constexpr std::chrono::milliseconds kSilence{50};

    explicit WeightFrameAssembler(TimePoint listeningSince);

    // Bytes read at `now`; returns the frames they complete, in order.
    QList<QByteArray> feed(const QByteArray &bytes, TimePoint now);

    // To be called when no byte is waiting on the line at `now`: ends the
    // pending frame if the line has been silent for kSilence. Only the
    // caller knows that nothing is waiting; a reader that merely woke up late
    // must feed what arrived instead, or a frame would be cut in two.
    std::optional<QByteArray> endOnSilence(TimePoint now);

    // When endOnSilence() next has something to decide, if anything: the
    // reader waits no longer than this.
    std::optional<TimePoint> silenceDeadline() const;

    // Frames dropped because they grew too long, or were cut by a silence.
    int droppedFrames() const { return m_droppedFrames; }
    qsizetype pendingBytes() const { return m_pending.size(); }

private:
    void _endFrame(QList<QByteArray> &frames);

    QByteArray m_pending;
    TimePoint m_lastActivity;
    bool m_synchronised = false; // a frame boundary has been seen
    bool m_usesLineEnds = false; // a CR or LF has been seen on this line
    bool m_discarding = false;   // inside an over-long frame, until its end
    int m_droppedFrames = 0;
};

} // namespace tarvola

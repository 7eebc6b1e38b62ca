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
//  - STX (0x02) starts a frame, and ETX (0x03) ends one (ETX is kept in
//    it). Inside a frame that began with STX, CR and LF are ordinary bytes
//    (a trailing checksum may take any value): such a frame ends at ETX, at
//    the next STX or at a silence, and keeps its STX.
//  - For indicators that send no line end, a silence of kSilence after the
//    last byte ends the frame.
//  - The line is judged to use line ends from what it keeps doing: it does
//    once a frame has ended with one, and stops doing so after two frames in
//    a row ended by a silence instead. One stray CR or LF (noise, a checksum
//    byte) costs at most a frame or two, never the session.
//  - On a line that uses line ends, a silence in the middle of a frame means
//    the frame was cut (a cable pulled, the indicator switched off): the
//    piece is dropped, never parsed, and so is whatever comes after it up to
//    the next line end (or STX), however often the line is seen quiet
//    meanwhile: the tail after the pause is not a frame.
//  - A frame that grows past kMaxFrameBytes without an end is dropped with a
//    diagnostic line, and so is the rest of it up to the next end: a noisy
//    line cannot make memory grow.
//  - Bytes received before the first end seen since listening began may be
//    the tail of a frame whose start was sent before the port opened: they
//    are dropped. A line quiet for kSilence since listening began is known
//    to be between frames, so its first frame is kept.
//  - A frame without any printable byte (a lone STX, noise) is skipped.
//
// Pure and single-threaded; times are given by the caller (the reader's
// clock), so every rule can be checked without a serial line.
class WeightFrameAssembler {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    static constexpr qsizetype kMaxFrameBytes = 256;
    static constexpr std::chrono::milliseconds kSilence{50};
    static constexpr char kStx = '\x02';
    static constexpr char kEtx = '\x03';

    explicit WeightFrameAssembler(TimePoint listeningSince);

    // Bytes read at `now`; returns the frames they complete, in order.
    QList<QByteArray> feed(const QByteArray &bytes, TimePoint now);

    // To be called when no byte is waiting on the line at `now`: ends the
    // pending frame if the line has been silent for kSilence. Only the
    // caller knows that nothing is waiting; a reader that merely woke up late
    // must feed what arrived instead, or a frame would be cut in two. May be
    // called any number of times during one silence.
    std::optional<QByteArray> endOnSilence(TimePoint now);

    // When endOnSilence() next has something to decide, if anything: the
    // reader waits no longer than this.
    std::optional<TimePoint> silenceDeadline() const;

    // Frames dropped because they grew too long, or were cut by a silence.
    int droppedFrames() const { return m_droppedFrames; }
    qsizetype pendingBytes() const { return m_pending.size(); }
    // The line has been judged to end its frames with CR or LF.
    bool usesLineEnds() const { return m_usesLineEnds; }

private:
    enum class End { LineEnd, Marker, Silence };
    void _endFrame(QList<QByteArray> &frames, End how);
    void _countEnd(End how);

    QByteArray m_pending;
    TimePoint m_lastActivity;
    bool m_synchronised = false; // the next byte starts a frame
    bool m_usesLineEnds = false; // the line's frames end with CR or LF
    int m_silenceEndsInARow = 0;
    bool m_inMarkedFrame = false; // the pending frame began with STX
    bool m_discarding = false;    // inside an over-long frame, until its end
    int m_droppedFrames = 0;
};

} // namespace tarvola

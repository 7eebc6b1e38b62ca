#pragma once

#include <QByteArray>
#include <QString>

#include <libserialport.h>

#include <atomic>
#include <functional>
#include <stdexcept>

namespace tarvola::serial {

// Thin C++ layer over libserialport shared by the acquisition worker, the
// repeater output and the connection test. Nothing here knows about Qt
// threads; every function is safe to call from any single thread that owns
// the port.

// An error raised by a libserialport call, carrying the library's own text.
class SerialError : public std::runtime_error {
public:
    explicit SerialError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

// What the last failed call of the library means, in French (the system's
// own text goes to the diagnostic output), or an empty text when it has
// none.
QString lastErrorText();

// Parity code of a stored parity text: the text is lower-cased, then "odd"
// gives SP_PARITY_ODD, "even" SP_PARITY_EVEN and anything else
// SP_PARITY_NONE.
sp_parity parityCode(const QString &parity);

struct LineSettings {
    int baudRate = 9600;
    int dataBits = 8;
    int stopBits = 1;
    QString parity = QStringLiteral("none");
};

// Owns one sp_port: looked up by name at construction (throws SerialError
// with the library's text when the name is unknown), closed and freed at
// destruction.
class SerialPortHandle {
public:
    explicit SerialPortHandle(const QString &name);
    ~SerialPortHandle();
    SerialPortHandle(const SerialPortHandle &) = delete;
    SerialPortHandle &operator=(const SerialPortHandle &) = delete;

    // Returns false when the port cannot be opened (see lastErrorText()).
    // After a successful open the input buffer is flushed, so bytes that
    // waited in the driver before the open are never taken as current.
    bool open(sp_mode mode);
    bool isOpen() const { return m_open; }
    // Applies speed, data bits, stop bits and parity; XON/XOFF is always set
    // off (the library leaves it undefined in a new configuration, which can
    // make the driver swallow bytes 0x11 and 0x13). Flow control, RTS and DTR
    // keep what the port had. Throws SerialError; a value the library or the
    // port refuses is named in French (the library has no text of its own
    // for an argument error).
    void configure(const LineSettings &settings);
    void close();

    // One non-blocking write of the whole block; returns the library's count
    // (negative on error).
    int writeNonBlocking(const QByteArray &bytes);

    sp_port *port() const { return m_port; }

private:
    sp_port *m_port = nullptr;
    bool m_open = false;
};

// How a reader loop reports: one call per block of received bytes, and one
// call when the port fails (after which the loop has ended). The optional
// members serve readers that keep time on the line (frame assembly, requests
// sent at a pace): `onQuiet` runs after each wait that found no byte
// waiting, `onWake` after every wait, and `nextWaitMs` shortens the next
// wait (never below 1 ms).
struct ReaderCallbacks {
    std::function<void(const QByteArray &)> onBlock;
    std::function<void(const QString &)> onError;
    std::function<void()> onQuiet;
    std::function<void()> onWake;
    std::function<unsigned()> nextWaitMs;
};

// Waits on the port for input or an error, at most `waitMs` at a time, and
// hands every available byte over as one block. Returns when `stopRequested`
// becomes true (checked between waits, so within `waitMs`), or after a read
// error has been reported: a port whose far end vanished reports a negative
// count at once, and the loop ends there rather than spinning.
// Returns true when it ended on a stop request, false on a read error.
bool runReaderLoop(sp_port *port, const std::atomic<bool> &stopRequested, const ReaderCallbacks &callbacks,
                   unsigned waitMs);

// The reader's longest single wait. Well under the 500 ms that a stop may
// take, so that stopping (a restart, a closed test) is quick.
inline constexpr unsigned kReaderWaitMs = 100;

// Names of the serial ports the system enumerates, in its order.
QStringList availablePortNames();

// Text of one block: one character per byte, the byte's value as the
// character's code (no decoding, nothing trimmed), and back.
inline QString textOfBytes(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}
inline QByteArray bytesOfText(const QString &text)
{
    return text.toLatin1();
}

} // namespace tarvola::serial

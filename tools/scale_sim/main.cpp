// tarvola-scale-sim: writes scale indicator frames to a serial port.
#include "core/platform/serial/serial_line.h"
#include "scale_frames.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

using namespace tarvola;

// Exit status is 2 for a bad option value, 1 when the port cannot be opened, read or written, and
// 0 otherwise. Request formats answer each request read; every other format sends frames on a
// fixed schedule.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvola-scale-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Simulates a scale indicator: writes weight frames to a serial port (libserialport).\n"
                       "Example, null-modem cable from /dev/ttyUSB1 to the station's scale port:\n"
                       "  tarvola-scale-sim --port /dev/ttyUSB1 --weight 1520 --truck --rate 10\n"
                       "Formats (one per family of indicators):\n"
                       "  st-gs            ST,GS,+0012.50kg  (US instead of ST while unsteady)\n"
                       "  st-nt            ST,NT,-0001.20kg\n"
                       "  plain              12.345 kg\n"
                       "  status-bytes     STX, status words A B C, weight and tare digits, CR, checksum\n"
                       "  sma              <LF> 1G       12.500kg <CR>  (M while unsteady)\n"
                       "  sma-request      the same, only as the answer to <LF>W<CR>\n"
                       "  unit-letters     <STX>   12.50KG <CR><LF>  (unit letter, G/N, M while unsteady)\n"
                       "  balance          +    12.50 kg   (blank unit while unsteady)\n"
                       "  balance-22       G     +    12.50 kg  (6-character ID code first)\n"
                       "  stability-mark       12.50 kg  (? first while unsteady)\n"
                       "  polarity-legend    12.50 kg     G  (? before the legend while unsteady)\n"
                       "  mt-sics          S S      12.50 kg, only as the answer to SI\n"
                       "  stx-xor          <STX>+0012502<XOR><ETX>, no line end\n"
                       "Request formats answer each request read on the port (--rate is then unused).\n"
                       "Each frame ends with CR LF unless --terminator says otherwise (formats with a\n"
                       "framing of their own keep it).\n"
                       "With --baud, bytes are written one by one at the pace of that line (a 9600-baud\n"
                       "line carries a byte every 1.04 ms), as a real indicator sends them; without it,\n"
                       "or with --burst, each frame is written at once."));
    parser.addHelpOption();
    // QCommandLineOption has no required flag, so --port is checked by hand after process().
    const QCommandLineOption port({QStringLiteral("p"), QStringLiteral("port")},
                                  QStringLiteral("Serial port to write to (required)."), QStringLiteral("name"));
    // The 9600 default configures the line even when --baud is absent, but isSet ignores defaults,
    // so pacing only happens when --baud is given explicitly.
    const QCommandLineOption baud({QStringLiteral("b"), QStringLiteral("baud")},
                                  QStringLiteral("Line speed; also paces the bytes at that speed."),
                                  QStringLiteral("bps"), QStringLiteral("9600"));
    const QCommandLineOption burst(QStringLiteral("burst"),
                                   QStringLiteral("Write each frame at once, even with --baud."));
    const QCommandLineOption terminator(QStringLiteral("terminator"),
                                        QStringLiteral("Frame end: crlf, cr, lf, or none (no line end)."),
                                        QStringLiteral("end"), QStringLiteral("crlf"));
    const QCommandLineOption dataBits(QStringLiteral("data-bits"), QStringLiteral("Data bits (7 or 8)."),
                                      QStringLiteral("n"), QStringLiteral("8"));
    const QCommandLineOption parity(QStringLiteral("parity"), QStringLiteral("none, even or odd."),
                                    QStringLiteral("parity"), QStringLiteral("none"));
    const QCommandLineOption stopBits(QStringLiteral("stop-bits"), QStringLiteral("Stop bits (1 or 2)."),
                                      QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption format({QStringLiteral("f"), QStringLiteral("format")},
                                    QStringLiteral("Frame format (see above)."), QStringLiteral("format"),
                                    QStringLiteral("st-gs"));
    const QCommandLineOption weight({QStringLiteral("w"), QStringLiteral("weight")},
                                    QStringLiteral("Weight shown (final weight with --truck)."),
                                    QStringLiteral("value"), QStringLiteral("12.5"));
    const QCommandLineOption unit({QStringLiteral("u"), QStringLiteral("unit")},
                                  QStringLiteral("Unit written after the number (kg, g, lb, oz)."),
                                  QStringLiteral("unit"), QStringLiteral("kg"));
    const QCommandLineOption unstable(QStringLiteral("unstable"), QStringLiteral("Report every frame as unsteady."));
    const QCommandLineOption truck(QStringLiteral("truck"),
                                   QStringLiteral("Weight that rises, sways and settles, like a truck driving on."));
    const QCommandLineOption settle(QStringLiteral("settle"), QStringLiteral("Seconds until a --truck weight settles."),
                                    QStringLiteral("seconds"), QStringLiteral("6"));
    const QCommandLineOption rate({QStringLiteral("r"), QStringLiteral("rate")}, QStringLiteral("Frames per second."),
                                  QStringLiteral("hz"), QStringLiteral("10"));
    const QCommandLineOption duration({QStringLiteral("d"), QStringLiteral("duration")},
                                      QStringLiteral("Seconds to run; 0 runs until interrupted."),
                                      QStringLiteral("seconds"), QStringLiteral("0"));
    const QCommandLineOption count({QStringLiteral("n"), QStringLiteral("count")},
                                   QStringLiteral("Stop after this many frames; 0 for no limit."),
                                   QStringLiteral("frames"), QStringLiteral("0"));
    const QCommandLineOption checksumError(
        QStringLiteral("checksum-error"),
        QStringLiteral("Share of frames (0 to 1) sent with a wrong checksum (status-bytes, stx-xor)."),
        QStringLiteral("rate"), QStringLiteral("0"));
    parser.addOptions({port, baud, burst, terminator, dataBits, parity, stopBits, format, weight, unit, unstable, truck,
                       settle, rate, duration, count, checksumError});
    parser.process(app);

    QTextStream err(stderr);
    if (!parser.isSet(port)) {
        err << "tarvola-scale-sim: --port est obligatoire (voir --help)\n";
        return 2;
    }
    scalesim::FrameFormat frameFormat;
    if (!scalesim::parseFormat(parser.value(format), &frameFormat)) {
        err << "tarvola-scale-sim: format inconnu: " << parser.value(format) << '\n';
        return 2;
    }
    QByteArray frameEnd;
    if (!scalesim::parseTerminator(parser.value(terminator), &frameEnd)) {
        err << "tarvola-scale-sim: fin de trame inconnue: " << parser.value(terminator) << '\n';
        return 2;
    }
    const double hz = parser.value(rate).toDouble();
    // Written as a negated range so that NaN is also refused; non-numeric text becomes 0 and is
    // refused too.
    if (!(hz > 0 && hz <= 10000)) {
        err << "tarvola-scale-sim: --rate doit être entre 0 et 10000\n";
        return 2;
    }
    const double wrongChecksumRate = parser.value(checksumError).toDouble();
    // 0 sends no wrong checksums and 1 makes every frame wrong.
    if (!(wrongChecksumRate >= 0 && wrongChecksumRate <= 1)) {
        err << "tarvola-scale-sim: --checksum-error doit être entre 0 et 1\n";
        return 2;
    }
    // A checksum error on a format that has no checksum cannot be produced, so the option is
    // refused instead of ignored.
    if (wrongChecksumRate > 0 && !scalesim::hasChecksum(frameFormat)) {
        err << "tarvola-scale-sim: ce format n'a pas de somme de contrôle\n";
        return 2;
    }
    // The fixed seed gives the same sequence of wrong-checksum frames on every run with the same
    // options.
    std::mt19937 random(20261217);
    std::uniform_real_distribution<double> draw(0.0, 1.0);
    scalesim::WeightProfile profile;
    profile.target = parser.value(weight).toDouble();
    profile.truck = parser.isSet(truck);
    profile.settleSeconds = parser.value(settle).toDouble();
    profile.forceUnstable = parser.isSet(unstable);

    try {
        serial::SerialPortHandle handle(parser.value(port));
        const std::optional<QByteArray> request = scalesim::requestOf(frameFormat);
        // Only request formats need to read from the port; the rest open it write-only.
        if (!handle.open(request ? SP_MODE_READ_WRITE : SP_MODE_WRITE)) {
            err << "tarvola-scale-sim: Impossible d'ouvrir le port: " << serial::lastErrorText() << '\n';
            return 1;
        }
        const serial::LineSettings line{parser.value(baud).toInt(), parser.value(dataBits).toInt(),
                                        parser.value(stopBits).toInt(), parser.value(parity)};
        handle.configure(line);
        // Paced: each byte leaves at its own time, so a reader sees a frame in
        // pieces as it would on a real line (a pty carries bytes instantly).
        const bool paced = parser.isSet(baud) && !parser.isSet(burst);
        // The time of one character on the line, turned into steady_clock ticks so it can be
        // multiplied by a byte offset. At 9600 baud this is about 1.04 ms per byte.
        const auto character =
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(
                scalesim::characterSeconds(line.baudRate, line.dataBits, line.parity, line.stopBits)));
        // Time between frames; 10 Hz gives 0.1 s.
        const auto period = std::chrono::duration<double>(1.0 / hz);
        const double seconds = parser.value(duration).toDouble();
        const qint64 frames = parser.value(count).toLongLong();
        const auto start = std::chrono::steady_clock::now();
        // Writes one frame, paced or at once; false on a write error.
        const auto writeFrame = [&](const QByteArray &frame) {
            // Paced writing sends one byte per call; otherwise the whole frame goes in a single
            // write.
            const qsizetype chunk = paced ? 1 : frame.size();
            const auto frameStart = std::chrono::steady_clock::now();
            for (qsizetype offset = 0; offset < frame.size(); offset += chunk) {
                if (paced) {
                    // Deadlines are measured from the frame's start, not the previous byte, so
                    // oversleeping does not build up. Byte 5 at 9600 baud is due about 5.2 ms
                    // after the frame begins.
                    std::this_thread::sleep_until(frameStart + character * offset);
                }
                // Waits up to 1000 ms for the write; only a negative result is treated as an
                // error.
                if (sp_blocking_write(handle.port(), frame.constData() + offset, size_t(chunk), 1000) < 0) {
                    err << "tarvola-scale-sim: erreur d'écriture: " << serial::lastErrorText() << '\n';
                    return false;
                }
            }
            return true;
        };
        if (request) {
            // An indicator that answers only when asked: each request read
            // gets one frame, as the indicator shows the weight at that moment.
            QByteArray received;
            char buffer[64];
            for (qint64 answered = 0; frames == 0 || answered < frames;) {
                // Measured before the read, so every answer given in this pass reports the weight
                // at the same moment.
                const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                if (seconds > 0 && elapsed >= seconds) {
                    break;
                }
                // Waits at most 50 ms, so the --duration limit is still checked on an idle line.
                const int count = sp_blocking_read(handle.port(), buffer, sizeof buffer, 50);
                if (count < 0) {
                    err << "tarvola-scale-sim: erreur de lecture: " << serial::lastErrorText() << '\n';
                    return 1;
                }
                received.append(buffer, count);
                // Requests can arrive split across reads, so bytes build up in received until a
                // whole request is found. Several requests in one read each get their own frame.
                qsizetype at = received.indexOf(*request);
                while (at >= 0 && (frames == 0 || answered < frames)) {
                    // Drops the request along with any bytes before it, so the next search starts
                    // after it.
                    received.remove(0, at + request->size());
                    const auto [value, steady] = scalesim::weightAt(profile, elapsed);
                    if (!writeFrame(scalesim::formatFrame(frameFormat, value, steady, parser.value(unit), frameEnd))) {
                        return 1;
                    }
                    ++answered;
                    at = received.indexOf(*request);
                }
                // Keeps the buffer bounded when no request is found. The last 16 bytes are kept so
                // that a request of up to 16 bytes, whose start came at the end, can still
                // complete.
                if (received.size() > 1024) {
                    received = received.right(16);
                }
            }
            // Waits for queued output to leave before the port is closed on return.
            sp_drain(handle.port());
            return 0;
        }
        for (qint64 sent = 0; frames == 0 || sent < frames; ++sent) {
            // Deadlines are absolute from start, so a late frame does not push back the ones after
            // it. At 10 Hz, frame 25 is due at 2.5 s. If writing falls behind, sleep_until returns
            // at once and frames catch up.
            const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(period * sent);
            std::this_thread::sleep_until(due);
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // Checked after waking, so no frame is sent once the duration has passed.
            if (seconds > 0 && elapsed >= seconds) {
                break;
            }
            const auto [value, steady] = scalesim::weightAt(profile, elapsed);
            // Thanks to the short-circuit, no number is drawn when the rate is 0. A rate of 0.1
            // makes about one frame in ten wrong.
            const bool wrongChecksum = wrongChecksumRate > 0 && draw(random) < wrongChecksumRate;
            if (!writeFrame(
                    scalesim::formatFrame(frameFormat, value, steady, parser.value(unit), frameEnd, wrongChecksum))) {
                return 1;
            }
        }
        sp_drain(handle.port());
    } catch (const serial::SerialError &error) {
        err << "tarvola-scale-sim: " << error.text() << '\n';
        return 1;
    }
    return 0;
}

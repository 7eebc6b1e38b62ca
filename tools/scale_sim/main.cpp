// tarvola-scale-sim: writes scale indicator frames to a serial port.
#include "core/platform/serial/serial_line.h"
#include "scale_frames.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <chrono>
#include <cstdio>
#include <thread>

using namespace tarvola;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvola-scale-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Simulates a scale indicator: writes weight frames to a serial port (libserialport).\n"
                       "Example, null-modem cable from /dev/ttyUSB1 to the station's scale port:\n"
                       "  tarvola-scale-sim --port /dev/ttyUSB1 --weight 1520 --truck --rate 10\n"
                       "Formats:\n"
                       "  st-gs  ST,GS,+0012.50kg  (US instead of ST while unsteady)\n"
                       "  st-nt  ST,NT,-0001.20kg\n"
                       "  plain    12.345 kg\n"
                       "Each frame ends with CR LF unless --terminator says otherwise.\n"
                       "With --baud, bytes are written one by one at the pace of that line (a 9600-baud\n"
                       "line carries a byte every 1.04 ms), as a real indicator sends them; without it,\n"
                       "or with --burst, each frame is written at once."));
    parser.addHelpOption();
    const QCommandLineOption port({QStringLiteral("p"), QStringLiteral("port")},
                                  QStringLiteral("Serial port to write to (required)."), QStringLiteral("name"));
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
                                    QStringLiteral("Frame format: st-gs, st-nt or plain."), QStringLiteral("format"),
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
    parser.addOptions({port, baud, burst, terminator, dataBits, parity, stopBits, format, weight, unit, unstable, truck,
                       settle, rate, duration, count});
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
    if (!(hz > 0 && hz <= 10000)) {
        err << "tarvola-scale-sim: --rate doit être entre 0 et 10000\n";
        return 2;
    }
    scalesim::WeightProfile profile;
    profile.target = parser.value(weight).toDouble();
    profile.truck = parser.isSet(truck);
    profile.settleSeconds = parser.value(settle).toDouble();
    profile.forceUnstable = parser.isSet(unstable);

    try {
        serial::SerialPortHandle handle(parser.value(port));
        if (!handle.open(SP_MODE_WRITE)) {
            err << "tarvola-scale-sim: Impossible d'ouvrir le port: " << serial::lastErrorText() << '\n';
            return 1;
        }
        const serial::LineSettings line{parser.value(baud).toInt(), parser.value(dataBits).toInt(),
                                        parser.value(stopBits).toInt(), parser.value(parity)};
        handle.configure(line);
        // Paced: each byte leaves at its own time, so a reader sees a frame in
        // pieces as it would on a real line (a pty carries bytes instantly).
        const bool paced = parser.isSet(baud) && !parser.isSet(burst);
        const auto character =
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(
                scalesim::characterSeconds(line.baudRate, line.dataBits, line.parity, line.stopBits)));
        const auto period = std::chrono::duration<double>(1.0 / hz);
        const double seconds = parser.value(duration).toDouble();
        const qint64 frames = parser.value(count).toLongLong();
        const auto start = std::chrono::steady_clock::now();
        for (qint64 sent = 0; frames == 0 || sent < frames; ++sent) {
            const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(period * sent);
            std::this_thread::sleep_until(due);
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (seconds > 0 && elapsed >= seconds) {
                break;
            }
            const auto [value, steady] = scalesim::weightAt(profile, elapsed);
            const QByteArray frame = scalesim::formatFrame(frameFormat, value, steady, parser.value(unit), frameEnd);
            const qsizetype chunk = paced ? 1 : frame.size();
            const auto frameStart = std::chrono::steady_clock::now();
            for (qsizetype offset = 0; offset < frame.size(); offset += chunk) {
                if (paced) {
                    std::this_thread::sleep_until(frameStart + character * offset);
                }
                if (sp_blocking_write(handle.port(), frame.constData() + offset, size_t(chunk), 1000) < 0) {
                    err << "tarvola-scale-sim: erreur d'écriture: " << serial::lastErrorText() << '\n';
                    return 1;
                }
            }
        }
        sp_drain(handle.port());
    } catch (const serial::SerialError &error) {
        err << "tarvola-scale-sim: " << error.text() << '\n';
        return 1;
    }
    return 0;
}

#include "scale_frames.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tarvola::scalesim {

bool parseFormat(const QString &text, FrameFormat *format)
{
    if (text == QLatin1String("st-gs")) {
        *format = FrameFormat::StatusGross;
    } else if (text == QLatin1String("st-nt")) {
        *format = FrameFormat::StatusNet;
    } else if (text == QLatin1String("plain")) {
        *format = FrameFormat::Plain;
    } else {
        return false;
    }
    return true;
}

bool parseTerminator(const QString &text, QByteArray *terminator)
{
    if (text == QLatin1String("crlf")) {
        *terminator = "\r\n";
    } else if (text == QLatin1String("cr")) {
        *terminator = "\r";
    } else if (text == QLatin1String("lf")) {
        *terminator = "\n";
    } else if (text == QLatin1String("none")) {
        *terminator = QByteArray();
    } else {
        return false;
    }
    return true;
}

QByteArray formatFrame(FrameFormat format, double weight, bool stable, const QString &unit,
                       const QByteArray &terminator)
{
    switch (format) {
    case FrameFormat::StatusGross:
    case FrameFormat::StatusNet: {
        const QByteArray status = stable ? "ST" : "US";
        const QByteArray kind = format == FrameFormat::StatusGross ? "GS" : "NT";
        return status + ',' + kind + ',' + QString::asprintf("%+08.2f", weight).toLatin1() + unit.toLatin1() +
               terminator;
    }
    case FrameFormat::Plain:
        return QString::asprintf("  %.3f ", weight).toLatin1() + unit.toLatin1() + terminator;
    }
    return {};
}

double characterSeconds(int baud, int dataBits, const QString &parity, int stopBits)
{
    const int parityBits = parity.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0 ? 0 : 1;
    return double(1 + dataBits + parityBits + stopBits) / double(std::max(1, baud));
}

std::pair<double, bool> weightAt(const WeightProfile &profile, double seconds)
{
    if (!profile.truck) {
        return {profile.target, !profile.forceUnstable};
    }
    // A first-order rise with a damped sway on top, like a loaded truck
    // rolling onto the platform and coming to rest.
    const double settle = std::max(0.5, profile.settleSeconds);
    const double rise = 1.0 - std::exp(-seconds / (settle / 5.0));
    const double sway =
        0.03 * profile.target * std::exp(-seconds / (settle / 3.0)) * std::sin(2.0 * std::numbers::pi * 1.3 * seconds);
    double weight = profile.target * rise + sway;
    const bool steady = seconds >= settle;
    if (steady) {
        weight = profile.target;
    }
    return {std::round(weight * 100.0) / 100.0, steady && !profile.forceUnstable};
}

} // namespace tarvola::scalesim

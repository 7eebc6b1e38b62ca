#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tarvola {

// The one record of the scale's serial-port settings: the input port and its
// line settings, the acquisition switch, and what is done with the live
// reading besides the screens (client display or repeater output port).
// Parity texts are "none", "even" or "odd", in lower case.
// The parities a station chooses from, as stored and as the screens name
// them ("none" is "Aucune").
const QList<std::pair<QString, QString>> &parityChoices();
// The name of a stored parity, read case-insensitively; an unknown text is
// shown as stored.
QString parityLabel(const QString &parity);

struct SerialPortSettingsEntity {
    std::optional<qint64> id;
    QString portName;
    int baudRate = 9600;
    int dataBits = 8;
    QString parity = QStringLiteral("none");
    int stopBits = 1;
    bool isActive = false;
    QString outputType = QStringLiteral("screen");
    QString outputPortName;
    int outputBaudRate = 9600;
    int outputDataBits = 8;
    QString outputParity = QStringLiteral("none");
    int outputStopBits = 1;
    // The scale's frame format: "auto" recognises every frame; any other
    // key forces one family (see FrameFamily in the weight feature).
    QString frameFormat = QStringLiteral("auto");
    std::optional<QDateTime> updatedAt;

    // Exact, case-sensitive comparisons: any other output type gives neither.
    bool isScreenMode() const { return outputType == QLatin1String("screen"); }
    bool isRepeaterMode() const { return outputType == QLatin1String("repeater"); }

    bool operator==(const SerialPortSettingsEntity &) const = default;
};

} // namespace tarvola

#pragma once

#include "features/weight/domain/recognition/frame_family.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace tarvola {

// What the weight on the indicator's display is.
enum class WeighingMode { Unknown, Gross, Net, Tare };

// What one frame says, as a person reading the indicator would see it.
struct FrameReading {
    std::optional<double> weight; // absent: the frame shows no weight (over range, error, bad checksum)
    QString unit = QStringLiteral("kg");
    std::optional<bool> stable; // absent when the format does not say
    bool overload = false;
    bool underRange = false;
    WeighingMode mode = WeighingMode::Unknown;
    QString problem; // why a frame of this family carries no weight, in French
};

// Decodes `frame` (as the assembler gave it: no line end, STX and ETX kept)
// as a frame of `family`. Absent when the frame is not of that family; a
// frame that is of the family but shows no weight gives a reading without
// weight and a `problem`. Never throws; pure.
std::optional<FrameReading> decodeFrame(FrameFamily family, QByteArrayView frame);

struct Recognition {
    FrameFamily family;
    FrameReading reading;
};

// The first family of recognisableFamilies() that takes the frame.
std::optional<Recognition> recogniseFrame(QByteArrayView frame);

// Why a frame that no family takes is no reading, in French, for the
// diagnostic output (a NUL or 8-bit byte, a frame read with the wrong data
// bits, or a format not recognised).
QString unrecognisedReason(QByteArrayView frame);

} // namespace tarvola

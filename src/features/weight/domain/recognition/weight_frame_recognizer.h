#pragma once

#include "features/weight/domain/entities/weight_data.h"
#include "features/weight/domain/recognition/frame_family.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tarvola {

// Reads the frames of one line, one after the other, with what the earlier
// frames of the line tell:
//  - with the setting Automatic every frame is recognised anew, so a line
//    whose indicator was swapped is read right within a few frames; once a
//    family has been read, a frame of another family counts only after
//    kFramesToSwitch of them in a row (the tail of a frame cut short must not
//    pass for a frame of a simpler format). Until then it is not published;
//  - with a family forced, only that family is read; any other frame is no
//    reading;
//  - a format that does not say whether the weight is stable (a number
//    alone, the XOR frames) is stable once kFramesToSettle frames in a row
//    showed the same weight, as an indicator's own motion detection does;
//  - a tare line (the tare printed beside the load) is not a reading of the
//    load: it is not published;
//  - each time the reason why frames give no weight changes, one diagnostic
//    line says it (not one line per frame).
class WeightFrameRecognizer {
public:
    static constexpr int kFramesToSwitch = 2;
    static constexpr int kFramesToSettle = 5;

    explicit WeightFrameRecognizer(FrameFamily setting = FrameFamily::Automatic);

    // The reading of `frame` (one character per byte, as the assembler cut
    // it), or nothing to publish.
    std::optional<WeightData> recognise(const QString &frame, const QDateTime &receivedAt);

    FrameFamily setting() const { return m_setting; }
    // The family the last published frames were read as; absent before any,
    // or while they were read as none.
    std::optional<FrameFamily> recognisedFamily() const { return m_family; }

private:
    void _diagnose(const WeightData &reading);

    FrameFamily m_setting;
    std::optional<FrameFamily> m_family;
    std::optional<FrameFamily> m_candidate;
    int m_candidateFrames = 0;
    std::optional<double> m_lastWeight;
    QString m_lastUnit;
    int m_sameWeightFrames = 0;
    QString m_lastProblem;
};

} // namespace tarvola

/*
 * Turns each assembled frame of one line into a WeightData to publish, or into nothing, and keeps
 * what earlier frames told across calls. That memory is the family last read, a candidate family
 * with its run of frames, the last weight and unit for inferred stability, and the last diagnostic
 * reason. Frames must be passed in the order they arrived, since every counter counts consecutive
 * frames.
 */
#include "features/weight/domain/recognition/weight_frame_recognizer.h"

#include <QDebug>

namespace tarvola {

WeightFrameRecognizer::WeightFrameRecognizer(FrameFamily setting) : m_setting(setting)
{
}

std::optional<WeightData> WeightFrameRecognizer::recognise(const QString &frame, const QDateTime &receivedAt)
{
    const QByteArray bytes = frame.toLatin1();
    std::optional<FrameFamily> family;
    FrameReading reading;
    if (m_setting == FrameFamily::Automatic) {
        if (auto recognised = recogniseFrame(bytes)) {
            family = recognised->family;
            reading = std::move(recognised->reading);
        }
    } else if (auto decoded = decodeFrame(m_setting, bytes)) {
        family = m_setting;
        reading = std::move(*decoded);
    }
    if (!family) {
        reading.problem = unrecognisedReason(bytes);
        // Under a forced family, only the generic "not recognised" reason is replaced by one that
        // names the chosen format; specific reasons such as a NUL or 8-bit byte are kept.
        if (m_setting != FrameFamily::Automatic && reading.problem == QLatin1String("format de trame non reconnu")) {
            reading.problem = QStringLiteral("la trame n'est pas au format choisi (") + familyLabel(m_setting) + u')';
        }
    }

    // Example with kFramesToSwitch 2: Sma is established and a PlainNumber frame arrives, so the
    // candidate is set, the count becomes 1 and nothing is returned; a second PlainNumber frame
    // reaches 2, is published and switches m_family. An unrecognised frame clears m_family, so the
    // next recognised frame of any family is taken at once.
    if (m_setting == FrameFamily::Automatic && family && m_family && *family != *m_family) {
        if (m_candidate != family) {
            m_candidate = family;
            m_candidateFrames = 0;
        }
        if (++m_candidateFrames < kFramesToSwitch) {
            return std::nullopt;
        }
    }
    m_candidate.reset();
    m_candidateFrames = 0;
    if (family) {
        m_family = family;
    } else {
        m_family.reset();
    }

    // Dropped after the family bookkeeping, so a tare line keeps the family but leaves the
    // stability count untouched.
    if (reading.mode == WeighingMode::Tare && reading.weight) {
        return std::nullopt;
    }

    // Stability of the formats that do not state it.
    if (reading.weight && m_lastWeight && *reading.weight == *m_lastWeight && reading.unit == m_lastUnit) {
        ++m_sameWeightFrames;
    } else {
        m_sameWeightFrames = reading.weight ? 1 : 0;
    }
    m_lastWeight = reading.weight;
    m_lastUnit = reading.unit;
    if (reading.weight && !reading.stable) {
        reading.stable = m_sameWeightFrames >= kFramesToSettle;
    }

    WeightData data = WeightData::fromReading(frame, receivedAt, family, reading);
    _diagnose(data);
    return data;
}

void WeightFrameRecognizer::_diagnose(const WeightData &reading)
{
    // A reading with a weight counts as no problem, so readable frames reset m_lastProblem and the
    // next failure is logged again.
    const QString problem = reading.weight ? QString() : reading.problem;
    if (problem == m_lastProblem) {
        return;
    }
    m_lastProblem = problem;
    if (!problem.isEmpty()) {
        qWarning().noquote() << QStringLiteral("Trame de la balance sans poids lisible : ") + problem +
                                    QStringLiteral(" (trame : ") +
                                    QString::fromLatin1(reading.raw.toLatin1().toHex(' ')) + u')';
    }
}

} // namespace tarvola

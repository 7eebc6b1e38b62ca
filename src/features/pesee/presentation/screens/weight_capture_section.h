#pragma once

#include "features/weight/presentation/state/weight_cubit.h"

#include <QWidget>

#include <optional>

class QPushButton;
class QVBoxLayout;

namespace tarvola {

class LiveWeightDisplay;

// The weight section of both weighing forms: the title "Capture du poids",
// the live weight panel with its capture button while nothing is captured,
// and, once a weight is captured, the reset action beside the refresh icon
// that drops it and resumes the live reading. Only a reading that the scale
// sent while connected, less than kReadingFreshness ago, stable and carrying
// a weight is captured, converted to kilograms; the capture waits a few
// seconds for one, then says in a notice why none was taken.
class WeightCaptureSection : public QWidget {
    Q_OBJECT
public:
    WeightCaptureSection(std::shared_ptr<WeightCubit> weightCubit, const QString &panelTitle,
                         QWidget *parent = nullptr);

    std::optional<double> capturedWeight() const { return m_captured; }
    // Where a form puts its own actions, under the panel.
    QVBoxLayout *actionsLayout() const { return m_actions; }

    static QString resetCaption() { return QStringLiteral("Reprendre la lecture"); }

signals:
    void capturedWeightChanged();
    // A capture found no reading to take; `reason` is the notice shown.

private:
    void _capture();
    void _reset();
    void _rebuildPanel();

    std::shared_ptr<WeightCubit> m_weightCubit;
    QString m_panelTitle;
    std::optional<double> m_captured;
    bool m_waiting = false;
    QVBoxLayout *m_panelSlot;
    LiveWeightDisplay *m_panel = nullptr;
    QPushButton *m_reset;
    QVBoxLayout *m_actions;
};

} // namespace tarvola

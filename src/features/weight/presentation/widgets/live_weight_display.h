#pragma once

#include "features/weight/presentation/state/weight_cubit.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace tarvola {

// The weighing forms' weight panel: the live reading of WeightCubit, or the
// weight the form already captured, with the capture button. Redraws on each
// state of the cubit; stops listening when destroyed. Top to bottom: the
// title, the figure, its unit, the reading's condition ("Stable",
// "Instable", "Pas de lecture récente"), "Balance non connectée" when no
// reading is current, the acquisition's error text, and the capture button.
// The figure's accessible name carries the title, the figure and its unit;
// its description the condition.
class LiveWeightDisplay : public QWidget {
    Q_OBJECT
public:
    LiveWeightDisplay(std::shared_ptr<WeightCubit> weightCubit, const QString &title,
                      std::optional<double> capturedWeight = std::nullopt, bool showCaptureButton = true,
                      std::function<void()> onCapture = {}, QWidget *parent = nullptr);

    // The form captured (or discarded, with nullopt) a weight, in kilograms.
    void setCapturedWeight(std::optional<double> capturedWeight);
    // A capture is waiting for a stable reading: the button is disabled and
    // the panel says so.
    void setCaptureWaiting(bool waiting);

    QString weightText() const;
    QString unitText() const;
    // "Stable", "Instable", "Pas de lecture récente", or empty.
    QString conditionText() const;
    // The acquisition's error shown under the weight, or empty.
    QString errorText() const;
    bool showsNotConnected() const;

private:
    void _render();

    std::shared_ptr<WeightCubit> m_cubit;
    QString m_title;
    QString m_lastError; // why the line was lost, shown while it reconnects
    std::optional<double> m_capturedWeight;
    bool m_showCaptureButton;
    std::function<void()> m_onCapture;
    bool m_waiting = false;

    QLabel *m_titleLabel = nullptr;
    QLabel *m_weightLabel = nullptr;
    QLabel *m_unitLabel = nullptr;
    QLabel *m_conditionLabel = nullptr;
    QWidget *m_notConnectedRow = nullptr;
    QLabel *m_errorLabel = nullptr;
    QLabel *m_waitingLabel = nullptr;
    QPushButton *m_captureButton = nullptr;
};

} // namespace tarvola

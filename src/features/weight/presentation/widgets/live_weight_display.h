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
// state of the cubit; stops listening when destroyed.
class LiveWeightDisplay : public QWidget {
    Q_OBJECT
public:
    LiveWeightDisplay(std::shared_ptr<WeightCubit> weightCubit, const QString &title,
                      std::optional<double> capturedWeight = std::nullopt, bool showCaptureButton = true,
                      std::function<void()> onCapture = {}, QWidget *parent = nullptr);

    // The form captured (or discarded, with nullopt) a weight.
    void setCapturedWeight(std::optional<double> capturedWeight);

    QString weightText() const;

private:
    void _render();

    std::shared_ptr<WeightCubit> m_cubit;
    std::optional<double> m_capturedWeight;
    bool m_showCaptureButton;
    std::function<void()> m_onCapture;

    QLabel *m_titleLabel = nullptr;
    QLabel *m_weightLabel = nullptr;
    QLabel *m_unitLabel = nullptr;
    QWidget *m_notConnectedRow = nullptr;
    QPushButton *m_captureButton = nullptr;
};

} // namespace tarvola

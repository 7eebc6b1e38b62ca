#pragma once

#include "features/pesee/presentation/screens/pesee_dependencies.h"
#include "features/pesee/presentation/screens/weighing_field_inputs.h"

#include <QWidget>

class QFormLayout;
class QLabel;
class QScrollArea;
class QStackedLayout;

namespace tarvola {

class AppValidationButton;
class LoadingWidget;
class WeightCaptureSection;

// Completes a pending weighing: shows the first weighing, lets the operator
// complete the custom values, captures the second weight and shows the net
// and refracted weights as they will be stored. `onCompleted` after a
// successful completion, `onBack` for "Retour à la liste" (nothing stored).
class SecondWeighingForm : public QWidget {
    Q_OBJECT
public:
    SecondWeighingForm(const PeseeDependencies &dependencies, WeighingEntity weighing,
                       std::function<void()> onCompleted, std::function<void()> onBack, QWidget *parent = nullptr);
    ~SecondWeighingForm() override;

    // Net weight shown for a captured weight (0 while none is captured or
    // the weighing has no first weight).
    double displayedNetWeight() const;

    // True once the operator typed a value or captured the second weight.
    bool hasUnsavedInput() const;

private:
    QScrollArea *_makeDetails(QWidget *parent);
    QWidget *_makeBanner(QWidget *parent);
    QWidget *_makeFirstWeighingBox(QWidget *parent);
    QWidget *_makeResultBand();
    void _addActions();
    void _onFields(const WeighingFormFieldsState &state);
    void _layOutDetails();
    void _updateResult();
    void _submit();
    void _onCompleteState(const CompleteWeighingState &state);

    PeseeDependencies m_dependencies;
    WeighingEntity m_weighing;
    std::function<void()> m_onCompleted;
    std::function<void()> m_onBack;
    std::shared_ptr<CompleteWeighingCubit> m_complete;
    std::shared_ptr<WeighingFormFieldsCubit> m_fieldsCubit;

    QList<WeighingFormFieldEntity> m_fields;
    WeighingFieldInputs m_inputs{this};

    QStackedLayout *m_root;
    QFormLayout *m_fieldRows;
    WeightCaptureSection *m_weight;
    QLabel *m_netWeight;
    QLabel *m_refractedWeight;
    QLabel *m_amount;
    AppValidationButton *m_finish;
    LoadingWidget *m_saving;
};

} // namespace tarvola

#pragma once

#include "features/farmers/domain/entities/farmer_entity.h"
#include "features/pesee/presentation/screens/pesee_dependencies.h"
#include "features/pesee/presentation/screens/weighing_field_inputs.h"

#include <QWidget>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace tarvola {

class AppValidationButton;
class LoadingWidget;
class WeightCaptureSection;

// The first weighing of a delivery: farmer, product, container, configured
// fields, refraction and the first weight captured from the scale. Saving
// stores an in-progress weighing with a new daily code, then calls
// `onSaved`; "Annuler la pesée" calls `onAbandon` without storing anything.
class NewWeighingForm : public QWidget {
    Q_OBJECT
public:
    NewWeighingForm(const PeseeDependencies &dependencies, std::function<void()> onSaved,
                    std::function<void()> onAbandon, QWidget *parent = nullptr);
    ~NewWeighingForm() override;

    static const QList<double> &refractionChoices();
    // The farmer search shows at most this many matches (the first ones).
    static constexpr int kShownFarmerMatches = 50;

    // True once the operator chose or typed anything, or captured a weight.
    bool hasUnsavedInput() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *_makeFormColumn(QWidget *parent);
    void _addFarmerSection(QVBoxLayout *form);
    void _addProductSection(QVBoxLayout *form);
    void _addFieldSections(QVBoxLayout *form);
    void _addRefractionSection(QVBoxLayout *form);
    WeightCaptureSection *_makeWeightColumn(QWidget *parent);
    void _followHolders();
    void _onFields(const WeighingFormFieldsState &state);
    void _layOutFields();
    void _search(const QString &text);
    void _showFarmerResults(const QList<FarmerEntity> &found);
    void _replayPendingKeys();
    void _selectFarmer(const FarmerEntity &farmer);
    void _clearFarmer();
    void _submit();
    void _onCreateState(const CreateWeighingState &state);
    void _updateTabOrder();

    PeseeDependencies m_dependencies;
    std::function<void()> m_onSaved;
    std::function<void()> m_onAbandon;

    std::shared_ptr<GetProductsCubit> m_products;
    std::shared_ptr<GetWeighingContainersCubit> m_containers;
    std::shared_ptr<CreateWeighingCubit> m_create;
    std::shared_ptr<WeighingFormFieldsCubit> m_fieldsCubit;

    QList<WeighingFormFieldEntity> m_fields;
    WeighingFieldInputs m_inputs{this};
    QList<ProductEntity> m_productList;
    QList<WeighingContainerEntity> m_containerList;
    std::optional<FarmerEntity> m_farmer;
    QList<FarmerEntity> m_farmerResults;
    // The newest search, and the one whose answer the list shows: Down and
    // Enter typed in between wait in m_pendingKeys.
    quint64 m_searchGeneration = 0;
    quint64 m_answeredGeneration = 0;
    QList<int> m_pendingKeys;

    QStackedLayout *m_root;
    QStackedLayout *m_leftStack;
    QWidget *m_form;
    QLineEdit *m_search;
    LoadingWidget *m_searching;
    QListWidget *m_results;
    QLabel *m_moreResults;
    QWidget *m_selectedFarmerRow;
    QLabel *m_selectedFarmerName;
    QComboBox *m_productChoice;
    QComboBox *m_containerChoice;
    QComboBox *m_refractionChoice;
    QWidget *m_specificSection;
    QGridLayout *m_specificGrid;
    QWidget *m_additionalSection;
    QGridLayout *m_additionalGrid;
    WeightCaptureSection *m_weight;
    AppValidationButton *m_validate;
    QPushButton *m_abandon;
    LoadingWidget *m_saving;
};

} // namespace tarvola

#pragma once

#include "features/pesee/presentation/screens/pesee_dependencies.h"

#include <QWidget>

class QLabel;
class QStackedLayout;
class QTableWidget;

namespace tarvola {

// The pending weighings of the signed-in user (an operator sees only their
// own), in the order they were stored, each with a "2ème pesée" action and,
// for those the user may void, "Annuler la pesée" (reason, confirmation,
// then the list loads again). Loads at once with its own holders.
class PendingWeighingsList : public QWidget {
    Q_OBJECT
public:
    PendingWeighingsList(const PeseeDependencies &dependencies,
                         std::function<void(const WeighingEntity &)> onSecondWeighing, QWidget *parent = nullptr);
    ~PendingWeighingsList() override;

    void reload();
    // The keyboard focus to the list: its table when rows are shown, else
    // its first control (or the list itself while it loads).
    void takeFocus();
    // Asks the reason and the confirmation, then voids `weighing`.
    void cancelWeighing(const WeighingEntity &weighing);

private:
    void _render(const GetPendingWeighingsCubit::State &state);
    void _onCancelState(const CancelWeighingCubit::State &state);

    std::shared_ptr<GetPendingWeighingsCubit> m_cubit;
    std::shared_ptr<CancelWeighingCubit> m_cancelCubit;
    std::shared_ptr<AuthCubit> m_authCubit;
    QString m_cancelling; // code of the weighing being voided
    std::optional<qint64> m_userFilter;
    std::function<void(const WeighingEntity &)> m_onSecondWeighing;
    QList<WeighingEntity> m_weighings; // the rows on view, in order
    QStackedLayout *m_stack;
    QWidget *m_loading;
    QWidget *m_failure;
    QLabel *m_failureText;
    QWidget *m_empty;
    QWidget *m_list;
    QLabel *m_header;
    QTableWidget *m_table;
    // The selected row's actions as real buttons under the table: a screen
    // reader does not see the buttons drawn in the table's cells.
    QLabel *m_selectedLabel;
    QPushButton *m_selectedSecond;
    QPushButton *m_selectedCancel;
    void _showSelectedActions();
};

} // namespace tarvola

#pragma once

#include "core/common/widgets/working_area.h"
#include "features/authentication/presentation/state/auth_cubit.h"
#include "features/farmers/presentation/state/farmer_cubits.h"
#include "features/home/presentation/state/home_cubit.h"
#include "features/statistics/presentation/widgets/statistics_widgets.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QPushButton;

namespace tarvola {

// The "Accueil" screen: greeting, company, date and time; today's summary;
// quick actions; the weighings waiting for their second weighing; the last
// completed weighings. It loads at once for the signed-in user's scope (an
// operator's own weighings, everybody's for the other roles), unless the
// holder still has them (see HomeCubit::openHomeData); "Actualiser" (its
// button, F5, or "Accueil" chosen again) and "Réessayer" read again. The
// home state holder outlives the screen (it is kept for the session) and is
// not closed with it.
//
// currentView() is "homeLoading", "homeFailure", "homeScroll" or
// "homeEmpty" (by objectName).
class HomeScreen : public LoadOutcomeView, public RefreshableContent {
    Q_OBJECT
public:
    // What the quick actions do. An empty action hides its button.
    struct QuickActions {
        // "Nouvelle pesée": the weighing screen's new-weighing form.
        std::function<void()> newWeighing;
        // "Voir les statistiques".
        std::function<void()> showStatistics;
        // "Ajouter un client": the farmer form, saved through a state holder
        // made here. Shown only to the roles that reach the farmers
        // catalogue.
        std::function<std::shared_ptr<CreateFarmerCubit>()> makeCreateFarmerCubit;
        // "Imprimer le bon" of the completed weighing chosen in the last
        // completed table (its button, Enter or a double click on the row).
        std::function<void(const WeighingEntity &)> openTicket;
    };

    HomeScreen(std::shared_ptr<HomeCubit> homeCubit, std::shared_ptr<AuthCubit> authCubit, QuickActions actions,
               QWidget *parent = nullptr);
    ~HomeScreen() override;

    void refreshContent() override { _load(); }

private:
    void _load();
    std::optional<qint64> _viewerId() const;
    void _follow(const HomeState &state);
    QWidget *_dashboard(const HomeSuccess &data);
    QWidget *_header(const HomeSuccess &data, QWidget *parent);
    QWidget *_quickActions(QWidget *parent);
    QWidget *_pendingBox(const QList<WeighingEntity> &pending, int pendingCount, QWidget *parent);
    QWidget *_recentBox(const QList<WeighingEntity> &recent, QWidget *parent);
    bool _mayAddFarmers() const;
    void _addFarmer();

    std::shared_ptr<HomeCubit> m_home;
    std::shared_ptr<AuthCubit> m_auth;
    QuickActions m_actions;
    std::shared_ptr<CreateFarmerCubit> m_createFarmer;
    QPointer<QPushButton> m_addFarmerButton;
};

} // namespace tarvola

/*
 * Builds the head office's main window on the station's own screens and state holders.
 * initHeadOfficeDependencies must run before createHeadOfficeApp, because every screen the content
 * factory builds takes its repositories from the service locator. One shared StationChoice is set
 * through the station pickers and read by the home and statistics repositories. When the station
 * changes, each screen's callback refreshes its own content. Menu navigation is queued through the
 * menu state like the station's, but holds no follow-up step for new content.
 */
#include "app/app_windows.h"
#include "app/init_dependencies.h"
#include "app/screen_factories.h"

#include "core/common/app_menu_state/app_menu_cubit.h"
#include "core/common/app_menu_state/app_menu_item.h"
#include "core/common/screens/main_screen.h"
#include "core/dependencies/service_locator.h"
#include "features/authentication/presentation/screens/login_screen.h"
#include "features/authentication/presentation/state/auth_cubit.h"
#include "features/head_office/data/central_repositories.h"
#include "features/head_office/data/head_office_auth_repository.h"
#include "features/head_office/presentation/widgets/station_scoped_screen.h"
#include "features/home/presentation/screens/home_screen.h"
#include "features/home/presentation/state/home_cubit.h"
#include "features/statistics/presentation/screens/statistics_screen.h"
#include "features/statistics/presentation/state/weighings_list_cubit.h"

#include <QVBoxLayout>

namespace tarvola {

using head_office::CentralSession;
using head_office::CentralStationsRepository;
using head_office::StationChoice;

void initHeadOfficeDependencies(const head_office::HeadOfficeSettings &settings)
{
    // Copied by value so the lazy factory keeps the DSN after `settings` has gone.
    const QString dsn = settings.dsn;
    // Each lazy singleton is built on its first get; this one session then serves every central
    // repository below.
    sl.registerLazySingleton<CentralSession>([dsn] { return std::make_shared<CentralSession>(dsn); });
    sl.registerLazySingleton<StationChoice>([] { return std::make_shared<StationChoice>(); });
    sl.registerLazySingleton<CentralStationsRepository>(
        [] { return std::make_shared<CentralStationsRepository>(sl.get<CentralSession>()); });
    // The same interfaces as the station's, read from the central database:
    // every state holder, use case and screen built on them is the station's.
    sl.registerLazySingleton<IAuthRepo>(
        [] { return std::make_shared<head_office::HeadOfficeAuthRepo>(sl.get<CentralSession>()); });
    sl.registerLazySingleton<IStatisticsRepository>([] {
        return std::make_shared<head_office::CentralStatisticsRepository>(sl.get<CentralSession>(),
                                                                          sl.get<StationChoice>());
    });
    sl.registerLazySingleton<IHomeRepository>([] {
        return std::make_shared<head_office::CentralHomeRepository>(sl.get<CentralSession>(), sl.get<StationChoice>());
    });
    sl.registerLazySingleton<IWeighingsListRepository>(
        [] { return std::make_shared<head_office::CentralWeighingsListRepository>(sl.get<CentralSession>()); });
    // No data written here: the home screen reads again at every visit.
    sl.registerFactory<HomeCubit>([] {
        return std::make_shared<HomeCubit>(sl.get<IHomeRepository>(), sl.get<GetCompanySettingsUseCase>(),
                                           sl.get<Clock>());
    });
}

namespace {

// Each screen gets its own picker over the shared StationChoice; the codes it offers come from the
// central repository through the callback.
head_office::StationPicker *stationPicker()
{
    auto stations = sl.get<CentralStationsRepository>();
    return new head_office::StationPicker(sl.get<StationChoice>(), [stations] { return stations->stationCodes(); });
}

} // namespace

QWidget *createHeadOfficeMenuContent(int menuIndex, QWidget *parent, const MenuNavigation &navigate)
{
    switch (menuIndex) {
    case AppMenuIndex::Home: {
        // Only the way to the statistics: the head office weighs nothing and
        // prints no station's tickets.
        HomeScreen::QuickActions actions;
        // Without `navigate` the home screen offers no quick action at all.
        if (navigate) {
            actions.showStatistics = [navigate] { navigate(AppMenuIndex::Statistics, {}); };
        }
        auto *home = new HomeScreen(sl.get<HomeCubit>(), sl.get<AuthCubit>(), std::move(actions));
        // The callback ignores the station passed in: the home repository reads the shared
        // StationChoice itself, so a refresh is enough.
        return new head_office::StationScopedScreen(
            stationPicker(), home, [home](const std::optional<QString> &) { home->refreshContent(); }, parent);
    }
    case AppMenuIndex::Statistics: {
        auto list = std::make_shared<WeighingsListCubit>(sl.get<IWeighingsListRepository>());
        // The list holder is not built on StationChoice, so it is seeded with the current choice
        // here and kept in step by the picker's callback below.
        list->setStation(sl.get<StationChoice>()->station());
        auto *screen = new StatisticsScreen(sl.get<StatisticsCubit>(), sl.get<AuthCubit>(),
                                            createWeighingsListTab(list, WeighingsListActions::None));
        return new head_office::StationScopedScreen(
            stationPicker(), screen,
            [screen, list](const std::optional<QString> &station) {
                list->setStation(station);
                // The refresh comes after setStation so the screen reads with the new station.
                screen->refresh();
            },
            parent);
    }
    default:
        return nullptr;
    }
}

std::unique_ptr<QWidget> createHeadOfficeApp()
{
    auto window = std::make_unique<QWidget>();
    window->setObjectName(QStringLiteral("mainApp"));
    window->setWindowTitle(QStringLiteral("Tarvola — Siège"));
    placeMainWindow(*window);
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);

    auto menu = sl.get<AppMenuCubit>();
    auto auth = sl.get<AuthCubit>();
    // With no `nextStep`, menuNavigation never stores a `then`, so any step passed to `navigate`
    // here is dropped.
    const MenuNavigation navigate = menuNavigation(menu, auth, nullptr, window.get());
    // Captures only `navigate`: each selection builds its content anew from the locator.
    auto contentFactory = [navigate](int menuIndex, QWidget *parent) {
        return createHeadOfficeMenuContent(menuIndex, parent, navigate);
    };
    // No scale, customer display, backups or sender at the head office.
    auto *mainScreen = new MainScreen(auth, menu, contentFactory, {}, {}, window.get());
    // Nothing else on the sign-in card tells a station's from the head
    // office's: the line under the title does, and which account it wants.
    mainScreen->setLoginScreenHook(
        [](LoginScreen *login) { login->setSubtitle(QStringLiteral("Siège : toutes les stations")); });
    layout->addWidget(mainScreen);
    return window;
}

} // namespace tarvola

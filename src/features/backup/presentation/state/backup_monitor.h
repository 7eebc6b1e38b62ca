#pragma once

#include "core/utils/cubit.h"
#include "features/authentication/presentation/state/auth_cubit.h"
#include "features/backup/domain/usecases/backup_use_cases.h"

#include <memory>

namespace tarvola {

struct BackupMonitorState {
    bool running = false;
    // The outcome of the last automatic backup, none before the first.
    std::optional<DailyBackupReport> lastReport;
    // A problem of an automatic backup, or a warning that came with it (a
    // clock that looks wrong, a nearly full disk), that no administrator
    // has seen yet; cleared when a later backup succeeds with nothing to
    // tell.
    std::optional<DailyBackupReport> unseenProblem;
    bool operator==(const BackupMonitorState &) const = default;
};

// The automatic backups of the main window, driven by the session:
//  - the daily backup once the first sign-in screen is decided (so it never
//    delays it; not on the setup screen of a station without users) and
//    again at each sign-in (it does nothing once today's copy
//    exists, so a station left running for days still gets one a day);
//  - today's copy refreshed at each sign-out, so the day's weighings are in
//    it at the end of the day.
// All work runs on the worker pool; one at a time, a request made meanwhile
// runs after. A problem is logged by the data layer and kept here until an
// administrator is told (takeProblemToShow), once. UI thread.
class BackupMonitor : public Cubit<BackupMonitorState> {
    Q_OBJECT
public:
    BackupMonitor(std::shared_ptr<RunDailyBackupUseCase> runDaily, std::shared_ptr<RefreshTodayBackupUseCase> refresh,
                  std::shared_ptr<AuthCubit> authCubit, QObject *parent = nullptr);

    void runDailyBackup();
    void refreshTodayBackup();

    // The problem to tell the signed-in administrator about: returned once,
    // then none until a later backup has another problem (the same failure
    // or warning repeated is not told again until a backup succeeds with
    // nothing to tell). None when nobody or a non-administrator is signed
    // in.
    std::optional<DailyBackupReport> takeProblemToShow();

    // What makes two reports tell the same thing (the free space left is
    // not part of it: it changes at every weighing).
    static QString attentionKey(const DailyBackupReport &report);

private:
    enum class Job { None, Daily, Refresh };
    void _start(Job job);
    void _onAuthState(const AuthState &state);

    std::shared_ptr<RunDailyBackupUseCase> m_runDaily;
    std::shared_ptr<RefreshTodayBackupUseCase> m_refresh;
    std::shared_ptr<AuthCubit> m_authCubit;
    Job m_queued = Job::None;
    bool m_sessionDecided = false;
    bool m_signedIn = false;
    QString m_lastToldKey; // until a backup succeeds again with nothing to tell
};

} // namespace tarvola

#include "features/backup/presentation/state/backup_monitor.h"

namespace tarvola {

BackupMonitor::BackupMonitor(std::shared_ptr<RunDailyBackupUseCase> runDaily,
                             std::shared_ptr<RefreshTodayBackupUseCase> refresh, std::shared_ptr<AuthCubit> authCubit,
                             QObject *parent)
    : Cubit(BackupMonitorState{}, StateEquality::ByValue, parent), m_runDaily(std::move(runDaily)),
      m_refresh(std::move(refresh)), m_authCubit(std::move(authCubit))
{
    m_authCubit->listen(this, [this](const AuthState &state) { _onAuthState(state); });
}

QString BackupMonitor::attentionKey(const DailyBackupReport &report)
{
    QString key;
    if (report.isProblem()) {
        key += QString::number(int(report.status)) + report.message;
    }
    if (report.clockDoubt) {
        key += QStringLiteral("|clock ") + report.clockDoubt->newestCopy.toString(Qt::ISODate);
    }
    if (report.lowDiskSpaceBytes) {
        key += QStringLiteral("|disk");
    }
    return key;
}

void BackupMonitor::_onAuthState(const AuthState &state)
{
    // No user yet: an empty station has nothing to save, and its copy would
    // push a real one out of the rotation (a disk replaced, copies waiting
    // in the folder to be restored). The first sign-in runs it.
    if (std::holds_alternative<AuthInitial>(state) || std::holds_alternative<AuthLoading>(state) ||
        std::holds_alternative<AuthNeedsSetup>(state)) {
        return;
    }
    const bool signedIn = std::holds_alternative<AuthAuthenticated>(state);
    if (!m_sessionDecided || signedIn) {
        m_sessionDecided = true;
        runDailyBackup();
    } else if (m_signedIn && std::holds_alternative<AuthUnauthenticated>(state)) {
        refreshTodayBackup();
    }
    m_signedIn = signedIn;
}

void BackupMonitor::runDailyBackup()
{
    _start(Job::Daily);
}

void BackupMonitor::refreshTodayBackup()
{
    _start(Job::Refresh);
}

void BackupMonitor::_start(Job job)
{
    if (state().running) {
        // A refresh asked meanwhile wins over a daily run: it writes the
        // newer data either way.
        if (m_queued != Job::Refresh) {
            m_queued = job;
        }
        return;
    }
    BackupMonitorState next = state();
    next.running = true;
    publish(next);
    auto work = [runDaily = m_runDaily, refresh = m_refresh, job]() {
        return job == Job::Daily ? runDaily->call() : refresh->call();
    };
    runInBackground(std::move(work), [this](const Result<DailyBackupReport> &result) {
        DailyBackupReport report;
        if (result) {
            report = *result;
        } else {
            report.status = DailyBackupStatus::Failed;
            report.message = result.error().message;
        }
        BackupMonitorState next = state();
        next.running = false;
        next.lastReport = report;
        if (report.needsAttention()) {
            // The same thing again (a retry at the next sign-in, the disk
            // still nearly full) is not told twice.
            if (attentionKey(report) != m_lastToldKey) {
                next.unseenProblem = report;
            }
        } else if (report.status == DailyBackupStatus::Written ||
                   (next.unseenProblem && !next.unseenProblem->isProblem())) {
            // Nothing left to tell: a copy was written, or what was to be
            // told was a warning that no longer holds (a copy that already
            // existed says nothing of an earlier failure).
            next.unseenProblem.reset();
            m_lastToldKey.clear();
        }
        publish(next);
        const Job queued = std::exchange(m_queued, Job::None);
        if (queued != Job::None) {
            _start(queued);
        }
    });
}

std::optional<DailyBackupReport> BackupMonitor::takeProblemToShow()
{
    const auto &user = m_authCubit->signedInUser();
    if (!state().unseenProblem || !user || (user->role != UserRole::Admin && user->role != UserRole::SuperAdmin)) {
        return std::nullopt;
    }
    BackupMonitorState next = state();
    const std::optional<DailyBackupReport> problem = std::exchange(next.unseenProblem, std::nullopt);
    m_lastToldKey = attentionKey(*problem);
    publish(next);
    return problem;
}

} // namespace tarvola

/*
 * Runs the external scale simulator as a child process. send starts a fresh run at 9600 baud and
 * ten frames a second, stop kills the run and keeps its error output, and runToEnd runs a bounded
 * run synchronously.
 */
#include "support/serial/scale_simulator.h"

namespace tarvola::testing {

bool ScaleSimulator::send(double weight, bool stable, const QStringList &extra)
{
    // Stopping first means at most one simulator writes to the port at a time.
    stop();
    m_process = std::make_unique<QProcess>();
    // The weight goes out with three decimals; for example, 12.5 becomes 12.500.
    QStringList arguments{QStringLiteral("--port"),   m_port,
                          QStringLiteral("--baud"),   QStringLiteral("9600"),
                          QStringLiteral("--rate"),   QStringLiteral("10"),
                          QStringLiteral("--weight"), QString::number(weight, 'f', 3)};
    if (!stable) {
        arguments << QStringLiteral("--unstable");
    }
    arguments << extra;
    m_process->start(m_program, arguments);
    if (!m_process->waitForStarted(20000)) {
        m_errors = m_process->errorString();
        return false;
    }
    return true;
}

void ScaleSimulator::stop()
{
    if (!m_process) {
        return;
    }
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(20000);
    }
    // Error output is kept after the process is gone, so errors() can still report it.
    m_errors = QString::fromLocal8Bit(m_process->readAllStandardError());
    m_process.reset();
}

bool ScaleSimulator::runToEnd(const QString &program, const QStringList &arguments, QString *errors, int timeoutMs)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        if (errors) {
            *errors = QStringLiteral("simulator still running after %1 ms").arg(timeoutMs);
        }
        return false;
    }
    if (errors) {
        *errors = QString::fromLocal8Bit(process.readAllStandardError());
    }
    // A crash or a non-zero exit code both count as failure.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace tarvola::testing

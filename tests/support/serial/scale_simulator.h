#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace tarvola::testing {

// The scale simulator (tarvola-scale-sim) playing an indicator on the far
// end of a virtual line, as a real one does: it sends without pause, byte by
// byte at the pace of a 9600-baud line, until it is told otherwise.
class ScaleSimulator {
public:
    // `program`: the simulator's path; `port`: the far end of the line.
    ScaleSimulator(QString program, QString port) : m_program(std::move(program)), m_port(std::move(port)) {}
    ~ScaleSimulator() { stop(); }
    ScaleSimulator(const ScaleSimulator &) = delete;
    ScaleSimulator &operator=(const ScaleSimulator &) = delete;

    // Sends `weight` kg, stable or not, ten frames a second from now on,
    // replacing what was sent before. `extra` adds simulator options.
    bool send(double weight, bool stable = true, const QStringList &extra = {});
    // The indicator goes silent (the port stays connected).
    void stop();
    bool isSending() const { return m_process && m_process->state() != QProcess::NotRunning; }
    QString errors() const { return m_errors; }

    // Runs the simulator to its end (a --count or --duration run); true when
    // it exited with 0.
    static bool runToEnd(const QString &program, const QStringList &arguments, QString *errors = nullptr,
                         int timeoutMs = 60000);

private:
    QString m_program;
    QString m_port;
    std::unique_ptr<QProcess> m_process;
    QString m_errors;
};

} // namespace tarvola::testing

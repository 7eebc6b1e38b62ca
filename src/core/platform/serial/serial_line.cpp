/*
 * Wraps the serial library's calls. Its error codes become sentences for the user, and
 * SerialPortHandle owns one port from lookup to freeing, with its opening, settings and writes.
 * runReaderLoop waits on a port's events and passes each block read to callbacks, until a stop
 * flag is set or an error occurs. availablePortNames lists the ports the library finds.
 */
#include "core/platform/serial/serial_line.h"

#include "core/platform/system_error_text.h"

#include <QStringList>

#include <algorithm>
#include <cerrno>

#include <vector>

namespace tarvola::serial {

// Code 0 gives an empty string, which callers replace with their own fallback through errorTextOr.
QString lastErrorText()
{
    const int code = sp_last_error_code();
    if (code == 0) {
        return {};
    }
    // The system's words are English: they go to the diagnostic output
    // (systemErrorText), the user reads what they mean for a port.
    switch (code) {
    case EBUSY:
        // The returned system text is dropped; the user gets the sentence below.
        systemErrorText(code, QStringLiteral("port série"));
        return QStringLiteral("le port est déjà utilisé par un autre programme");
    case EACCES:
    case EPERM:
        systemErrorText(code, QStringLiteral("port série"));
        return QStringLiteral("accès au port refusé (l'utilisateur doit faire partie du groupe « dialout »)");
    case ENOENT:
    case ENODEV:
    case ENXIO:
        systemErrorText(code, QStringLiteral("port série"));
        return QStringLiteral("le port n'existe pas ou a été débranché");
    case EIO:
        systemErrorText(code, QStringLiteral("port série"));
        return QStringLiteral("erreur de lecture ou d'écriture sur le port (câble ou adaptateur débranché ?)");
    default:
        return systemErrorText(code, QStringLiteral("port série"));
    }
}

// Case-insensitive: "ODD" gives odd parity, and any other text, empty included, gives no parity.
sp_parity parityCode(const QString &parity)
{
    const QString lower = parity.toLower();
    if (lower == QLatin1String("odd")) {
        return SP_PARITY_ODD;
    }
    if (lower == QLatin1String("even")) {
        return SP_PARITY_EVEN;
    }
    return SP_PARITY_NONE;
}

namespace {

// For example, after a failure with no system code, errorTextOr("sp_wait") returns "sp_wait".
QString errorTextOr(const QString &fallback)
{
    const QString text = lastErrorText();
    return text.isEmpty() ? fallback : text;
}

// `refused` names the setting for the library's argument and support
// errors, which carry no system error text ("Success" would be shown).
void check(sp_return result, const char *what, const QString &refused = {})
{
    // SP_ERR_FAIL, and any value not listed, falls through to the system text, or the call's name
    // when there is none.
    switch (result) {
    case SP_OK:
        return;
    case SP_ERR_ARG:
    case SP_ERR_SUPP:
        throw SerialError(refused.isEmpty() ? QStringLiteral("Réglage de ligne refusé par le port") : refused);
    case SP_ERR_MEM:
        throw SerialError(QStringLiteral("Mémoire insuffisante"));
    case SP_ERR_FAIL:
        break;
    }
    throw SerialError(errorTextOr(QString::fromLatin1(what)));
}

} // namespace

SerialPortHandle::SerialPortHandle(const QString &name)
{
    const QByteArray encoded = name.toLocal8Bit();
    // A failed lookup throws, with the system text or "Port introuvable".
    if (sp_get_port_by_name(encoded.constData(), &m_port) != SP_OK || m_port == nullptr) {
        m_port = nullptr;
        throw SerialError(errorTextOr(QStringLiteral("Port introuvable")));
    }
}

SerialPortHandle::~SerialPortHandle()
{
    // Closes before freeing, since the handle may still be open.
    close();
    if (m_port != nullptr) {
        sp_free_port(m_port);
    }
}

// Reports failure by returning false without throwing; the reason is then in lastErrorText.
bool SerialPortHandle::open(sp_mode mode)
{
    if (sp_open(m_port, mode) != SP_OK) {
        return false;
    }
    m_open = true;
    if (mode & SP_MODE_READ) {
        // Drops bytes received before opening, so reading starts from fresh data.
        sp_flush(m_port, SP_BUF_INPUT);
    }
    return true;
}

// Each setting is checked with a message naming the refused value. The guard frees the
// configuration on every path, the throwing ones included.
void SerialPortHandle::configure(const LineSettings &settings)
{
    sp_port_config *config = nullptr;
    check(sp_new_config(&config), "sp_new_config");
    struct ConfigGuard {
        sp_port_config *config;
        ~ConfigGuard() { sp_free_config(config); }
    } guard{config};
    check(sp_set_config_baudrate(config, settings.baudRate), "sp_set_config_baudrate",
          QStringLiteral("Vitesse de ligne non valide : %1 bits par seconde").arg(settings.baudRate));
    check(sp_set_config_bits(config, settings.dataBits), "sp_set_config_bits",
          QStringLiteral("Nombre de bits de données non valide : %1").arg(settings.dataBits));
    check(sp_set_config_stopbits(config, settings.stopBits), "sp_set_config_stopbits",
          QStringLiteral("Nombre de bits d'arrêt non valide : %1").arg(settings.stopBits));
    check(sp_set_config_parity(config, parityCode(settings.parity)), "sp_set_config_parity",
          QStringLiteral("Parité non valide : %1").arg(settings.parity));
    // Software flow control is always off.
    check(sp_set_config_xon_xoff(config, SP_XONXOFF_DISABLED), "sp_set_config_xon_xoff");
    check(sp_set_config(m_port, config), "sp_set_config",
          QStringLiteral("Réglage de ligne refusé par le port : %1 bits par seconde, %2 bits de données, "
                         "parité %3, %4 bit(s) d'arrêt")
              .arg(settings.baudRate)
              .arg(settings.dataBits)
              .arg(settings.parity)
              .arg(settings.stopBits));
}

void SerialPortHandle::close()
{
    if (m_open) {
        sp_close(m_port);
        m_open = false;
    }
}

// Returns 0 when closed or given nothing. Otherwise it returns the library's count, which may be
// less than the size.
int SerialPortHandle::writeNonBlocking(const QByteArray &bytes)
{
    if (!m_open || bytes.isEmpty()) {
        return 0;
    }
    return sp_nonblocking_write(m_port, bytes.constData(), size_t(bytes.size()));
}

// Returns true only when the stop flag ended the loop; each false comes after one onError call.
bool runReaderLoop(sp_port *port, const std::atomic<bool> &stopRequested, const ReaderCallbacks &callbacks,
                   unsigned waitMs)
{
    sp_event_set *events = nullptr;
    if (sp_new_event_set(&events) != SP_OK) {
        callbacks.onError(errorTextOr(QStringLiteral("sp_new_event_set")));
        return false;
    }
    struct EventsGuard {
        sp_event_set *events;
        ~EventsGuard() { sp_free_event_set(events); }
    } guard{events};
    if (sp_add_port_events(events, port, sp_event(SP_EVENT_RX_READY | SP_EVENT_ERROR)) != SP_OK) {
        callbacks.onError(errorTextOr(QStringLiteral("sp_add_port_events")));
        return false;
    }

    QByteArray buffer;
    while (!stopRequested.load(std::memory_order_acquire)) {
        // sp_wait takes 0 as "no limit": a wait is always at least 1 ms.
        const unsigned wait = callbacks.nextWaitMs ? std::clamp(callbacks.nextWaitMs(), 1u, waitMs) : waitMs;
        if (sp_wait(events, wait) != SP_OK) {
            callbacks.onError(errorTextOr(QStringLiteral("sp_wait")));
            return false;
        }
        // Checked again after waking, so no callback runs once a stop is asked.
        if (stopRequested.load(std::memory_order_acquire)) {
            break;
        }
        if (callbacks.onWake) {
            callbacks.onWake();
        }
        const int waiting = sp_input_waiting(port);
        if (waiting < 0) {
            callbacks.onError(errorTextOr(QStringLiteral("Erreur inconnue")));
            return false;
        }
        // A wake with nothing waiting (time-out or error event) calls onQuiet and waits again.
        if (waiting == 0) {
            if (callbacks.onQuiet) {
                callbacks.onQuiet();
            }
            continue;
        }
        // The buffer is reused and sized to what is waiting; onBlock gets a copy of exactly the
        // bytes read.
        buffer.resize(waiting);
        const int count = sp_nonblocking_read(port, buffer.data(), size_t(waiting));
        if (count < 0) {
            callbacks.onError(errorTextOr(QStringLiteral("Erreur inconnue")));
            return false;
        }
        if (count > 0) {
            callbacks.onBlock(QByteArray(buffer.constData(), count));
        }
    }
    return true;
}

QStringList availablePortNames()
{
    QStringList names;
    sp_port **ports = nullptr;
    // A failed listing gives an empty list, the same as having no ports.
    if (sp_list_ports(&ports) != SP_OK || ports == nullptr) {
        return names;
    }
    for (int i = 0; ports[i] != nullptr; ++i) {
        names.append(QString::fromLocal8Bit(sp_get_port_name(ports[i])));
    }
    // The library's list is freed only after every name has been copied out.
    sp_free_port_list(ports);
    return names;
}

} // namespace tarvola::serial

#pragma once

#include "core/database/storage_error_text.h"

#include <QString>

#include <exception>
#include <string>

namespace tarvola {

// Raised by local data sources, never past a repository. `message` is shown
// to users unchanged; `statusCode` is 400 (bad request), 404 (missing row),
// 409 (the row is in a state that refuses the change, kStatusInUse for a
// catalogue row that weighings still name) or 500 (any wrapped error,
// carrying that error's own text).
inline constexpr int kStatusInUse = 409;

class LocalStorageException : public std::exception {
public:
    LocalStorageException(QString message, int statusCode = 500)
        : m_message(std::move(message)), m_statusCode(statusCode), m_utf8(m_message.toStdString())
    {
    }

    const QString &message() const { return m_message; }
    int statusCode() const { return m_statusCode; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

    bool operator==(const LocalStorageException &other) const
    {
        return m_message == other.m_message && m_statusCode == other.m_statusCode;
    }

private:
    QString m_message;
    int m_statusCode;
    std::string m_utf8;
};

// Runs `action` and turns any error it raises into a LocalStorageException:
// an explicit LocalStorageException passes unchanged, anything else becomes
// one with status 500 and the error's text as a user reads it (an engine
// error as a French sentence, its own text going to the diagnostic output;
// see storageErrorText), after `context` and " : " when a context is given
// (what failed, in the user's words). This is the guarded block every local
// data source wraps its database calls in.
template <class Action> auto guardLocalStorage(const QString &context, Action &&action) -> decltype(action())
{
    const auto worded = [&context](const QString &text) {
        return context.isEmpty() ? text : context + QStringLiteral(" : ") + text;
    };
    try {
        return action();
    } catch (const LocalStorageException &) {
        throw;
    } catch (const std::exception &error) {
        throw LocalStorageException(worded(storageErrorText(error)), 500);
    } catch (...) {
        throw LocalStorageException(worded(QStringLiteral("Erreur inconnue")), 500);
    }
}

template <class Action> auto guardLocalStorage(Action &&action) -> decltype(action())
{
    return guardLocalStorage(QString(), std::forward<Action>(action));
}

} // namespace tarvola

#pragma once

#include "core/utils/async.h"

#include <QDebug>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <type_traits>
#include <typeinfo>

namespace tarvola {

// Non-template part of every state holder: Qt identity (lifetime context for
// asynchronous results), the close flag and a change signal for tests and
// screens that prefer Qt connections. Lives on the UI thread.
class CubitBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isClosed() const { return m_closed; }
    // After close, publications do nothing but write a diagnostic line, and
    // results of work still running are dropped.
    virtual void close() { m_closed = true; }

signals:
    void stateChanged();

protected:
    bool m_closed = false;
};

// How a state holder decides that a publication is a change.
enum class StateEquality {
    ByValue,    // a state equal to the current one is skipped
    ByIdentity, // every publication is a change
};

// State holder base. States are values (usually a std::variant of small
// structs). Publication rules:
//  1. a state equal to the current one is ignored once something has been
//     published (unless the holder compares by identity);
//  2. otherwise it becomes current and listeners are told in the order they
//     started listening;
//  3. after close(), publishing only writes a diagnostic line.
template <class State> class Cubit : public CubitBase {
public:
    using StateType = State;
    using Listener = std::function<void(const State &)>;

    explicit Cubit(State initial, StateEquality equality = StateEquality::ByValue, QObject *parent = nullptr)
        : CubitBase(parent), m_state(std::move(initial)), m_equality(equality)
    {
    }

    const State &state() const { return m_state; }

    // Listeners run on the UI thread. The usual form: the listener is told
    // while `context` (the widget or object that reacts) lives, and detaches
    // itself when `context` is destroyed; nothing to undo by hand.
    void listen(QObject *context, Listener listener)
    {
        const QPointer<QObject> guard(context);
        const int handle = listen([guard, listener = std::move(listener)](const State &state) {
            if (guard) {
                listener(state);
            }
        });
        // A holder that listens to itself keeps the listener until it dies
        // (its listeners are gone by the time it signals its destruction).
        if (context != this) {
            QObject::connect(context, &QObject::destroyed, this, [this, handle] { unlisten(handle); });
        }
    }

    // Without a context: returns a handle for unlisten().
    int listen(Listener listener)
    {
        const int handle = ++m_lastHandle;
        m_listeners.emplace(handle, std::move(listener));
        return handle;
    }

    void unlisten(int handle) { m_listeners.erase(handle); }

    void close() override
    {
        CubitBase::close();
        m_listeners.clear();
    }

protected:
    void publish(State next)
    {
        if (m_closed) {
            qDebug().noquote() << "State published after close ignored:" << typeid(*this).name();
            return;
        }
        if (m_equality == StateEquality::ByValue && m_hasPublished && next == m_state) {
            return;
        }
        m_hasPublished = true;
        m_state = std::move(next);
        // Copy: a listener may unlisten (or listen) while being told.
        const auto listeners = m_listeners;
        for (const auto &[handle, listener] : listeners) {
            listener(m_state);
        }
        emit stateChanged();
    }

    // Runs `work` on the worker pool and hands its result to `onResult` on
    // this object's (UI) thread. The delivery is tied to this object: if it
    // is destroyed first, the result is dropped. A closed holder still
    // receives it, and its publications are ignored as rule 3 says.
    template <class Work, class OnResult> void runInBackground(Work work, OnResult onResult)
    {
        runThenDeliver(this, std::move(work), std::move(onResult));
    }

private:
    State m_state;
    StateEquality m_equality;
    bool m_hasPublished = false;
    int m_lastHandle = 0;
    std::map<int, Listener> m_listeners;
};

} // namespace tarvola

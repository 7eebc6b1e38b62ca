#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>
#include <utility>

namespace tarvola {

// Runs `work` on the worker pool and hands its result to `onResult` on
// `context`'s thread (the UI thread for widgets and state holders). The
// delivery is tied to `context`: if it is destroyed before the work ends, the
// result is dropped and `onResult` never runs. The work itself is not
// cancelled, so it must not touch `context`; capture what it needs by value.
template <class Work, class OnResult> void runThenDeliver(QObject *context, Work work, OnResult onResult)
{
    using R = std::invoke_result_t<Work>;
    auto *watcher = new QFutureWatcher<R>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, onResult = std::move(onResult)]() mutable {
                         watcher->deleteLater();
                         if constexpr (std::is_void_v<R>) {
                             onResult();
                         } else {
                             // Moved out of the future: the result is never held twice.
                             onResult(watcher->future().takeResult());
                         }
                     });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

} // namespace tarvola

#pragma once

#include "core/errors/local_storage_exception.h"
#include "core/errors/result.h"

#include <QDebug>

#include <type_traits>

namespace tarvola {

// The shared failure handler of repositories: runs `action` and returns its
// value, or converts what it raises: a LocalStorageException becomes a
// LocalStorageFailure with the same message and code, anything else an
// InternalFailure "Problème interne" (500). Every raised error is written to
// the diagnostic output first.
struct BaseRepoMixin {
    template <class Action, class T = std::invoke_result_t<Action>>
    static Result<std::conditional_t<std::is_void_v<T>, Unit, T>> handler(Action &&action)
    {
        try {
            if constexpr (std::is_void_v<T>) {
                action();
                return Unit{};
            } else {
                return action();
            }
        } catch (const LocalStorageException &error) {
            qWarning().noquote() << "LocalStorageException:" << error.message() << error.statusCode();
            return std::unexpected(LocalStorageFailure(error.message(), error.statusCode()));
        } catch (const std::exception &error) {
            qWarning().noquote() << "Erreur interne:" << error.what();
            return std::unexpected(InternalFailure(QStringLiteral("Problème interne"), 500));
        } catch (...) {
            qWarning().noquote() << "Erreur interne inconnue";
            return std::unexpected(InternalFailure(QStringLiteral("Problème interne"), 500));
        }
    }
};

} // namespace tarvola

#pragma once

#include "core/errors/local_storage_exception.h"
#include "core/errors/result.h"

#include <QDebug>

#include <exception>
#include <type_traits>

namespace tarvola {

// The result of an action returning T: Unit stands for void.
template <class T> using ResultFor = Result<std::conditional_t<std::is_void_v<T>, Unit, T>>;

// Which raised errors a repository turns into failures; the others pass on
// to its caller.
enum class ConvertedErrors {
    StorageOnly,   // LocalStorageException
    StdExceptions, // LocalStorageException and any std::exception
    Everything,    // those, and whatever else is thrown
};

// A repository's rule for the errors its data source raises: which it
// converts, and the Failure each becomes. Each function also writes the
// error to the diagnostic output. A policy is a type with:
//   static constexpr ConvertedErrors converted;
//   static Failure fromStorage(const LocalStorageException &);
//   static Failure fromError(const std::exception &);  // StdExceptions, Everything
//   static Failure fromUnknown();                      // Everything
// Every repository converts through toResult with its policy.

// Runs `action` and returns its value (Unit for an action that returns
// nothing), or the Failure that `Policy` makes of what it raises.
template <class Policy, class Action, class T = std::invoke_result_t<Action>> ResultFor<T> toResult(Action &&action)
{
    try {
        if constexpr (std::is_void_v<T>) {
            action();
            return Unit{};
        } else {
            return action();
        }
    } catch (const LocalStorageException &error) {
        return std::unexpected(Policy::fromStorage(error));
    } catch (const std::exception &error) {
        if constexpr (Policy::converted == ConvertedErrors::StorageOnly) {
            throw;
        } else {
            return std::unexpected(Policy::fromError(error));
        }
    } catch (...) {
        if constexpr (Policy::converted != ConvertedErrors::Everything) {
            throw;
        } else {
            return std::unexpected(Policy::fromUnknown());
        }
    }
}

// The rule of most repositories: a LocalStorageException becomes a
// LocalStorageFailure with the same message and code, anything else an
// InternalFailure "Problème interne" (500).
struct RepositoryFailures {
    static constexpr ConvertedErrors converted = ConvertedErrors::Everything;

    static Failure fromStorage(const LocalStorageException &error)
    {
        qWarning().noquote() << "LocalStorageException:" << error.message() << error.statusCode();
        return LocalStorageFailure(error.message(), error.statusCode());
    }
    static Failure fromError(const std::exception &error)
    {
        qWarning().noquote() << "Erreur interne:" << error.what();
        return internalProblem();
    }
    static Failure fromUnknown()
    {
        qWarning().noquote() << "Erreur interne inconnue";
        return internalProblem();
    }

private:
    static Failure internalProblem() { return InternalFailure(QStringLiteral("Problème interne"), 500); }
};

// The shared failure handler of repositories: `action` run under
// RepositoryFailures.
struct BaseRepoMixin {
    template <class Action> static auto handler(Action &&action)
    {
        return toResult<RepositoryFailures>(std::forward<Action>(action));
    }
};

} // namespace tarvola

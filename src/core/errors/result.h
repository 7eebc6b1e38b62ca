#pragma once

#include "core/errors/failure.h"

#include <expected>
#include <type_traits>

namespace tarvola {

// The two-way result of every operation below the screens: a Failure or the
// operation's value. `Unit` is the value of operations that produce none.
struct Unit {
    bool operator==(const Unit &) const = default;
};

template <class T> using Result = std::expected<T, Failure>;

template <class T> Result<T> failureOf(Failure failure)
{
    return std::unexpected(std::move(failure));
}

// Runs `onFailure` with the failure or `onValue` with the value, whichever
// the result holds, and returns what that action returns.
template <class T, class OnFailure, class OnValue>
decltype(auto) fold(const Result<T> &result, OnFailure &&onFailure, OnValue &&onValue)
{
    if (result.has_value()) {
        return std::forward<OnValue>(onValue)(*result);
    }
    return std::forward<OnFailure>(onFailure)(result.error());
}

} // namespace tarvola

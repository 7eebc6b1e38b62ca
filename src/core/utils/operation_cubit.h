#pragma once

#include "core/errors/result.h"
#include "core/utils/cubit.h"

#include <variant>

namespace tarvola {

// The common life of one operation's state holder: Initial, Loading, then
// Success (carrying the value) or Failure (carrying the Failure). `Tag`
// makes each operation's states distinct types. A feature names the holder
// and, where its code or tests name a state, that state:
//
//   struct GetFarmersTag {};
//   using GetFarmersCubit = OperationCubit<GetFarmersTag, QList<FarmerEntity>, Unit, GetFarmersUseCase>;
//   using GetFarmersSuccess = GetFarmersCubit::Success;
//
// Every state stays reachable as the holder's member (`GetFarmersCubit::Loading`).
template <class Tag> struct OperationInitial {
    bool operator==(const OperationInitial &) const = default;
};
template <class Tag> struct OperationLoading {
    bool operator==(const OperationLoading &) const = default;
};
template <class Tag, class Value> struct OperationSuccess {
    Value value;
    bool operator==(const OperationSuccess &) const = default;
};
template <class Tag> struct OperationFailure {
    Failure failure;
    bool operator==(const OperationFailure &) const = default;
};

template <class Tag, class Value>
using OperationState =
    std::variant<OperationInitial<Tag>, OperationLoading<Tag>, OperationSuccess<Tag, Value>, OperationFailure<Tag>>;

// Holds a use case whose call(params) returns Result<Value> (or call() when
// Params is Unit) and publishes the operation's states around it.
template <class Tag, class Value, class Params, class UseCase>
class OperationCubit : public Cubit<OperationState<Tag, Value>> {
public:
    using State = OperationState<Tag, Value>;
    using Initial = OperationInitial<Tag>;
    using Loading = OperationLoading<Tag>;
    using Success = OperationSuccess<Tag, Value>;
    using Failed = OperationFailure<Tag>;

    explicit OperationCubit(std::shared_ptr<UseCase> useCase, QObject *parent = nullptr)
        : Cubit<State>(Initial{}, StateEquality::ByValue, parent), m_useCase(std::move(useCase))
    {
    }

    void call(Params params = Params{})
    {
        this->publish(Loading{});
        auto useCase = m_useCase;
        this->runInBackground(
            [useCase, params = std::move(params)]() -> Result<Value> {
                if constexpr (std::is_same_v<Params, Unit>) {
                    return useCase->call();
                } else {
                    return useCase->call(params);
                }
            },
            [this](const Result<Value> &result) {
                fold(
                    result, [this](const Failure &failure) { this->publish(Failed{failure}); },
                    [this](const Value &value) { this->publish(Success{value}); });
            });
    }

private:
    std::shared_ptr<UseCase> m_useCase;
};

} // namespace tarvola

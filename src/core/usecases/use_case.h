#pragma once

#include "core/errors/result.h"

namespace tarvola {

// The two shapes every use case follows. Calls are synchronous: state
// holders run them on a worker thread and receive the result on the UI
// thread (see core/utils/cubit.h).
template <class Output> class IUseCaseNoParamsForFutureResult {
public:
    virtual ~IUseCaseNoParamsForFutureResult() = default;
    virtual Result<Output> call() = 0;
};

template <class Output, class Params> class IUseCaseWithParamsForFutureResult {
public:
    virtual ~IUseCaseWithParamsForFutureResult() = default;
    virtual Result<Output> call(const Params &params) = 0;
};

} // namespace tarvola

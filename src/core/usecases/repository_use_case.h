#pragma once

#include "core/usecases/use_case.h"

#include <functional>
#include <memory>

namespace tarvola {

// The use cases of the catalogues all forward one repository operation. They
// are written once here and named per operation by aliases, e.g.
//
//   using GetProductsUseCase =
//       RepositoryQueryUseCase<IProductRepository, QList<ProductEntity>, &IProductRepository::getProducts>;
//
// Each alias is a distinct type, so the service locator keeps one entry per
// use case. Calls are synchronous and run on the caller's (worker) thread.
template <class Repository, class Output, auto Operation>
class RepositoryQueryUseCase final : public IUseCaseNoParamsForFutureResult<Output> {
public:
    explicit RepositoryQueryUseCase(std::shared_ptr<Repository> repository) : m_repository(std::move(repository)) {}

    Result<Output> call() override { return std::invoke(Operation, *m_repository); }

private:
    std::shared_ptr<Repository> m_repository;
};

template <class Repository, class Output, class Params, auto Operation>
class RepositoryCommandUseCase final : public IUseCaseWithParamsForFutureResult<Output, Params> {
public:
    explicit RepositoryCommandUseCase(std::shared_ptr<Repository> repository) : m_repository(std::move(repository)) {}

    Result<Output> call(const Params &params) override { return std::invoke(Operation, *m_repository, params); }

private:
    std::shared_ptr<Repository> m_repository;
};

} // namespace tarvola

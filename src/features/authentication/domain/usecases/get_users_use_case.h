#pragma once

#include "core/usecases/use_case.h"
#include "features/authentication/domain/repositories/i_auth_repository.h"

#include <memory>

namespace tarvola {

// The list of users, in the order stored.
class GetUsersUseCase : public IUseCaseNoParamsForFutureResult<QList<UserEntity>> {
public:
    explicit GetUsersUseCase(std::shared_ptr<IAuthRepo> repo) : m_repo(std::move(repo)) {}
    Result<QList<UserEntity>> call() override { return m_repo->getUsers(); }

private:
    std::shared_ptr<IAuthRepo> m_repo;
};

} // namespace tarvola

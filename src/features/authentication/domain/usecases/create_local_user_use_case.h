#pragma once

#include "core/usecases/use_case.h"
#include "features/authentication/domain/repositories/i_auth_repository.h"

#include <memory>

namespace tarvola {

// Creates a user; passwordHash carries the clear password, stored hashed.
class CreateLocalUserUseCase : public IUseCaseWithParamsForFutureResult<Unit, UserEntity> {
public:
    explicit CreateLocalUserUseCase(std::shared_ptr<IAuthRepo> repo) : m_repo(std::move(repo)) {}
    Result<Unit> call(const UserEntity &user) override { return m_repo->createLocalUser(user); }

private:
    std::shared_ptr<IAuthRepo> m_repo;
};

} // namespace tarvola

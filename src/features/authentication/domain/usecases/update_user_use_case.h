#pragma once

#include "core/usecases/use_case.h"
#include "features/authentication/domain/repositories/i_auth_repository.h"

#include <memory>

namespace tarvola {

// Stores a user as given (its passwordHash already a hash).
class UpdateUserUseCase : public IUseCaseWithParamsForFutureResult<Unit, UserEntity> {
public:
    explicit UpdateUserUseCase(std::shared_ptr<IAuthRepo> repo) : m_repo(std::move(repo)) {}
    Result<Unit> call(const UserEntity &user) override { return m_repo->updateUser(user); }

private:
    std::shared_ptr<IAuthRepo> m_repo;
};

} // namespace tarvola

#pragma once

#include "core/usecases/use_case.h"
#include "features/authentication/domain/repositories/i_auth_repository.h"

#include <memory>

namespace tarvola {

// Deletes an account that no weighing names; refused with a message otherwise.
class DeleteUserUseCase : public IUseCaseWithParamsForFutureResult<Unit, qint64> {
public:
    explicit DeleteUserUseCase(std::shared_ptr<IAuthRepo> repo) : m_repo(std::move(repo)) {}
    Result<Unit> call(const qint64 &id) override { return m_repo->deleteUser(id); }

private:
    std::shared_ptr<IAuthRepo> m_repo;
};

} // namespace tarvola

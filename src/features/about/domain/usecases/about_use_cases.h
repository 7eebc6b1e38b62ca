#pragma once

#include "core/usecases/repository_use_case.h"
#include "features/about/domain/repositories/i_about_repository.h"

namespace tarvola {

using GetAboutInfoUseCase = RepositoryQueryUseCase<IAboutRepository, AboutInfo, &IAboutRepository::getAboutInfo>;

} // namespace tarvola

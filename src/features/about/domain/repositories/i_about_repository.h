/*
 * The about feature's read interface: AboutRepository implements it, and GetAboutInfoUseCase calls
 * getAboutInfo.
 */
#pragma once

#include "core/errors/result.h"
#include "features/about/domain/entities/about_info.h"

namespace tarvola {

class IAboutRepository {
public:
    virtual ~IAboutRepository() = default;
    virtual Result<AboutInfo> getAboutInfo() = 0;
};

} // namespace tarvola

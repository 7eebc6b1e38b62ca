#include "core/dependencies/init_dependencies.h"

#include "core/dependencies/service_locator.h"

namespace tarvola {

// Registrations of this group, in their fixed order. Nothing is registered
// until the group's feature exists.
void _initNetwork()
{
}

} // namespace tarvola

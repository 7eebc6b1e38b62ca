#include "core/dependencies/service_locator.h"

namespace tarvola {

ServiceLocator sl;

} // namespace tarvola

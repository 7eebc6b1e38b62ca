/*
 * Builds the local server name for a display by appending its window id to a fixed prefix.
 */
#include "features/client_display/data/services/client_display_protocol.h"

namespace tarvola::client_display {

QString serverNameForWindowId(const QString &windowId)
{
    return QStringLiteral("tarvola-affichage-client-") + windowId;
}

} // namespace tarvola::client_display

/*
 * Returns the documents location exactly as QStandardPaths reports it, without creating it.
 */
#include "core/platform/documents_directory.h"

#include <QStandardPaths>

namespace tarvola::platform {

QString documentsDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

} // namespace tarvola::platform

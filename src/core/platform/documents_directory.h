#pragma once

#include <QString>

namespace tarvola::platform {

// The current user's documents directory as the desktop reports it
// (QStandardPaths::DocumentsLocation: $HOME/Documents or the XDG setting).
// It may not exist yet; callers that write there create it.
QString documentsDirectory();

} // namespace tarvola::platform

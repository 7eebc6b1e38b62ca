/*
 * Opens a file with the desktop's default application, or hands its path to a hook set by tests
 * instead.
 */
#include "core/platform/documents/desktop_opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace tarvola::platform {

namespace {
// Read and written on the user-interface thread only.
OpenFileHook &openFileHook()
{
    static OpenFileHook hook;
    return hook;
}
} // namespace

bool openWithDefaultApplication(const QString &filePath)
{
    // While a hook is set, the desktop is never asked and the call reports success.
    if (openFileHook()) {
        openFileHook()(filePath);
        return true;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(filePath));
}

void setOpenFileHookForTests(OpenFileHook hook)
{
    openFileHook() = std::move(hook);
}

} // namespace tarvola::platform

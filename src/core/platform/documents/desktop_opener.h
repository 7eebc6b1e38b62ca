#pragma once

#include <QString>

#include <functional>

namespace tarvola::platform {

// Asks the desktop to open `filePath` with its default application (the
// PDF reader, the word processor). Returns at once: false when the desktop
// has no application for it (the caller then says where the file is). Call
// on the user-interface thread.
bool openWithDefaultApplication(const QString &filePath);

// Test seam: while a hook is set, openWithDefaultApplication hands the path
// to it instead of the desktop. An empty hook gives the desktop back.
using OpenFileHook = std::function<void(const QString &filePath)>;
void setOpenFileHookForTests(OpenFileHook hook);

} // namespace tarvola::platform

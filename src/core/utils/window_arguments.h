#pragma once

#include <QJsonObject>
#include <QStringList>

namespace tarvola {

enum class WindowKind { Main, ClientDisplay };

struct WindowStart {
    WindowKind kind = WindowKind::Main;
    // The window arguments (third process argument) decoded; empty for a
    // main-window start or when the text is empty or not a JSON object.
    QJsonObject windowArguments;
};

// Decides which top-level window a process start is for, from the full
// argument list (argv[0] first): "multi_window", an id, and a JSON object
// whose "windowType" is "clientDisplay" select the client display; anything
// else is a main-window start.
WindowStart windowStartFor(const QStringList &arguments);

} // namespace tarvola

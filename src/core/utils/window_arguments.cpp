/*
 * Chooses the client display only for a "multi_window" start whose JSON names that window type,
 * and keeps the decoded object only in that case.
 */
#include "core/utils/window_arguments.h"

#include <QJsonDocument>

namespace tarvola {

WindowStart windowStartFor(const QStringList &arguments)
{
    WindowStart start;
    if (arguments.size() < 2 || arguments.at(1) != QLatin1String("multi_window")) {
        return start;
    }
    // A missing fourth entry reads as empty text, and JSON that does not decode to an object gives
    // an empty object, so both cases fall through to a main-window start.
    const QString json = arguments.value(3);
    if (!json.isEmpty()) {
        start.windowArguments = QJsonDocument::fromJson(json.toUtf8()).object();
    }
    if (start.windowArguments.value(QStringLiteral("windowType")).toString() == QLatin1String("clientDisplay")) {
        start.kind = WindowKind::ClientDisplay;
    } else {
        start.windowArguments = {};
    }
    return start;
}

} // namespace tarvola

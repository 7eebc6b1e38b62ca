#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace tarvola::client_display {

// The line protocol between the main window and the client display process
// over a local socket: one compact JSON object per line.
//   window operations (main -> display):
//     {"kind":"window","op":"setTitle","title":...}
//     {"kind":"window","op":"setFrame","x":..,"y":..,"width":..,"height":..}
//     {"kind":"window","op":"show"}  {"kind":"window","op":"close"}
//   method call (main -> display): {"kind":"call","id":n,"method":...,"argument":<text>}
//   answer (display -> main):      {"kind":"reply","id":n,"result":<text>}
inline QByteArray encodeLine(const QJsonObject &object);
// Lines longer than this are refused and end the connection: a peer cannot
// make the other side buffer without bound.
inline constexpr qsizetype kMaxLineLength = 1024 * 1024;

// Name of the local server for a window id. The id is a random token made by
// the main window for each display it starts.
QString serverNameForWindowId(const QString &windowId);

} // namespace tarvola::client_display

#include <QJsonDocument>

inline QByteArray tarvola::client_display::encodeLine(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

#pragma once

#include <QString>

namespace tarvola {

// The French words for an error the operating system reported, for the
// sentences a user reads ("Impossible d'écrire « x » : le disque est plein").
// The system's own text ("No space left on device", "Read-only file
// system") is English and means nothing to the station's staff: it goes to
// the diagnostic output, with `context` (what was being done), never to the
// screen.

// From an error number (errno, or std::error_code::value() of the system
// category).
QString systemErrorText(int errorNumber, const QString &context = {});

// From the text the system or the toolkit gave instead of a number
// (QFileDevice::errorString()): recognised when it is the text of a known
// error number, in English or in the toolkit's French; any other text gives
// a general French sentence.
QString systemErrorText(const QString &systemText, const QString &context = {});

} // namespace tarvola

/*
 * Turns an operating-system error, given either as an error number or as the text the system or
 * toolkit reported, into a French phrase for the user. It also writes the system's own text, the
 * context and any number to the diagnostic output. Both entry points resolve to an error number
 * and look it up in kKnownErrors. The number path falls back to a sentence quoting the code; the
 * text path falls back to a general sentence.
 */
#include "core/platform/system_error_text.h"

#include <QCoreApplication>
#include <QDebug>

#include <array>
#include <cerrno>
#include <cstring>

namespace tarvola {

namespace {

struct KnownError {
    int number;
    const char *french;
};

// The errors a station meets with files and folders: a disk full or
// read-only, a USB key pulled out, rights, names.
constexpr std::array kKnownErrors{
    KnownError{ENOSPC, "le disque est plein"},
    KnownError{EDQUOT, "le quota d'espace disque de cet utilisateur est atteint"},
    KnownError{EROFS, "le disque est en lecture seule"},
    KnownError{EACCES, "accès refusé : droits insuffisants sur ce fichier ou ce dossier"},
    KnownError{EPERM, "opération non permise sur ce fichier ou ce dossier"},
    KnownError{ENOENT, "fichier ou dossier introuvable"},
    KnownError{ENOTDIR, "un élément du chemin n'est pas un dossier"},
    KnownError{EISDIR, "c'est un dossier, pas un fichier"},
    KnownError{EEXIST, "un fichier de ce nom existe déjà"},
    KnownError{ENAMETOOLONG, "le nom du fichier est trop long"},
    KnownError{ELOOP, "le chemin tourne en rond (liens symboliques)"},
    KnownError{EIO, "erreur de lecture ou d'écriture du disque"},
    KnownError{ENXIO, "le périphérique n'est plus là (clé USB retirée ?)"},
    KnownError{ENODEV, "le périphérique n'est plus là (clé USB retirée ?)"},
    KnownError{EBUSY, "le fichier est occupé par un autre programme"},
    KnownError{ETXTBSY, "le fichier est occupé par un autre programme"},
    KnownError{EFBIG, "le fichier est trop grand pour ce disque"},
    KnownError{EXDEV, "déplacement impossible d'un disque à un autre"},
    KnownError{EMFILE, "trop de fichiers ouverts"},
    KnownError{ENFILE, "trop de fichiers ouverts"},
    KnownError{ENOMEM, "mémoire insuffisante"},
    KnownError{EINVAL, "nom de fichier ou opération non valable"},
};

// The texts the toolkit translates itself (qt_error_string), which its
// French translation may have turned into French already.
constexpr std::array<std::pair<int, const char *>, 4> kToolkitTexts{{
    {EACCES, "Permission denied"},
    {EMFILE, "Too many open files"},
    {ENOENT, "No such file or directory"},
    {ENOSPC, "No space left on device"},
}};

// Linear search where the first row with that number wins. Returns an empty string when the number
// is not listed, and each caller replaces that with its own fallback sentence.
QString frenchFor(int number)
{
    for (const KnownError &known : kKnownErrors) {
        if (known.number == number) {
            return QString::fromUtf8(known.french);
        }
    }
    return {};
}

// Builds one warning line such as "Erreur du système (ouverture) : Permission denied [errno n]".
// The parenthesised context is left out when it is empty, and the bracketed number is left out
// when it is zero.
void log(const QString &context, const QString &systemText, int number)
{
    QString line = QStringLiteral("Erreur du système");
    if (!context.isEmpty()) {
        line += QStringLiteral(" (%1)").arg(context);
    }
    line += QStringLiteral(" : ") + systemText;
    if (number != 0) {
        line += QStringLiteral(" [errno %1]").arg(number);
    }
    qWarning().noquote() << line;
}

} // namespace

// The system text is logged even when a French phrase exists. An unlisted number n gives "erreur
// du système (code n)".
QString systemErrorText(int errorNumber, const QString &context)
{
    log(context, QString::fromLocal8Bit(std::strerror(errorNumber)), errorNumber);
    const QString french = frenchFor(errorNumber);
    return french.isEmpty() ? QStringLiteral("erreur du système (code %1)").arg(errorNumber) : french;
}

QString systemErrorText(const QString &systemText, const QString &context)
{
    // Trimmed so that surrounding spaces or a trailing newline in the reported text do not prevent
    // a match.
    const QString given = systemText.trimmed();
    // Zero means "not recognised": both the log line and the fallback below depend on it staying
    // zero.
    int number = 0;
    // Compares case-insensitively with this system's strerror text for each known number, and
    // stops at the first match.
    for (const KnownError &known : kKnownErrors) {
        if (given.compare(QString::fromLocal8Bit(std::strerror(known.number)), Qt::CaseInsensitive) == 0) {
            number = known.number;
            break;
        }
    }
    for (const auto &[toolkitNumber, english] : kToolkitTexts) {
        // Tried only when strerror gave no match. translate returns the English text itself when
        // no translation is loaded, so either language is recognised.
        if (number == 0 && given == QCoreApplication::translate("QIODevice", english)) {
            number = toolkitNumber;
        }
    }
    log(context, given, number);
    if (number != 0) {
        // Never empty here: every number in kToolkitTexts also appears in kKnownErrors.
        return frenchFor(number);
    }
    return QStringLiteral("erreur inattendue du système");
}

} // namespace tarvola

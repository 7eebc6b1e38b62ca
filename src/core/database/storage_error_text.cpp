/*
 * Turns an exception from the database layer into the sentence the user reads. Engine exceptions
 * are logged with their primary and extended codes. They are then mapped by primary code to a
 * fixed French sentence. Constraint failures are split further by extended code, and
 * duplicate-value failures are worded for the table and column the engine names. Any other
 * exception passes through with its own text. duplicateText and engineErrorText are reached only
 * through storageErrorText.
 */
#include "core/database/storage_error_text.h"

#include <QDebug>
#include <QRegularExpression>

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

namespace tarvola {

namespace {

// "UNIQUE constraint failed: users.username" names the table and column(s).
QString duplicateText(const QString &engineText)
{
    // Captures the first table.column pair after "constraint failed: ". For "UNIQUE constraint
    // failed: users.username" the column becomes "users.username" and the user-name sentence is
    // returned. With no match the column stays empty and falls through to the generic sentence.
    static const QRegularExpression failedOn(QStringLiteral("constraint failed: ([A-Za-z_]+)\\.([A-Za-z_]+)"));
    const QRegularExpressionMatch match = failedOn.match(engineText);
    const QString column = match.hasMatch() ? match.captured(1) + QLatin1Char('.') + match.captured(2) : QString();
    if (column == QLatin1String("users.username")) {
        return QStringLiteral("Ce nom d'utilisateur existe déjà");
    }
    if (column == QLatin1String("weighings.weighing_code")) {
        return QStringLiteral("Ce code de pesée existe déjà");
    }
    if (column == QLatin1String("companies.phone")) {
        return QStringLiteral("Ce numéro de téléphone existe déjà");
    }
    return QStringLiteral("Cet enregistrement existe déjà");
}

QString engineErrorText(const SQLite::Exception &error)
{
    const QString engineText = QString::fromUtf8(error.what());
    const int extended = error.getExtendedErrorCode();
    // Masking with 0xff keeps the primary code of an extended one, so every variant of a kind,
    // such as each SQLITE_IOERR_* code, lands on the same case.
    switch (error.getErrorCode() & 0xff) {
    case SQLITE_CONSTRAINT:
        // The text test also catches unique failures that arrive without SQLITE_CONSTRAINT_UNIQUE
        // as their extended code.
        if (extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY ||
            engineText.startsWith(QLatin1String("UNIQUE constraint failed"))) {
            return duplicateText(engineText);
        }
        if (extended == SQLITE_CONSTRAINT_TRIGGER) {
            return engineText; // RAISE(ABORT, '...'): words written for the reader by the schema's author
        }
        if (extended == SQLITE_CONSTRAINT_NOTNULL) {
            return QStringLiteral("Une valeur obligatoire manque");
        }
        return QStringLiteral("Une valeur a été refusée par la base de données");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("La base de données est occupée par un autre programme (une sauvegarde, une autre "
                              "fenêtre de Tarvola…). Réessayez dans un instant.");
    case SQLITE_FULL:
        return QStringLiteral("Le disque est plein : libérez de la place sur le disque, puis réessayez.");
    case SQLITE_READONLY:
        return QStringLiteral("La base de données est en lecture seule : vérifiez les droits sur son fichier et "
                              "sur son dossier.");
    case SQLITE_NOTADB:
        return QStringLiteral("Le fichier de la base de données n'est pas une base de données Tarvola (fichier "
                              "remplacé ou endommagé).");
    case SQLITE_CORRUPT:
        return QStringLiteral("La base de données est endommagée.");
    case SQLITE_CANTOPEN:
        return QStringLiteral("Impossible d'ouvrir le fichier de la base de données : vérifiez que son dossier "
                              "existe et est accessible.");
    case SQLITE_IOERR:
        return QStringLiteral("Erreur de lecture ou d'écriture du disque sur la base de données.");
    case SQLITE_ERROR: {
        // A table or column the program needs is missing: a damaged file, or
        // one changed by another program. Its name helps whoever repairs it.
        static const QRegularExpression missing(QStringLiteral("^no such (table|column): (\\S+)"));
        // For "no such table: weighings" the second group is "weighings", which is named in the
        // sentence. Any other SQLITE_ERROR text gives only the code.
        const QRegularExpressionMatch match = missing.match(engineText);
        if (match.hasMatch()) {
            return QStringLiteral("La base de données est endommagée ou incomplète : il y manque « %1 ».")
                .arg(match.captured(2));
        }
        return QStringLiteral("Erreur de la base de données (code %1).").arg(error.getErrorCode());
    }
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("Accès refusé à la base de données.");
    default:
        return QStringLiteral("Erreur de la base de données (code %1).").arg(error.getErrorCode());
    }
}

} // namespace

QString storageErrorText(const std::exception &error)
{
    // Only SQLiteCpp exceptions are logged and reworded. The engine's text goes to the warning
    // output together with both codes, so the diagnostic keeps what the user sentence drops.
    if (const auto *engine = dynamic_cast<const SQLite::Exception *>(&error)) {
        qWarning().noquote() << "Erreur de la base de données:" << engine->what() << "(code" << engine->getErrorCode()
                             << "étendu" << engine->getExtendedErrorCode() << ")";
        return engineErrorText(*engine);
    }
    return QString::fromUtf8(error.what());
}

} // namespace tarvola

// tarvola-central: the head office's command for its PostgreSQL database.
//
//   tarvola-central --dsn "<libpq connection string>" init [--up-to VERSION]
//   tarvola-central --dsn "..." add-station CODE [--password-stdin]
//   tarvola-central --dsn "..." add-head-office ROLE [--password-stdin]
//
// The connection's own password comes from libpq's usual places
// (PGPASSWORD, ~/.pgpass), never from the command line. A new role's
// password is read from the standard input with --password-stdin (one line)
// and sent to the server as a SCRAM hash. Messages are in French; the exit
// status is 0 on success, 1 on a refused or failed operation, 2 on a wrong
// command line.
#include "central_schema.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <iostream>

using namespace tarvola;

namespace {

void printUsage(QTextStream &out)
{
    out << "Utilisation :\n"
           "  tarvola-central --dsn \"<chaîne de connexion libpq>\" init [--up-to VERSION]\n"
           "      crée ou met à niveau le schéma de la base centrale (jusqu'à VERSION)\n"
           "  tarvola-central --dsn \"...\" add-station CODE [--password-stdin]\n"
           "      crée la station CODE et son rôle PostgreSQL, et affiche le nom du rôle\n"
           "  tarvola-central --dsn \"...\" add-head-office ROLE [--password-stdin]\n"
           "      donne au rôle ROLE (créé s'il manque) la lecture de toutes les stations\n"
           "Le mot de passe de connexion se donne par PGPASSWORD ou ~/.pgpass ; avec --password-stdin, le\n"
           "mot de passe du nouveau rôle est lu sur l'entrée standard (une ligne).\n";
}

std::optional<QString> passwordFromStdin()
{
    std::string line;
    std::getline(std::cin, line);
    return QString::fromStdString(line);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = app.arguments().mid(1);

    QString dsn;
    bool passwordStdin = false;
    std::optional<int> upTo;
    QStringList words;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--dsn") && i + 1 < args.size()) {
            dsn = args[++i];
        } else if (args[i].startsWith(QLatin1String("--dsn="))) {
            dsn = args[i].mid(6);
        } else if (args[i] == QLatin1String("--up-to") && i + 1 < args.size()) {
            bool ok = false;
            upTo = args[++i].toInt(&ok);
            if (!ok) {
                printUsage(err);
                return 2;
            }
        } else if (args[i] == QLatin1String("--password-stdin")) {
            passwordStdin = true;
        } else if (args[i] == QLatin1String("--help") || args[i] == QLatin1String("-h")) {
            printUsage(out);
            return 0;
        } else {
            words << args[i];
        }
    }
    const bool knownCommand = (words.size() == 1 && words[0] == QLatin1String("init")) ||
                              (words.size() == 2 && (words[0] == QLatin1String("add-station") ||
                                                     words[0] == QLatin1String("add-head-office")));
    if (dsn.isEmpty() || !knownCommand) {
        printUsage(err);
        return 2;
    }
    if (dsn.contains(QLatin1String("password"))) {
        err << "Refusé : ne mettez pas de mot de passe dans --dsn (il serait visible dans la liste des processus) ; "
               "utilisez PGPASSWORD ou ~/.pgpass.\n";
        return 2;
    }
    try {
        std::optional<QString> newPassword;
        if (passwordStdin) {
            newPassword = passwordFromStdin();
        }
        sync::PgConnection connection(dsn);
        if (words[0] == QLatin1String("init")) {
            const std::vector<int> applied = central::initSchema(connection, upTo);
            if (applied.empty()) {
                out << "La base centrale est déjà à jour.\n";
            } else {
                for (int version : applied) {
                    out << "Version " << version << " appliquée.\n";
                }
            }
        } else if (words[0] == QLatin1String("add-station")) {
            out << central::addStation(connection, words[1], newPassword) << "\n";
        } else {
            central::addHeadOffice(connection, words[1], newPassword);
            out << words[1] << "\n";
        }
    } catch (const sync::PgError &error) {
        err << error.frenchMessage() << "\n" << QString::fromUtf8(error.what()) << "\n";
        return 1;
    }
    return 0;
}

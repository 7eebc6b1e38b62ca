#pragma once

#include "core/database/app_database.h"
#include "core/database/table_support.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>

#include <QStringList>

#include <sqlite3.h>

#include <variant>

// Pieces of the database code shared by AppDatabase and the reporting
// queries; database thread only.
namespace tarvola::db {

// A prepared statement of the C API, finalized on scope exit.
class RawStatement {
public:
    RawStatement(SQLite::Database &database, const QString &sql) : m_database(database)
    {
        const QByteArray text = sql.toUtf8();
        const int status =
            sqlite3_prepare_v2(database.getHandle(), text.constData(), int(text.size()), &m_statement, nullptr);
        if (status != SQLITE_OK) {
            throw SQLite::Exception(database.getHandle(), status);
        }
    }
    ~RawStatement() { sqlite3_finalize(m_statement); }
    RawStatement(const RawStatement &) = delete;
    RawStatement &operator=(const RawStatement &) = delete;

    void bind(int index, const SqlValue &value)
    {
        int status = SQLITE_OK;
        std::visit(
            [&](const auto &held) {
                using T = std::decay_t<decltype(held)>;
                if constexpr (std::is_same_v<T, std::monostate>) {
                    status = sqlite3_bind_null(m_statement, index);
                } else if constexpr (std::is_same_v<T, qint64>) {
                    status = sqlite3_bind_int64(m_statement, index, held);
                } else if constexpr (std::is_same_v<T, double>) {
                    status = sqlite3_bind_double(m_statement, index, held);
                } else {
                    const QByteArray utf8 = held.toUtf8();
                    status =
                        sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
                }
            },
            value);
        if (status != SQLITE_OK) {
            throw SQLite::Exception(m_database.getHandle(), status);
        }
    }

    // True while a row is available; throws the engine's error otherwise.
    bool step()
    {
        const int status = sqlite3_step(m_statement);
        if (status == SQLITE_ROW) {
            return true;
        }
        if (status == SQLITE_DONE) {
            return false;
        }
        throw SQLite::Exception(m_database.getHandle(), status);
    }

    // Ready to run again from the start; the bound values stay until bound anew.
    void reset() { sqlite3_reset(m_statement); }

    sqlite3_stmt *handle() const { return m_statement; }

private:
    SQLite::Database &m_database;
    sqlite3_stmt *m_statement = nullptr;
};

// SELECT of weighing rows with the names their ids point at; `conditions`
// on the alias w, joined with AND; `orderBy` the ORDER BY clause's text
// (table order by default, as the plain reads give it).
// `indexedBy` names the index the engine must read (none: its choice).
QString weighingsWithNamesSql(const QStringList &conditions, const QString &orderBy = QStringLiteral("w.\"id\""),
                              const char *indexedBy = nullptr);

// The row of a statement made by weighingsWithNamesSql.
AppDatabase::WeighingWithNames readWeighingWithNames(sqlite3_stmt *statement);

} // namespace tarvola::db

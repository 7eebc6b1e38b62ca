/*
 * Implements AppDatabase's storage calls on SQLite. Each public method passes a lambda to the
 * connection's run, and the lambda does the SQL on the SQLite::Database it is given. Generic
 * helpers build their SQL from a row type's TableInfo. selectRows and selectOne read rows through
 * readRow, and deleteById removes a row by id. insertRow, updateById and saveSingleRow check a
 * RowWrite with validateWrite before they write. Weighing codes carry the day's date and a per-day
 * number from nextCode. Steps that must not be split, such as the administrator check with its
 * update, the used-count with its delete, and a code with its insert, run inside one job, and some
 * also run inside an IMMEDIATE transaction.
 */
#include "core/database/app_database.h"

#include "core/database/raw_statement.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <sqlite3.h>

namespace tarvola {

using namespace db;

// Thrown by updateUser when a change would leave no active administrator. The text is shown to the
// user, so it is French.
LastAdministratorError::LastAdministratorError()
    : std::runtime_error("Impossible : cette modification laisserait Tarvola sans administrateur actif. Gardez au "
                         "moins un compte administrateur activé.")
{
}

namespace db {

// Counts users with a non-zero is_active whose role, once lowercased and stripped of spaces, tabs,
// line feeds, vertical tabs, form feeds and carriage returns, is one of four spellings. So "
// Admin\n" counts, but "admins" does not.
qint64 activeAdministratorCount(SQLite::Database &database)
{
    SQLite::Statement count(database, "SELECT COUNT(*) FROM \"users\" WHERE \"is_active\" <> 0 AND "
                                      "lower(trim(\"role\", ' ' || char(9, 10, 11, 12, 13))) IN "
                                      "('admin', 'administrateur', 'super_admin', 'superadmin')");
    // COUNT(*) always yields exactly one row, so the step result is not checked.
    count.executeStep();
    return count.getColumn(0).getInt64();
}

// Gathers every problem across all columns and then throws one DatabaseValidationError. Only
// columns listed in the TableInfo are checked. requireId makes the id column mandatory, which is
// how updates call it.
void validateWrite(const TableInfo &table, const RowWrite &write, bool requireId)
{
    QStringList problems;
    for (const auto &column : table.columns) {
        const auto *entry = write.find(column.name);
        const QString name = QString::fromLatin1(column.name);
        // An absent column is an error only if it is required, or if it is the id and requireId is
        // set. Otherwise the insert takes the column default, or the update keeps the stored
        // value.
        if (!entry) {
            if (column.isRequired() || (requireId && column.isId)) {
                problems << name + QStringLiteral(": This value was required, but isn't present");
            }
            continue;
        }
        // An explicit null is refused for a non-nullable column. In either case a null skips the
        // length checks below.
        if (entry->isNull) {
            if (!column.nullable) {
                problems << name + QStringLiteral(": This column is not nullable and doesn't have a default value. "
                                                  "Null fields thus can't be inserted.");
            }
            continue;
        }
        // Length limits apply only to text values, and size() counts UTF-16 units. A limit of 0
        // means no limit. The minimum is tested first, so each column gives at most one length
        // message.
        if (const auto *text = std::get_if<QString>(&entry->value)) {
            if (column.minLength > 0 && text->size() < column.minLength) {
                problems << name + QStringLiteral(": Must at least be %1 characters long.").arg(column.minLength);
            } else if (column.maxLength > 0 && text->size() > column.maxLength) {
                problems << name + QStringLiteral(": Must at most be %1 characters long.").arg(column.maxLength);
            }
        }
    }
    // The message is the table name, a colon, then the problems joined by "; ", for example
    // "farmers: name: This value was required, but isn't present".
    if (!problems.isEmpty()) {
        throw DatabaseValidationError(
            QStringLiteral("%1: %2").arg(QLatin1String(table.name), problems.join(QStringLiteral("; "))).toStdString());
    }
}

} // namespace db

namespace {

// Wraps a table or column name in double quotes so it is read as an SQL identifier.
QString quoted(const char *name)
{
    return QStringLiteral("\"%1\"").arg(QLatin1String(name));
}

// The null Row pointer only selects the tableInfo/readRow overload for that row type. condition is
// appended as raw SQL after the FROM clause, so it may hold WHERE, ORDER BY or LIMIT. binds fill
// its ? markers in order.
template <class Row>
QList<Row> selectRows(SQLite::Database &database, const QString &condition, const std::vector<SqlValue> &binds)
{
    const auto &table = tableInfo(static_cast<const Row *>(nullptr));
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(table.selectList(), quoted(table.name));
    if (!condition.isEmpty()) {
        sql += QLatin1Char(' ') + condition;
    }
    RawStatement statement(database, sql);
    // SQLite parameters are 1-based, so binds[0] goes to parameter 1.
    for (std::size_t i = 0; i < binds.size(); ++i) {
        statement.bind(int(i) + 1, binds[i]);
    }
    QList<Row> rows;
    while (statement.step()) {
        rows.push_back(readRow(static_cast<const Row *>(nullptr), statement.handle()));
    }
    return rows;
}

// Appends LIMIT 1, so condition must not already contain a LIMIT. With no ORDER BY in condition,
// which row comes first is up to SQLite.
template <class Row>
std::optional<Row> selectOne(SQLite::Database &database, const QString &condition, const std::vector<SqlValue> &binds)
{
    auto rows = selectRows<Row>(database, condition + QStringLiteral(" LIMIT 1"), binds);
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    return rows.front();
}

// Validates without requiring an id and returns the rowid of the new row. A write with no entries
// becomes INSERT … DEFAULT VALUES, so every column takes its default.
qint64 insertRow(SQLite::Database &database, const TableInfo &table, const RowWrite &write)
{
    validateWrite(table, write, false);
    QString sql;
    if (write.entries.empty()) {
        sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(table.name));
    } else {
        QStringList columns;
        QStringList markers;
        // Column names and markers are built in entry order, and the bind loop below walks the
        // same order, so marker N gets the value of entry N.
        for (const auto &entry : write.entries) {
            columns << quoted(entry.column->name);
            markers << QStringLiteral("?");
        }
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(quoted(table.name), columns.join(QStringLiteral(", ")), markers.join(QStringLiteral(", ")));
    }
    SQLite::Statement statement(database, sql.toStdString());
    int index = 1;
    for (const auto &entry : write.entries) {
        bindValue(statement, index++, entry.value);
    }
    statement.exec();
    return database.getLastInsertRowid();
}

// Writes the supplied columns other than `id` into the row `id`; a missing
// row is not an error.
void updateRow(SQLite::Database &database, const TableInfo &table, const RowWrite &write, qint64 id)
{
    // The id entry is skipped because it is the WHERE key and not a value to set. If id is the
    // only entry, nothing is run.
    QStringList assignments;
    std::vector<SqlValue> values;
    for (const auto &entry : write.entries) {
        if (entry.column->isId) {
            continue;
        }
        assignments << quoted(entry.column->name) + QStringLiteral(" = ?");
        values.push_back(entry.value);
    }
    if (assignments.isEmpty()) {
        return;
    }
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE \"id\" = ?")
                            .arg(quoted(table.name), assignments.join(QStringLiteral(", ")));
    SQLite::Statement statement(database, sql.toStdString());
    int index = 1;
    for (const auto &value : values) {
        bindValue(statement, index++, value);
    }
    // The id fills the last marker, the one after all the assignments.
    statement.bind(index, static_cast<int64_t>(id));
    statement.exec();
}

// validateWrite with requireId guarantees an id entry, so find("id") is non-null here. Because
// required columns are also checked, an update must carry every required column, not only the
// changed ones. std::get throws std::bad_variant_access if the id is held as another type.
void updateById(SQLite::Database &database, const TableInfo &table, const RowWrite &write)
{
    validateWrite(table, write, true);
    const auto *idEntry = write.find("id");
    updateRow(database, table, write, std::get<qint64>(idEntry->value));
}

// Returns the number of rows removed: 0 when no row has that id, otherwise 1.
int deleteById(SQLite::Database &database, const TableInfo &table, qint64 id)
{
    SQLite::Statement statement(
        database, QStringLiteral("DELETE FROM %1 WHERE \"id\" = ?").arg(quoted(table.name)).toStdString());
    statement.bind(1, static_cast<int64_t>(id));
    return statement.exec();
}

// Save of a single-row table: insert when empty, otherwise update the first
// row in place (its id never changes).
void saveSingleRow(SQLite::Database &database, const TableInfo &table, const RowWrite &write)
{
    validateWrite(table, write, false);
    // The table is expected to hold one row, so the first id found is the one that gets updated.
    SQLite::Statement first(database,
                            QStringLiteral("SELECT \"id\" FROM %1 LIMIT 1").arg(quoted(table.name)).toStdString());
    if (first.executeStep()) {
        const qint64 id = first.getColumn(0).getInt64();
        // Resets the SELECT so it is finished before the UPDATE or INSERT runs on the same
        // connection.
        first.reset();
        updateRow(database, table, write, id);
    } else {
        first.reset();
        insertRow(database, table, write);
    }
}

template <class Row> const TableInfo &infoOf()
{
    return tableInfo(static_cast<const Row *>(nullptr));
}

// Year, then two-digit month and day, all digits. For example, month 3 and day 7 give "0307" after
// the year.
QString codePrefix(const QDate &date)
{
    return QStringLiteral("%1%2%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

// The day's next code: the highest number used today after "prefix-", plus
// one. Not the count of today's codes: a code deleted by hand, or a restore
// of an older file, leaves a gap, and the count would then give a code that
// exists. Codes of the day with a suffix that is not a number (written by
// another program) are skipped. The prefix is made of digits, which have no
// letter case, so the half-open range ["prefix-", "prefix.") selects exactly
// the codes "prefix-..." and can use the unique index on weighing_code.
QString nextCode(SQLite::Database &database, const QString &prefix)
{
    const QString lower = prefix + QLatin1Char('-');
    const QString upper = prefix + QLatin1Char('.'); // '.' follows '-'
    SQLite::Statement highest(database, "SELECT MAX(CAST(substr(\"weighing_code\", ?) AS INTEGER)) FROM \"weighings\" "
                                        "WHERE \"weighing_code\" >= ? AND \"weighing_code\" < ? "
                                        "AND length(\"weighing_code\") BETWEEN ? AND ? "
                                        "AND substr(\"weighing_code\", ?) NOT GLOB '*[^0-9]*'");
    // substr is 1-based, so the suffix starts one character after "prefix-". For an 8-digit
    // prefix, lower is 9 characters long and suffixStart is 10.
    const int suffixStart = int(lower.size()) + 1;
    highest.bind(1, suffixStart);
    highest.bind(2, lower.toStdString());
    highest.bind(3, upper.toStdString());
    // At least one digit, and few enough to stay far from the integer limit.
    highest.bind(4, suffixStart);
    // With start 10, lengths 10 to 27 allow suffixes of 1 to 18 digits. Eighteen digits always fit
    // in a 64-bit integer, which holds up to 19 digits.
    highest.bind(5, suffixStart + 17);
    // GLOB '*[^0-9]*' matches any suffix that contains a non-digit, so NOT GLOB keeps only
    // all-digit suffixes.
    highest.bind(6, suffixStart);
    highest.executeStep();
    // MAX over no rows is NULL, which gives 0, so the day's first code ends in "0001". A highest
    // of 41 gives "-0042", and a highest of 12345 gives "-12346", because 4 is only the minimum
    // width.
    const qint64 used = highest.getColumn(0).isNull() ? 0 : highest.getColumn(0).getInt64();
    return lower + QStringLiteral("%1").arg(used + 1, 4, 10, QLatin1Char('0'));
}

} // namespace

// The clock is used only for the date in weighing-code prefixes.
AppDatabase::AppDatabase(std::shared_ptr<DatabaseConnection> connection, std::shared_ptr<const Clock> clock)
    : m_connection(std::move(connection)), m_clock(std::move(clock))
{
}

// users

QList<User> AppDatabase::getAllUsers()
{
    // Every user, in no guaranteed order.
    return m_connection->run([](SQLite::Database &db) { return selectRows<User>(db, {}, {}); });
}

std::optional<User> AppDatabase::getUserById(qint64 id)
{
    return m_connection->run(
        [id](SQLite::Database &db) { return selectOne<User>(db, QStringLiteral("WHERE \"id\" = ?"), {SqlValue(id)}); });
}

std::optional<User> AppDatabase::getUserByUsername(const QString &username)
{
    return m_connection->run([username](SQLite::Database &db) {
        return selectOne<User>(db, QStringLiteral("WHERE \"username\" = ?"), {SqlValue(username)});
    });
}

qint64 AppDatabase::insertUser(const UsersCompanion &row)
{
    // Inserts are not checked against the administrator count; only updateUser checks it.
    return m_connection->run(
        [write = toRowWrite(row)](SQLite::Database &db) { return insertRow(db, infoOf<User>(), write); });
}

void AppDatabase::updateUser(const UsersCompanion &row)
{
    m_connection->run([write = toRowWrite(row)](SQLite::Database &db) {
        // IMMEDIATE takes SQLite's write lock at the start, so no other writer can change users
        // between the two counts and the update.
        SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
        // The guard applies only when at least one active administrator existed before. From zero
        // administrators, any update passes.
        const bool hadAdministrator = activeAdministratorCount(db) > 0;
        updateById(db, infoOf<User>(), write);
        if (hadAdministrator && activeAdministratorCount(db) == 0) {
            throw LastAdministratorError(); // the transaction rolls the change back
        }
        transaction.commit();
    });
}

// farmers

QList<Farmer> AppDatabase::getAllFarmers()
{
    return m_connection->run([](SQLite::Database &db) { return selectRows<Farmer>(db, {}, {}); });
}

std::optional<Farmer> AppDatabase::getFarmerById(qint64 id)
{
    return m_connection->run([id](SQLite::Database &db) {
        return selectOne<Farmer>(db, QStringLiteral("WHERE \"id\" = ?"), {SqlValue(id)});
    });
}

QList<Farmer> AppDatabase::searchFarmersByName(const QString &query, int limit)
{
    // The query is wrapped in % on both sides. A % or _ inside the query also acts as a LIKE
    // wildcard, and SQLite's LIKE ignores case only for ASCII letters. Archived farmers are
    // excluded, and results are ordered by id.
    return m_connection->run([pattern = QLatin1Char('%') + query + QLatin1Char('%'), limit](SQLite::Database &db) {
        // LIMIT -1 is SQLite's "no limit".
        return selectRows<Farmer>(
            db, QStringLiteral("WHERE \"name\" LIKE ? AND \"is_archived\" = 0 ORDER BY \"id\" LIMIT ?"),
            {SqlValue(pattern), SqlValue(qint64(limit > 0 ? limit : -1))});
    });
}

qint64 AppDatabase::insertFarmer(const FarmersCompanion &row)
{
    return m_connection->run(
        [write = toRowWrite(row)](SQLite::Database &db) { return insertRow(db, infoOf<Farmer>(), write); });
}

void AppDatabase::updateFarmer(const FarmersCompanion &row)
{
    // Only validation applies here; nothing checks the weighings that name this farmer.
    m_connection->run([write = toRowWrite(row)](SQLite::Database &db) { updateById(db, infoOf<Farmer>(), write); });
}

int AppDatabase::deleteFarmer(qint64 id)
{
    // Deletes unconditionally. deleteFarmerUnlessUsed is the variant that refuses when weighings
    // name the farmer.
    return m_connection->run([id](SQLite::Database &db) { return deleteById(db, infoOf<Farmer>(), id); });
}

namespace {
// The count and the delete run in one job on the database thread: no
// weighing can be stored between them.
AppDatabase::GuardedDelete deleteUnlessUsed(SQLite::Database &db, const TableInfo &table, const char *weighingColumn,
                                            qint64 id)
{
    // weighingColumn is pasted into the SQL as text. Both callers pass a fixed literal column
    // name.
    SQLite::Statement count(db, std::string("SELECT COUNT(*) FROM \"weighings\" WHERE \"") + weighingColumn + "\" = ?");
    count.bind(1, static_cast<int64_t>(id));
    count.executeStep();
    AppDatabase::GuardedDelete outcome;
    outcome.weighings = count.getColumn(0).getInt64();
    // The row is deleted only when no weighing names it. Otherwise deleted keeps whatever
    // GuardedDelete sets it to, and weighings carries the count for the refusal message.
    if (outcome.weighings == 0) {
        outcome.deleted = deleteById(db, table, id);
    }
    return outcome;
}
} // namespace

AppDatabase::GuardedDelete AppDatabase::deleteFarmerUnlessUsed(qint64 id)
{
    return m_connection->run(
        [id](SQLite::Database &db) { return deleteUnlessUsed(db, infoOf<Farmer>(), "farmer_id", id); });
}

// products

QList<Product> AppDatabase::getAllProducts()
{
    return m_connection->run([](SQLite::Database &db) { return selectRows<Product>(db, {}, {}); });
}

std::optional<Product> AppDatabase::getProductById(qint64 id)
{
    return m_connection->run([id](SQLite::Database &db) {
        return selectOne<Product>(db, QStringLiteral("WHERE \"id\" = ?"), {SqlValue(id)});
    });
}

qint64 AppDatabase::insertProduct(const ProductsCompanion &row)
{
    return m_connection->run(
        [write = toRowWrite(row)](SQLite::Database &db) { return insertRow(db, infoOf<Product>(), write); });
}

void AppDatabase::updateProduct(const ProductsCompanion &row)
{
    m_connection->run([write = toRowWrite(row)](SQLite::Database &db) { updateById(db, infoOf<Product>(), write); });
}

int AppDatabase::deleteProduct(qint64 id)
{
    return m_connection->run([id](SQLite::Database &db) { return deleteById(db, infoOf<Product>(), id); });
}

AppDatabase::GuardedDelete AppDatabase::deleteProductUnlessUsed(qint64 id)
{
    return m_connection->run(
        [id](SQLite::Database &db) { return deleteUnlessUsed(db, infoOf<Product>(), "product_id", id); });
}

// weighings

QList<Weighing> AppDatabase::getAllWeighings()
{
    return m_connection->run([](SQLite::Database &db) { return selectRows<Weighing>(db, {}, {}); });
}

QList<Weighing> AppDatabase::getWeighingsByUser(qint64 userId)
{
    return m_connection->run([userId](SQLite::Database &db) {
        return selectRows<Weighing>(db, QStringLiteral("WHERE \"user_id\" = ?"), {SqlValue(userId)});
    });
}

// Only weighings whose status is exactly "in_progress".
QList<Weighing> AppDatabase::getWeighingsInProgress()
{
    return m_connection->run([](SQLite::Database &db) {
        return selectRows<Weighing>(db, QStringLiteral("WHERE \"status\" = ?"),
                                    {SqlValue(QStringLiteral("in_progress"))});
    });
}

QString AppDatabase::generateWeighingCode()
{
    // This code is computed in a job of its own. An insert made before the caller stores it can
    // take the same number. insertWeighingWithNewCode computes and inserts inside one job.
    const QString prefix = codePrefix(m_clock->now().date());
    return m_connection->run([prefix](SQLite::Database &db) { return nextCode(db, prefix); });
}

qint64 AppDatabase::insertWeighing(const WeighingsCompanion &row)
{
    return m_connection->run(
        [write = toRowWrite(row)](SQLite::Database &db) { return insertRow(db, infoOf<Weighing>(), write); });
}

std::pair<qint64, QString> AppDatabase::insertWeighingWithNewCode(WeighingsCompanion row)
{
    const QString prefix = codePrefix(m_clock->now().date());
    return m_connection->run([prefix, row = std::move(row)](SQLite::Database &db) mutable {
        // Any weighingCode already set on row is replaced, so value() below cannot be empty.
        row.weighingCode = nextCode(db, prefix);
        const qint64 id = insertRow(db, infoOf<Weighing>(), toRowWrite(row));
        return std::pair<qint64, QString>(id, row.weighingCode.value());
    });
}

void AppDatabase::getWeighingsWithNames(std::optional<qint64> userId, bool pendingOnly, int chunkSize,
                                        const std::function<void(QList<WeighingWithNames> &&)> &onChunk)
{
    // pendingOnly keeps in-progress weighings that already have weight1, that is, those whose
    // first weighing is done. userId, when given, is the only ? marker, so it binds to parameter
    // 1.
    m_connection->run([userId, pendingOnly, chunkSize, &onChunk](SQLite::Database &db) {
        QStringList conditions;
        if (pendingOnly) {
            conditions << QStringLiteral("w.\"status\" = 'in_progress'") << QStringLiteral("w.\"weight1\" IS NOT NULL");
        }
        if (userId) {
            conditions << QStringLiteral("w.\"user_id\" = ?");
        }
        RawStatement statement(db, weighingsWithNamesSql(conditions));
        if (userId) {
            statement.bind(1, SqlValue(*userId));
        }
        QList<WeighingWithNames> chunk;
        chunk.reserve(chunkSize);
        // onChunk is called once per full chunk and once more for any remainder, and not at all
        // when no row matches. With chunkSize 0, a chunk's size after a push is never 0, so every
        // row comes in one final call.
        while (statement.step()) {
            chunk.push_back(readWeighingWithNames(statement.handle()));
            if (chunk.size() == chunkSize) {
                onChunk(std::move(chunk));
                // The moved-from list is replaced with a fresh one and reserved again before more
                // rows are added.
                chunk = {};
                chunk.reserve(chunkSize);
            }
        }
        if (!chunk.isEmpty()) {
            onChunk(std::move(chunk));
        }
    });
}

std::optional<AppDatabase::WeighingWithNames> AppDatabase::getWeighingWithNamesById(qint64 id)
{
    return m_connection->run([id](SQLite::Database &db) -> std::optional<WeighingWithNames> {
        // The id filter matches at most one row, so only the first step is read.
        RawStatement statement(db, weighingsWithNamesSql({QStringLiteral("w.\"id\" = ?")}));
        statement.bind(1, SqlValue(id));
        if (!statement.step()) {
            return std::nullopt;
        }
        return readWeighingWithNames(statement.handle());
    });
}

void AppDatabase::updateWeighing(const WeighingsCompanion &row)
{
    m_connection->run([write = toRowWrite(row)](SQLite::Database &db) { updateById(db, infoOf<Weighing>(), write); });
}

std::optional<QString> AppDatabase::cancelWeighingInProgress(qint64 id, const QString &reason,
                                                             const QDateTime &updatedAt,
                                                             std::optional<qint64> cancelledBy)
{
    // The WHERE on status makes the check and the change one statement, so only an in-progress
    // weighing is cancelled. ?2 fills both updated_at and cancelled_at. A missing cancelledBy
    // stores NULL.
    return m_connection->run([&](SQLite::Database &db) -> std::optional<QString> {
        SQLite::Statement update(db, "UPDATE \"weighings\" SET \"status\" = 'cancelled', \"cancellation_reason\" = ?1, "
                                     "\"updated_at\" = ?2, \"cancelled_at\" = ?2, \"cancelled_by\" = ?3 "
                                     "WHERE \"id\" = ?4 AND \"status\" = 'in_progress'");
        update.bind(1, reason.toStdString());
        update.bind(2, static_cast<int64_t>(toEpochSeconds(updatedAt)));
        if (cancelledBy) {
            update.bind(3, static_cast<int64_t>(*cancelledBy));
        } else {
            update.bind(3);
        }
        update.bind(4, static_cast<int64_t>(id));
        // When one row changed, the status it had, "in_progress", is returned. Otherwise the
        // current status is read back so the caller can tell why nothing changed. std::nullopt
        // means no weighing has that id.
        if (update.exec() == 1) {
            return QStringLiteral("in_progress");
        }
        SQLite::Statement status(db, "SELECT \"status\" FROM \"weighings\" WHERE \"id\" = ?");
        status.bind(1, static_cast<int64_t>(id));
        if (!status.executeStep()) {
            return std::nullopt;
        }
        return QString::fromStdString(status.getColumn(0).getString());
    });
}

// Only the first issue time is kept. A stored time is returned unchanged. std::nullopt is returned
// both when the row is missing and when this call has just recorded at.
std::optional<QDateTime> AppDatabase::recordTicketIssued(qint64 id, const QDateTime &at)
{
    return m_connection->run([id, at](SQLite::Database &db) -> std::optional<QDateTime> {
        SQLite::Statement first(db, "SELECT \"ticket_issued_at\" FROM \"weighings\" WHERE \"id\" = ?");
        first.bind(1, static_cast<int64_t>(id));
        if (!first.executeStep()) {
            return std::nullopt;
        }
        if (!first.getColumn(0).isNull()) {
            return fromEpochSeconds(first.getColumn(0).getInt64());
        }
        SQLite::Statement update(db, "UPDATE \"weighings\" SET \"ticket_issued_at\" = ? WHERE \"id\" = ?");
        update.bind(1, static_cast<int64_t>(toEpochSeconds(at)));
        update.bind(2, static_cast<int64_t>(id));
        update.exec();
        return std::nullopt;
    });
}

namespace db {

// Selects the weighing columns in TableInfo order, followed by the farmer, product, user and
// cancelling-user names. LEFT JOINs keep weighings whose linked row is missing or whose link is
// NULL, with NULL names. Conditions are joined with AND. orderBy must be non-empty, or the SQL
// ends in a bare ORDER BY.
QString weighingsWithNamesSql(const QStringList &conditions, const QString &orderBy, const char *indexedBy)
{
    QStringList columns;
    for (const auto &column : infoOf<Weighing>().columns) {
        columns << QStringLiteral("w.") + quoted(column.name);
    }
    QString sql =
        QStringLiteral("SELECT %1, f.\"name\", p.\"name\", u.\"username\", c.\"username\" FROM \"weighings\" w "
                       "LEFT JOIN \"farmers\" f ON f.\"id\" = w.\"farmer_id\" "
                       "LEFT JOIN \"products\" p ON p.\"id\" = w.\"product_id\" "
                       "LEFT JOIN \"users\" u ON u.\"id\" = w.\"user_id\" "
                       "LEFT JOIN \"users\" c ON c.\"id\" = w.\"cancelled_by\"")
            .arg(columns.join(QStringLiteral(", ")));
    if (indexedBy) {
        // The INDEXED BY hint is inserted by replacing the FROM text. SQLite refuses to prepare
        // the statement if that index does not exist.
        sql.replace(QStringLiteral("FROM \"weighings\" w "),
                    QStringLiteral("FROM \"weighings\" w INDEXED BY %1 ").arg(quoted(indexedBy)));
    }
    if (!conditions.isEmpty()) {
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    }
    return sql + QStringLiteral(" ORDER BY ") + orderBy;
}

AppDatabase::WeighingWithNames readWeighingWithNames(sqlite3_stmt *statement)
{
    // The names start right after the weighing columns, at 0-based index equal to the column
    // count. This must stay in the same order as the SELECT built by weighingsWithNamesSql.
    const int names = int(infoOf<Weighing>().columns.size());
    AppDatabase::WeighingWithNames row;
    row.weighing = readRow(static_cast<const Weighing *>(nullptr), statement);
    row.farmerName = readField<std::optional<QString>>(statement, names);
    row.productName = readField<std::optional<QString>>(statement, names + 1);
    row.userName = readField<std::optional<QString>>(statement, names + 2);
    row.cancelledByName = readField<std::optional<QString>>(statement, names + 3);
    return row;
}

} // namespace db

// weighing containers

QList<WeighingContainer> AppDatabase::getAllWeighingContainers()
{
    return m_connection->run([](SQLite::Database &db) { return selectRows<WeighingContainer>(db, {}, {}); });
}

qint64 AppDatabase::insertWeighingContainer(const WeighingContainersCompanion &row)
{
    return m_connection->run(
        [write = toRowWrite(row)](SQLite::Database &db) { return insertRow(db, infoOf<WeighingContainer>(), write); });
}

void AppDatabase::updateWeighingContainer(const WeighingContainersCompanion &row)
{
    m_connection->run(
        [write = toRowWrite(row)](SQLite::Database &db) { updateById(db, infoOf<WeighingContainer>(), write); });
}

int AppDatabase::deleteWeighingContainer(qint64 id)
{
    return m_connection->run([id](SQLite::Database &db) { return deleteById(db, infoOf<WeighingContainer>(), id); });
}

// single-row tables

std::optional<CompanySetting> AppDatabase::getCompanySettings()
{
    // Without ORDER BY this returns the first row SQLite yields, and std::nullopt while the table
    // is empty.
    return m_connection->run([](SQLite::Database &db) { return selectOne<CompanySetting>(db, {}, {}); });
}

void AppDatabase::updateCompanySettings(const CompanySettingsCompanion &row)
{
    m_connection->run(
        [write = toRowWrite(row)](SQLite::Database &db) { saveSingleRow(db, infoOf<CompanySetting>(), write); });
}

std::optional<SerialPortSetting> AppDatabase::getSerialPortSettings()
{
    return m_connection->run([](SQLite::Database &db) { return selectOne<SerialPortSetting>(db, {}, {}); });
}

void AppDatabase::updateSerialPortSettings(const SerialPortSettingsCompanion &row)
{
    m_connection->run(
        [write = toRowWrite(row)](SQLite::Database &db) { saveSingleRow(db, infoOf<SerialPortSetting>(), write); });
}

// weighing form fields

QList<WeighingFormField> AppDatabase::getAllWeighingFormFields()
{
    return m_connection->run([](SQLite::Database &db) {
        // id breaks ties between fields with the same display_order, so the order stays stable.
        return selectRows<WeighingFormField>(db, QStringLiteral("ORDER BY \"display_order\" ASC, \"id\" ASC"), {});
    });
}

qint64 AppDatabase::insertWeighingFormField(const WeighingFormFieldsCompanion &row)
{
    return m_connection->run(
        [write = toRowWrite(row)](SQLite::Database &db) { return insertRow(db, infoOf<WeighingFormField>(), write); });
}

void AppDatabase::updateWeighingFormField(const WeighingFormFieldsCompanion &row)
{
    m_connection->run(
        [write = toRowWrite(row)](SQLite::Database &db) { updateById(db, infoOf<WeighingFormField>(), write); });
}

int AppDatabase::deleteWeighingFormField(qint64 id)
{
    return m_connection->run([id](SQLite::Database &db) { return deleteById(db, infoOf<WeighingFormField>(), id); });
}

// Rows that carry an id are updated and the rest are inserted. Fields missing from rows are left
// in the table. Everything runs in one IMMEDIATE transaction, so a validation error on any row
// throws before commit and rolls back the whole batch.
void AppDatabase::saveWeighingFormFields(const QList<WeighingFormFieldsCompanion> &rows)
{
    std::vector<RowWrite> writes;
    writes.reserve(rows.size());
    for (const auto &row : rows) {
        writes.push_back(toRowWrite(row));
    }
    m_connection->run([writes = std::move(writes)](SQLite::Database &db) {
        SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
        for (const auto &write : writes) {
            if (write.find("id")) {
                updateById(db, infoOf<WeighingFormField>(), write);
            } else {
                insertRow(db, infoOf<WeighingFormField>(), write);
            }
        }
        transaction.commit();
    });
}

} // namespace tarvola

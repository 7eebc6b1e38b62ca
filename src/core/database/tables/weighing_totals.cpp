/*
 * Keeps running totals of weighings in side tables: by status class and user, by product or farmer
 * with user, and by UTC day with user. Triggers on weighings update the totals inside the
 * statement that changes a row. Inserts add the new row, and deletes subtract the old one. Updates
 * subtract the old row and add the new one when a summed column changes. Each create function
 * makes its tables, fills them from stored rows with the same expressions the triggers use, and
 * then adds the triggers.
 */
#include "core/database/tables/weighing_totals.h"

#include <SQLiteCpp/Database.h>

#include <string>

namespace tarvola::db {

namespace {

// The status class of `row` (NEW, OLD or a table alias).
std::string classOf(const std::string &row)
{
    // Maps completed to 1, cancelled to 2 and any other status, NULL included, to 0. row is pasted
    // into the SQL as is, so it must be NEW, OLD or an alias such as w.
    return "CASE " + row + ".\"status\" WHEN 'completed' THEN 1 WHEN 'cancelled' THEN 2 ELSE 0 END";
}

std::string keyOf(const std::string &row, const char *column)
{
    // kNoIdKey replaces a NULL id, so rows without a user, product or farmer share one group and
    // the NOT NULL key columns accept them.
    return "COALESCE(" + row + ".\"" + column + "\", " + kNoIdKey + ")";
}

std::string netOf(const std::string &row)
{
    // A NULL net weight counts as 0, so the sums stay numeric.
    return "COALESCE(" + row + ".\"net_weight\", 0)";
}

std::string positiveRefractionOf(const std::string &row)
{
    // Only a positive refraction counts: 3.5 adds 3.5 to refraction_sum, while 0, -2 or NULL add
    // nothing.
    return "CASE WHEN " + row + ".\"refraction\" > 0 THEN " + row + ".\"refraction\" ELSE 0 END";
}

std::string isPositiveRefraction(const std::string &row)
{
    // The matching count is 1 for a positive refraction and 0 otherwise, so refractions counts
    // exactly the rows refraction_sum adds up.
    return "CASE WHEN " + row + ".\"refraction\" > 0 THEN 1 ELSE 0 END";
}

// A table of totals by name: the product's or the farmer's.
struct NamedTotals {
    const char *table;
    const char *key;    // its key column
    const char *column; // the weighings' column it sums by
};
// Each entry gets its own table, fill and trigger statements through the loops below.
const NamedTotals kNamedTotals[] = {
    {"weighing_product_totals", "product_key", "product_id"},
    {"weighing_farmer_totals", "farmer_key", "farmer_id"},
};

// The statements that add `row` to its groups.
std::string addSql(const std::string &row)
{
    // The group row is created holding one weighing on first use. When its primary key already
    // exists, ON CONFLICT adds this row's counts to it instead.
    std::string sql = "INSERT INTO \"weighing_totals\" (\"status_class\", \"user_key\", \"weighings\", \"net_weight\", "
                      "\"refractions\", \"refraction_sum\") VALUES (" +
                      classOf(row) + ", " + keyOf(row, "user_id") + ", 1, " + netOf(row) + ", " +
                      isPositiveRefraction(row) + ", " + positiveRefractionOf(row) +
                      ") ON CONFLICT DO UPDATE SET \"weighings\" = \"weighings\" + 1, \"net_weight\" = \"net_weight\" "
                      "+ excluded.\"net_weight\", \"refractions\" = \"refractions\" + excluded.\"refractions\", "
                      "\"refraction_sum\" = \"refraction_sum\" + excluded.\"refraction_sum\";\n";
    for (const NamedTotals &named : kNamedTotals) {
        // first_id keeps the lowest completed id; since status_class is in the key, only class 1
        // groups ever hold one. Example: first_id 12 with a new completed row 9 becomes 9, and
        // with 15 stays 12. A non-completed row brings NULL, and NULL < first_id is not true, so
        // first_id stays.
        sql += std::string("INSERT INTO \"") + named.table + "\" (\"status_class\", \"" + named.key +
               "\", \"user_key\", \"weighings\", \"net_weight\", \"first_id\") VALUES (" + classOf(row) + ", " +
               keyOf(row, named.column) + ", " + keyOf(row, "user_id") + ", 1, " + netOf(row) + ", CASE WHEN " + row +
               ".\"status\" = 'completed' THEN " + row +
               ".\"id\" END) ON CONFLICT DO UPDATE SET \"weighings\" = \"weighings\" + 1, \"net_weight\" = "
               "\"net_weight\" + excluded.\"net_weight\", \"first_id\" = CASE WHEN \"first_id\" IS NULL OR "
               "excluded.\"first_id\" < \"first_id\" THEN excluded.\"first_id\" ELSE \"first_id\" END;\n";
    }
    return sql;
}

// The statements that take `row` out of its groups. When it was the first
// weighing of a group, the next one is looked up among the rows as they are
// now (`row` is no longer among them, or no longer in that group unless it
// still belongs to it).
std::string removeSql(const std::string &row)
{
    const std::string totalsKey = "\"status_class\" = " + classOf(row) + " AND \"user_key\" = " + keyOf(row, "user_id");
    // A group is deleted by its count, not its weight, once its last weighing leaves. So no empty
    // row with a rounding residue in net_weight remains.
    std::string sql = "UPDATE \"weighing_totals\" SET \"weighings\" = \"weighings\" - 1, \"net_weight\" = "
                      "\"net_weight\" - " +
                      netOf(row) + ", \"refractions\" = \"refractions\" - " + isPositiveRefraction(row) +
                      ", \"refraction_sum\" = \"refraction_sum\" - " + positiveRefractionOf(row) + " WHERE " +
                      totalsKey + ";\n" + "DELETE FROM \"weighing_totals\" WHERE " + totalsKey +
                      " AND \"weighings\" <= 0;\n";
    for (const NamedTotals &named : kNamedTotals) {
        const std::string key = totalsKey + " AND \"" + named.key + "\" = " + keyOf(row, named.column);
        // The next first_id is looked up only when the removed row was the group's first. IS
        // matches NULL product, farmer or user ids, which keyOf folded into kNoIdKey. Example:
        // first_id 9 loses row 9 with completed rows 12 and 15 left, so it becomes 12.
        sql += std::string("UPDATE \"") + named.table +
               "\" SET \"weighings\" = \"weighings\" - 1, \"net_weight\" = " + "\"net_weight\" - " + netOf(row) +
               ", \"first_id\" = CASE WHEN \"first_id\" = " + row +
               ".\"id\" THEN (SELECT MIN(w.\"id\") FROM \"weighings\" w WHERE w.\"status\" = 'completed' AND w.\"" +
               named.column + "\" IS " + row + ".\"" + named.column + "\" AND w.\"user_id\" IS " + row +
               ".\"user_id\") ELSE \"first_id\" END WHERE " + key + ";\n" + "DELETE FROM \"" + named.table +
               "\" WHERE " + key + " AND \"weighings\" <= 0;\n";
    }
    return sql;
}

// The columns the totals read; an update that changes none of them leaves
// the totals as they are (and adds no rounding to their sums).
const std::initializer_list<const char *> kSummedColumns{"id",      "status",     "net_weight", "refraction",
                                                         "user_id", "product_id", "farmer_id"};

// A trigger that takes the old row out and puts the new one in when one of
// `columns` changed.
std::string updateTriggerSql(const char *name, const std::initializer_list<const char *> &columns,
                             const std::string &remove, const std::string &add)
{
    // For columns id and status, listed is "id", "status", and changed is OLD."id" IS NOT NEW."id"
    // OR OLD."status" IS NOT NEW."status". IS NOT treats a change to or from NULL as a change. The
    // WHEN skips updates that rewrite the same values, which UPDATE OF alone would still fire on.
    std::string listed;
    std::string changed;
    for (const char *column : columns) {
        if (!listed.empty()) {
            listed += ", ";
            changed += " OR ";
        }
        listed += std::string("\"") + column + "\"";
        changed += std::string("OLD.\"") + column + "\" IS NOT NEW.\"" + column + "\"";
    }
    // remove runs before add. A row that stays in its group is taken out and put back, and a row
    // that moves leaves its old group first.
    return std::string("CREATE TRIGGER \"") + name + "\" AFTER UPDATE OF " + listed + " ON \"weighings\" WHEN " +
           changed + " BEGIN\n" + remove + add + "END";
}

// The totals of the rows already stored, as the triggers would have made
// them.
void fillFromStoredRows(SQLite::Database &database)
{
    // TOTAL gives a float, and 0.0 on empty input, like the trigger sums. GROUP BY 1, 2 groups by
    // the class and user key expressions themselves.
    const std::string w = "w";
    database.exec("INSERT INTO \"weighing_totals\" (\"status_class\", \"user_key\", \"weighings\", \"net_weight\", "
                  "\"refractions\", \"refraction_sum\") SELECT " +
                  classOf(w) + ", " + keyOf(w, "user_id") + ", COUNT(*), TOTAL(" + netOf(w) + "), SUM(" +
                  isPositiveRefraction(w) + "), TOTAL(" + positiveRefractionOf(w) +
                  ") FROM \"weighings\" w GROUP BY 1, 2");
    for (const NamedTotals &named : kNamedTotals) {
        // MIN over the CASE gives the lowest completed id, or NULL for a group with none, as the
        // insert trigger would.
        database.exec(std::string("INSERT INTO \"") + named.table + "\" (\"status_class\", \"" + named.key +
                      "\", \"user_key\", \"weighings\", \"net_weight\", \"first_id\") SELECT " + classOf(w) + ", " +
                      keyOf(w, named.column) + ", " + keyOf(w, "user_id") + ", COUNT(*), TOTAL(" + netOf(w) +
                      "), MIN(CASE WHEN w.\"status\" = 'completed' THEN w.\"id\" END) FROM \"weighings\" w "
                      "GROUP BY 1, 2, 3");
    }
}

// The UTC day (days since 1970, rounded down) of `row`'s reference date.
std::string dayOf(const std::string &row)
{
    // Example: 90000 gives (3600 + 86400) % 86400 = 3600, then (90000 - 3600) / 86400 = 1. -1
    // gives 86399, then -86400 / 86400 = -1, so dates before 1970 round down too. With both dates
    // NULL the day is NULL.
    const std::string reference = "COALESCE(" + row + ".\"weighing_date2\", " + row + ".\"weighing_date1\")";
    return "((" + reference + " - (" + reference + " % 86400 + 86400) % 86400) / 86400)";
}

std::string dayKey(const std::string &row)
{
    return "\"status_class\" = " + classOf(row) + " AND \"day\" = " + dayOf(row) +
           " AND \"user_key\" = " + keyOf(row, "user_id");
}

std::string addToDaySql(const std::string &row)
{
    // A row without a date selects nothing and joins no day. The WHERE must stay even if the check
    // changes, because SQLite needs a WHERE between an INSERT's SELECT and its ON CONFLICT to
    // parse the upsert.
    return "INSERT INTO \"weighing_day_totals\" (\"status_class\", \"day\", \"user_key\", \"weighings\", "
           "\"net_weight\") SELECT " +
           classOf(row) + ", " + dayOf(row) + ", " + keyOf(row, "user_id") + ", 1, " + netOf(row) + " WHERE " +
           dayOf(row) +
           " IS NOT NULL ON CONFLICT DO UPDATE SET \"weighings\" = \"weighings\" + 1, \"net_weight\" = "
           "\"net_weight\" + excluded.\"net_weight\";\n";
}

std::string removeFromDaySql(const std::string &row)
{
    // A row without a date matches no group, since day = NULL is never true. So removing it
    // changes nothing, just as adding it did.
    return "UPDATE \"weighing_day_totals\" SET \"weighings\" = \"weighings\" - 1, \"net_weight\" = "
           "\"net_weight\" - " +
           netOf(row) + " WHERE " + dayKey(row) + ";\nDELETE FROM \"weighing_day_totals\" WHERE " + dayKey(row) +
           " AND \"weighings\" <= 0;\n";
}

// The columns the day totals read. Changing only refraction, product_id or farmer_id leaves the
// day totals untouched.
const std::initializer_list<const char *> kDayColumns{"id",      "status",         "net_weight",
                                                      "user_id", "weighing_date1", "weighing_date2"};

} // namespace

void createWeighingTotals(SQLite::Database &database)
{
    // The weighings table must exist, and these tables and triggers must not: plain CREATE throws
    // on either.
    database.exec("CREATE TABLE \"weighing_totals\" (\"status_class\" INTEGER NOT NULL, \"user_key\" INTEGER NOT NULL, "
                  "\"weighings\" INTEGER NOT NULL, \"net_weight\" REAL NOT NULL, \"refractions\" INTEGER NOT NULL, "
                  "\"refraction_sum\" REAL NOT NULL, PRIMARY KEY (\"status_class\", \"user_key\")) WITHOUT ROWID");
    for (const NamedTotals &named : kNamedTotals) {
        database.exec(std::string("CREATE TABLE \"") + named.table + "\" (\"status_class\" INTEGER NOT NULL, \"" +
                      named.key +
                      "\" INTEGER NOT NULL, \"user_key\" INTEGER NOT NULL, \"weighings\" INTEGER NOT NULL, "
                      "\"net_weight\" REAL NOT NULL, \"first_id\" INTEGER NULL, PRIMARY KEY (\"status_class\", \"" +
                      named.key + "\", \"user_key\")) WITHOUT ROWID");
    }
    // The fill runs before the triggers exist, so each stored row is counted by this pass alone.
    fillFromStoredRows(database);
    database.exec("CREATE TRIGGER \"weighing_totals_insert\" AFTER INSERT ON \"weighings\" BEGIN\n" + addSql("NEW") +
                  "END");
    database.exec("CREATE TRIGGER \"weighing_totals_delete\" AFTER DELETE ON \"weighings\" BEGIN\n" + removeSql("OLD") +
                  "END");
    database.exec(updateTriggerSql("weighing_totals_update", kSummedColumns, removeSql("OLD"), addSql("NEW")));
}

void createWeighingDayTotals(SQLite::Database &database)
{
    database.exec("CREATE TABLE \"weighing_day_totals\" (\"status_class\" INTEGER NOT NULL, \"day\" INTEGER NOT NULL, "
                  "\"user_key\" INTEGER NOT NULL, \"weighings\" INTEGER NOT NULL, \"net_weight\" REAL NOT NULL, "
                  "PRIMARY KEY (\"status_class\", \"day\", \"user_key\")) WITHOUT ROWID");
    const std::string w = "w";
    // Dateless rows are left out, as addToDaySql leaves them out.
    database.exec("INSERT INTO \"weighing_day_totals\" (\"status_class\", \"day\", \"user_key\", \"weighings\", "
                  "\"net_weight\") SELECT " +
                  classOf(w) + ", " + dayOf(w) + ", " + keyOf(w, "user_id") + ", COUNT(*), TOTAL(" + netOf(w) +
                  ") FROM \"weighings\" w WHERE " + dayOf(w) + " IS NOT NULL GROUP BY 1, 2, 3");
    // The triggers come after the fill, so rows already stored are not counted twice.
    database.exec("CREATE TRIGGER \"weighing_day_totals_insert\" AFTER INSERT ON \"weighings\" BEGIN\n" +
                  addToDaySql("NEW") + "END");
    database.exec("CREATE TRIGGER \"weighing_day_totals_delete\" AFTER DELETE ON \"weighings\" BEGIN\n" +
                  removeFromDaySql("OLD") + "END");
    database.exec(
        updateTriggerSql("weighing_day_totals_update", kDayColumns, removeFromDaySql("OLD"), addToDaySql("NEW")));
}

} // namespace tarvola::db

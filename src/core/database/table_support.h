#pragma once

// Building blocks shared by the table definitions under tables/: column
// metadata, the three-state column value of partial rows, conversions between
// C++ values and SQLite values, and the macros that turn one column list per
// table into its row record, its partial-row record and its metadata, so a
// table is described once.

#include <QDateTime>
#include <QList>
#include <QString>

#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace tarvola::db {

enum class ColumnKind { Integer, Text, Real, Boolean, DateTime };

struct ColumnInfo {
    const char *name;
    ColumnKind kind;
    bool nullable;
    bool hasDefault;
    int minLength; // 0: no rule
    int maxLength; // 0: no rule
    bool isId;

    // An insert must supply it: NOT NULL, no SQL default, not the row id.
    bool isRequired() const { return !nullable && !hasDefault && !isId; }
};

struct TableInfo {
    const char *name;
    std::vector<ColumnInfo> columns;

    // "a, b, c" in creation order, for SELECT lists: naming the columns keeps
    // reads independent of the physical order left by upgrades.
    QString selectList() const;
    const ColumnInfo *column(const QString &name) const;
};

// A value as SQLite stores it: NULL, integer, real or text.
using SqlValue = std::variant<std::monostate, qint64, double, QString>;

// Date-times are stored as whole seconds since the epoch, rounded toward the
// earlier second.
qint64 toEpochSeconds(const QDateTime &dateTime);
QDateTime fromEpochSeconds(qint64 seconds);

inline SqlValue toSql(qint64 value)
{
    return value;
}
inline SqlValue toSql(double value)
{
    return value;
}
inline SqlValue toSql(const QString &value)
{
    return value;
}
inline SqlValue toSql(bool value)
{
    return qint64(value ? 1 : 0);
}
inline SqlValue toSql(const QDateTime &value)
{
    return toEpochSeconds(value);
}

// One column of a partial row: absent (not written), NULL, or a value.
template <class T> class Value {
public:
    Value() = default;
    Value(T value) : m_state(State::Set), m_value(std::move(value)) {}
    Value(std::optional<T> value) : m_state(value ? State::Set : State::Null), m_value(value ? std::move(*value) : T{})
    {
    }
    // Lets string literals and other convertible values initialise a column.
    template <class U>
    requires(std::is_constructible_v<T, U> && !std::is_same_v<std::decay_t<U>, T> &&
             !std::is_same_v<std::decay_t<U>, std::optional<T>> && !std::is_same_v<std::decay_t<U>, std::nullopt_t>)
        Value(U &&value)
        : m_state(State::Set), m_value(std::forward<U>(value))
    {
    }
    Value(std::nullopt_t) : m_state(State::Null) {}

    static Value absent() { return Value(); }
    static Value null() { return Value(std::nullopt); }

    bool isPresent() const { return m_state != State::Absent; }
    bool isNull() const { return m_state == State::Null; }
    const T &value() const { return m_value; }

    SqlValue toSqlValue() const { return m_state == State::Set ? toSql(m_value) : SqlValue{}; }

    bool operator==(const Value &) const = default;

private:
    enum class State { Absent, Null, Set };
    State m_state = State::Absent;
    T m_value{};
};

// The supplied columns of a partial row, in table order.
struct RowWrite {
    struct Entry {
        const ColumnInfo *column;
        bool isNull;
        SqlValue value;
    };
    std::vector<Entry> entries;
    const Entry *find(const char *columnName) const;
};

template <class T, bool Nullable> using ColumnType = std::conditional_t<Nullable, std::optional<T>, T>;

// Reads one result column of the current row into a row-record field.
// Reads go straight to the C API: the result loops of large lists are the
// hot path of the data layer.
template <class T> T readColumn(sqlite3_stmt *statement, int index);

template <> inline qint64 readColumn<qint64>(sqlite3_stmt *statement, int index)
{
    return sqlite3_column_int64(statement, index);
}
template <> inline double readColumn<double>(sqlite3_stmt *statement, int index)
{
    return sqlite3_column_double(statement, index);
}
template <> inline QString readColumn<QString>(sqlite3_stmt *statement, int index)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, index));
    return QString::fromUtf8(text, sqlite3_column_bytes(statement, index));
}
template <> inline bool readColumn<bool>(sqlite3_stmt *statement, int index)
{
    return sqlite3_column_int64(statement, index) != 0;
}
template <> inline QDateTime readColumn<QDateTime>(sqlite3_stmt *statement, int index)
{
    return fromEpochSeconds(sqlite3_column_int64(statement, index));
}

template <class T> struct IsOptional : std::false_type {
};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {
};

template <class Field> Field readField(sqlite3_stmt *statement, int index)
{
    if constexpr (IsOptional<Field>::value) {
        if (sqlite3_column_type(statement, index) == SQLITE_NULL) {
            return std::nullopt;
        }
        return readColumn<typename Field::value_type>(statement, index);
    } else {
        return readColumn<Field>(statement, index);
    }
}

void bindValue(SQLite::Statement &statement, int index, const SqlValue &value);

template <class T> constexpr ColumnKind kindOf()
{
    if constexpr (std::is_same_v<T, qint64>) {
        return ColumnKind::Integer;
    } else if constexpr (std::is_same_v<T, double>) {
        return ColumnKind::Real;
    } else if constexpr (std::is_same_v<T, bool>) {
        return ColumnKind::Boolean;
    } else if constexpr (std::is_same_v<T, QDateTime>) {
        return ColumnKind::DateTime;
    } else {
        return ColumnKind::Text;
    }
}

} // namespace tarvola::db

// Column list entries are
//   X(field, "column_name", CppType, nullable, hasDefault, minLength, maxLength)
// CppType is one of qint64, double, QString, bool, QDateTime.

#define TARVOLA_ROW_FIELD(field_, sqlName_, type_, nullable_, hasDefault_, minLength_, maxLength_)                     \
    ::tarvola::db::ColumnType<type_, nullable_> field_{};
#define TARVOLA_COMPANION_FIELD(field_, sqlName_, type_, nullable_, hasDefault_, minLength_, maxLength_)               \
    ::tarvola::db::Value<type_> field_;
#define TARVOLA_COLUMN_INFO(field_, sqlName_, type_, nullable_, hasDefault_, minLength_, maxLength_)                   \
    ::tarvola::db::ColumnInfo{sqlName_,   ::tarvola::db::kindOf<type_>(),    nullable_, hasDefault_, minLength_,       \
                              maxLength_, std::string_view(sqlName_) == "id"},
#define TARVOLA_READ_FIELD(field_, sqlName_, type_, nullable_, hasDefault_, minLength_, maxLength_)                    \
    row.field_ = ::tarvola::db::readField<::tarvola::db::ColumnType<type_, nullable_>>(statement, index++);
#define TARVOLA_WRITE_FIELD(field_, sqlName_, type_, nullable_, hasDefault_, minLength_, maxLength_)                   \
    if (companion.field_.isPresent()) {                                                                                \
        write.entries.push_back(                                                                                       \
            {info.column(QStringLiteral(sqlName_)), companion.field_.isNull(), companion.field_.toSqlValue()});        \
    }

// Declares the row record `Row`, the partial-row record `Companion` and, for
// both, the table metadata and the conversions used by AppDatabase.
#define TARVOLA_DECLARE_TABLE(Row, Companion, COLUMNS)                                                                 \
    struct Row {                                                                                                       \
        COLUMNS(TARVOLA_ROW_FIELD)                                                                                     \
        bool operator==(const Row &) const = default;                                                                  \
    };                                                                                                                 \
    struct Companion {                                                                                                 \
        COLUMNS(TARVOLA_COMPANION_FIELD)                                                                               \
        bool operator==(const Companion &) const = default;                                                            \
    };                                                                                                                 \
    const ::tarvola::db::TableInfo &tableInfo(const Row *);                                                            \
    Row readRow(const Row *, sqlite3_stmt *statement);                                                                 \
    ::tarvola::db::RowWrite toRowWrite(const Companion &companion);

#define TARVOLA_DEFINE_TABLE(Row, Companion, COLUMNS, sqlName)                                                         \
    const ::tarvola::db::TableInfo &tableInfo(const Row *)                                                             \
    {                                                                                                                  \
        static const ::tarvola::db::TableInfo info{sqlName, {COLUMNS(TARVOLA_COLUMN_INFO)}};                           \
        return info;                                                                                                   \
    }                                                                                                                  \
    Row readRow(const Row *, sqlite3_stmt *statement)                                                                  \
    {                                                                                                                  \
        Row row;                                                                                                       \
        int index = 0;                                                                                                 \
        COLUMNS(TARVOLA_READ_FIELD)                                                                                    \
        return row;                                                                                                    \
    }                                                                                                                  \
    ::tarvola::db::RowWrite toRowWrite(const Companion &companion)                                                     \
    {                                                                                                                  \
        const auto &info = tableInfo(static_cast<const Row *>(nullptr));                                               \
        ::tarvola::db::RowWrite write;                                                                                 \
        COLUMNS(TARVOLA_WRITE_FIELD)                                                                                   \
        return write;                                                                                                  \
    }

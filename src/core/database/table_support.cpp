#include "core/database/table_support.h"

#include <cstring>

namespace tarvola::db {

QString TableInfo::selectList() const
{
    QStringList names;
    for (const auto &column : columns) {
        names << QStringLiteral("\"%1\"").arg(QLatin1String(column.name));
    }
    return names.join(QStringLiteral(", "));
}

const ColumnInfo *TableInfo::column(const QString &name) const
{
    for (const auto &column : columns) {
        if (name == QLatin1String(column.name)) {
            return &column;
        }
    }
    return nullptr;
}

const RowWrite::Entry *RowWrite::find(const char *columnName) const
{
    for (const auto &entry : entries) {
        if (std::strcmp(entry.column->name, columnName) == 0) {
            return &entry;
        }
    }
    return nullptr;
}

qint64 toEpochSeconds(const QDateTime &dateTime)
{
    const qint64 milliseconds = dateTime.toMSecsSinceEpoch();
    // Floor division: an instant before 1970 with milliseconds still rounds
    // toward the earlier second.
    qint64 seconds = milliseconds / 1000;
    if (milliseconds % 1000 < 0) {
        --seconds;
    }
    return seconds;
}

QDateTime fromEpochSeconds(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
}

void bindValue(SQLite::Statement &statement, int index, const SqlValue &value)
{
    std::visit(
        [&](const auto &held) {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                statement.bind(index);
            } else if constexpr (std::is_same_v<T, qint64>) {
                statement.bind(index, static_cast<int64_t>(held));
            } else if constexpr (std::is_same_v<T, double>) {
                statement.bind(index, held);
            } else {
                // bind() copies the text (SQLITE_TRANSIENT).
                statement.bind(index, held.toStdString());
            }
        },
        value);
}

} // namespace tarvola::db

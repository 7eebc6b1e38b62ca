#include "core/database/table_support.h"

#include <array>
#include <cstring>
#include <limits>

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
    // A local date-time at that instant. Building a Qt::LocalTime value costs
    // a time-zone look-up each time (microseconds when TZ is unset, which
    // dominated reading large lists), so the local offset of each hour is
    // looked up once and kept in a small direct-mapped cache, and the value
    // carries it as a fixed offset: same instant, same local wall-clock
    // fields; equality compares instants.
    struct Slot {
        qint64 hour = std::numeric_limits<qint64>::min();
        int offset = 0;
    };
    thread_local std::array<Slot, 1024> cache;
    const qint64 hour = seconds >= 0 ? seconds / 3600 : (seconds - 3599) / 3600;
    Slot &slot = cache[std::size_t(hour) % cache.size()];
    if (slot.hour != hour) {
        const int offset = QDateTime::fromSecsSinceEpoch(hour * 3600, Qt::LocalTime).offsetFromUtc();
        // An offset change inside the hour (a zone switching at :30) is not
        // cached: that hour always takes the exact look-up.
        if (QDateTime::fromSecsSinceEpoch(hour * 3600 + 3599, Qt::LocalTime).offsetFromUtc() != offset) {
            return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
        }
        slot = {hour, offset};
    }
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::OffsetFromUTC, slot.offset);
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

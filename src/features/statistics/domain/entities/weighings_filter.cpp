/*
 * Filters one loaded list of weighing records. PreparedWeighings sorts the records once, newest
 * first by reference date, and keeps, per sorted position, the date in milliseconds, the
 * lower-cased farmer and product names and the status, together with the sorted distinct names.
 * select walks those parallel arrays and keeps the positions that pass every set field. It returns
 * a WeighingsSelection that shares the sorted list rather than copying records. filterWeighings
 * runs both steps and copies the result; the status labels and the reference-date rule live here
 * too.
 */
#include "features/statistics/domain/entities/weighings_filter.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>
#include <numeric>

namespace tarvola {

namespace {

// The smallest qint64, so the descending sort puts undated records after every dated one; select
// also tests for it by name, so such a record never passes a date bound.
constexpr qint64 kNoDate = std::numeric_limits<qint64>::min();

bool isSet(const std::optional<QString> &name)
{
    return name.has_value() && !name->isEmpty();
}

// Names repeat over thousands of records: lower-case each distinct name
// once and share the result.
class LowerCaseCache {
public:
    // An absent name gives a null string, which select relies on to reject it. A present name is
    // looked up first, so each distinct spelling is lower-cased only once.
    QString key(const std::optional<QString> &name)
    {
        if (!name) {
            return QString();
        }
        auto found = m_keys.constFind(*name);
        if (found == m_keys.constEnd()) {
            found = m_keys.insert(*name, name->toLower());
        }
        return *found;
    }

private:
    QHash<QString, QString> m_keys;
};

QStringList sortedDistinct(const QSet<QString> &names)
{
    QStringList sorted(names.cbegin(), names.cend());
    // Character code order, not the locale's: capitals come first.
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

} // namespace

bool WeighingsFilter::hasAnyField() const
{
    return startDate.has_value() || endDate.has_value() || isSet(farmerName) || isSet(productName) ||
           status.has_value() || isSet(stationCode);
}

QString weighingStatusLabel(WeighingStatus status)
{
    switch (status) {
    case WeighingStatus::inProgress:
        return QStringLiteral("En attente");
    case WeighingStatus::completed:
        return QStringLiteral("Terminée");
    case WeighingStatus::cancelled:
        return QStringLiteral("Annulée");
    }
    return QStringLiteral("En attente");
}

QString weighingStatusCountCaption(WeighingStatus status)
{
    switch (status) {
    case WeighingStatus::inProgress:
        return weighingStatusLabel(status);
    case WeighingStatus::completed:
        return QStringLiteral("Terminées");
    case WeighingStatus::cancelled:
        return QStringLiteral("Annulées");
    }
    return weighingStatusLabel(status);
}

std::optional<QDateTime> weighingReferenceDate(const WeighingEntity &weighing)
{
    // The second weighing's date wins when present; otherwise the first one is returned as it
    // stands, possibly empty.
    if (weighing.weighingDate2) {
        return weighing.weighingDate2;
    }
    return weighing.weighingDate1;
}

WeighingsSelection::WeighingsSelection(QList<WeighingEntity> records) : m_records(std::move(records))
{
}

WeighingsSelection::WeighingsSelection(QList<WeighingEntity> records, QList<qsizetype> rows)
    : m_records(std::move(records)), m_rows(std::move(rows)), m_identity(false)
{
}

QList<WeighingEntity> WeighingsSelection::toList() const
{
    // An identity selection already holds the chosen records in order, so the shared list itself
    // is returned.
    if (m_identity) {
        return m_records;
    }
    QList<WeighingEntity> list;
    list.reserve(m_rows.size());
    for (const qsizetype row : m_rows) {
        list.append(m_records.at(row));
    }
    return list;
}

PreparedWeighings::PreparedWeighings(QList<WeighingEntity> records)
{
    const qsizetype count = records.size();
    // Keys are computed once before sorting, so the comparator compares plain integers instead of
    // recomputing dates.
    std::vector<qint64> keys(count);
    for (qsizetype i = 0; i < count; ++i) {
        const auto date = weighingReferenceDate(records.at(i));
        keys[i] = date ? date->toMSecsSinceEpoch() : kNoDate;
    }
    // Newest first; kNoDate is the smallest key, so undated records come
    // last. Stable: equal dates keep the order in which they were read.
    std::vector<qsizetype> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&keys](qsizetype a, qsizetype b) { return keys[a] > keys[b]; });

    m_records.reserve(count);
    m_referenceMs.reserve(count);
    m_farmerKeys.reserve(count);
    m_productKeys.reserve(count);
    m_statuses.reserve(count);
    LowerCaseCache lowerCase;
    QSet<QString> farmers;
    QSet<QString> products;
    // Every vector is filled in sorted order, so index i of each one describes m_records[i], which
    // select depends on.
    for (const qsizetype from : order) {
        const WeighingEntity &record = records.at(from);
        m_records.append(record);
        m_referenceMs.push_back(keys[from]);
        m_farmerKeys.push_back(lowerCase.key(record.farmerName));
        m_productKeys.push_back(lowerCase.key(record.productName));
        m_statuses.push_back(record.status);
        if (isSet(record.farmerName)) {
            farmers.insert(*record.farmerName);
        }
        if (isSet(record.productName)) {
            products.insert(*record.productName);
        }
    }
    m_farmerNames = sortedDistinct(farmers);
    m_productNames = sortedDistinct(products);
}

WeighingsSelection PreparedWeighings::select(const WeighingsFilter &filter) const
{
    const bool byStart = filter.startDate.has_value();
    const bool byEnd = filter.endDate.has_value();
    // Local day bounds: from 00:00:00.000 of the first day to 23:59:59.000
    // of the last one; a record later within that last second is outside.
    const qint64 from = byStart ? QDateTime(*filter.startDate, QTime(0, 0)).toMSecsSinceEpoch() : 0;
    // Without a bound its value stays 0, unused, because byStart or byEnd guards every comparison.
    const qint64 to = byEnd ? QDateTime(*filter.endDate, QTime(23, 59, 59)).toMSecsSinceEpoch() : 0;
    const bool byFarmer = isSet(filter.farmerName);
    const bool byProduct = isSet(filter.productName);
    const QString farmerKey = byFarmer ? filter.farmerName->toLower() : QString();
    const QString productKey = byProduct ? filter.productName->toLower() : QString();
    const bool byStation = isSet(filter.stationCode);

    QList<qsizetype> rows;
    // Empty names count as unset here, as in byFarmer and byProduct, so a filter holding only
    // empty names returns the whole shared list.
    if (!filter.hasAnyField()) {
        return WeighingsSelection(m_records);
    }
    rows.reserve(m_records.size());
    for (qsizetype i = 0; i < m_records.size(); ++i) {
        const qint64 key = m_referenceMs[i];
        // Once either bound is set, undated records are dropped, even though kNoDate would already
        // fail a start bound.
        if ((byStart || byEnd) && key == kNoDate) {
            continue;
        }
        // When the start date is after the end date, from exceeds to, so no key satisfies both
        // tests. For example, a start of the 16th and an end of the 15th select nothing.
        if (byStart && key < from) {
            continue;
        }
        if (byEnd && key > to) {
            continue;
        }
        // A null key (no name) never equals a non-empty filter name.
        if (byFarmer && (m_farmerKeys[i].isNull() || m_farmerKeys[i] != farmerKey)) {
            continue;
        }
        if (byProduct && (m_productKeys[i].isNull() || m_productKeys[i] != productKey)) {
            continue;
        }
        if (filter.status && m_statuses[i] != *filter.status) {
            continue;
        }
        // The station is compared exactly on the record itself, without lower-casing or a
        // precomputed key.
        if (byStation && m_records.at(i).stationCode != filter.stationCode) {
            continue;
        }
        rows.append(i);
    }
    // Capacity was reserved for every record, and usually fewer are kept, so the excess is
    // released before the selection holds the list.
    rows.squeeze();
    return WeighingsSelection(m_records, std::move(rows));
}

QList<WeighingEntity> filterWeighings(const QList<WeighingEntity> &records, const WeighingsFilter &filter)
{
    // Each call sorts and computes keys anew, then copies the chosen records out of the shared
    // list.
    return PreparedWeighings(records).select(filter).toList();
}

} // namespace tarvola

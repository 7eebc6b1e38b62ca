#pragma once

#include "features/weighings/domain/entities/weighing_entity.h"

#include <QDate>
#include <QList>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace tarvola {

// What the weighings list is narrowed to. Every field is optional and the
// empty filter selects everything; the fields combine with "and". A name
// that is set but empty counts as not set.
struct WeighingsFilter {
    std::optional<QDate> startDate;     // first day of the period, from 00:00:00
    std::optional<QDate> endDate;       // last day of the period, up to 23:59:59.000
    std::optional<QString> farmerName;  // compared after lower-casing both sides
    std::optional<QString> productName; // likewise
    std::optional<WeighingStatus> status;
    // One station's records only (its code, compared exactly); for the head
    // office's list of every station. Set but empty counts as not set.
    std::optional<QString> stationCode;

    // True when at least one field narrows the list.
    bool hasAnyField() const;
    bool operator==(const WeighingsFilter &) const = default;
};

// The words a user reads for a status: "En attente", "Terminée", "Annulée".
QString weighingStatusLabel(WeighingStatus status);
// The caption under a count of weighings in a status: "En attente",
// "Terminées", "Annulées" (cards and document summaries).
QString weighingStatusCountCaption(WeighingStatus status);

// The date a record is placed and filtered by: its second weighing's date
// when it has one, else its first weighing's date, else none.
std::optional<QDateTime> weighingReferenceDate(const WeighingEntity &weighing);

// An ordered choice of records out of one loaded list, without copying the
// records: it shares the list (implicitly shared, read-only) and keeps the
// positions of the chosen rows. Safe to hand to another thread.
class WeighingsSelection {
public:
    WeighingsSelection() = default;
    // Every record of `records`, in their order.
    explicit WeighingsSelection(QList<WeighingEntity> records);
    WeighingsSelection(QList<WeighingEntity> records, QList<qsizetype> rows);

    qsizetype size() const { return m_identity ? m_records.size() : m_rows.size(); }
    bool isEmpty() const { return size() == 0; }
    const WeighingEntity &at(qsizetype index) const
    {
        return m_identity ? m_records.at(index) : m_records.at(m_rows.at(index));
    }
    // A copy of the chosen records, in order.
    QList<WeighingEntity> toList() const;

    bool operator==(const WeighingsSelection &) const = default;

private:
    QList<WeighingEntity> m_records;
    QList<qsizetype> m_rows;
    bool m_identity = true;
};

// All records of one load, made ready for repeated filtering: sorted once,
// newest first by reference date (records without one last, equal dates in
// load order), with the values the filter compares computed once. Built off
// the user-interface thread; immutable afterwards, so it can be shared.
class PreparedWeighings {
public:
    explicit PreparedWeighings(QList<WeighingEntity> records);

    // The loaded records, sorted as above.
    const QList<WeighingEntity> &records() const { return m_records; }
    // Distinct non-empty farmer names of all records, ascending by character
    // code (capitals before small letters); the same for products.
    const QStringList &farmerNames() const { return m_farmerNames; }
    const QStringList &productNames() const { return m_productNames; }

    // The records that `filter` selects, newest first. Reads no database.
    WeighingsSelection select(const WeighingsFilter &filter) const;

private:
    QList<WeighingEntity> m_records;
    std::vector<qint64> m_referenceMs;  // per record; kNoDate when none
    std::vector<QString> m_farmerKeys;  // lower-cased farmerName, null when absent
    std::vector<QString> m_productKeys; // lower-cased productName, null when absent
    std::vector<WeighingStatus> m_statuses;
    QStringList m_farmerNames;
    QStringList m_productNames;
};

// The pure form of the list's filtering: the records of `records` that
// `filter` selects, newest first by reference date, records without a date
// last. A start date after the end date selects nothing.
QList<WeighingEntity> filterWeighings(const QList<WeighingEntity> &records, const WeighingsFilter &filter);

} // namespace tarvola

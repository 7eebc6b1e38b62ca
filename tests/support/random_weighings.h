#pragma once

// Random bases of weighings for the reporting tests: catalogues with awkward
// names, then weighings around a "now" with every awkward value the reports
// must handle: names missing, empty, repeated under two ids, differing only
// in letter case or pointing at a deleted row; dates missing, at midnight,
// in the last second of a day, after "now", equal; refractions of every
// sign; unknown status texts; three users and none; then completions,
// voids, edits, deletions and catalogue changes made after it was written.

#include "core/database/app_database.h"
#include "features/statistics/domain/entities/weighings_filter.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QStringList>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <optional>
#include <string>

namespace tarvola::testing {

inline const QStringList kProductNames{"Cacao", "Café", "cacao", "", "Non spécifié", "Cacao", "Hévéa"};
inline const QStringList kFarmerNames{"Élodie Kouassi", "élodie kouassi", "Awa", "", "Yao", "AWA", "Zoé"};
inline const QStringList kStatuses{"completed", "completed", "completed", "in_progress", "cancelled", "", "archived"};

// A random base: catalogues with awkward names, then weighings around `now`.
class RandomBase {
public:
    RandomBase(AppDatabase &database, quint32 seed, const QDateTime &now) : m_random(seed), m_now(now)
    {
        database.runInDatabaseThread([this](SQLite::Database &raw) {
            _fill(raw);
            _change(raw);
        });
    }

private:
    int _pick(int count) { return int(m_random.bounded(count)); }
    bool _chance(int percent) { return _pick(100) < percent; }

    // A moment near now: whole days before or after, at midnight, in the
    // last second of a day, or any second; sometimes none.
    std::optional<qint64> _moment()
    {
        if (_chance(8)) {
            return std::nullopt;
        }
        const QDate day = m_now.date().addDays(_pick(45) - 40);
        QTime time;
        switch (_pick(4)) {
        case 0:
            time = QTime(0, 0);
            break;
        case 1:
            time = QTime(23, 59, 59);
            break;
        default:
            time = QTime(0, 0).addSecs(_pick(86400));
        }
        // Ties: several weighings at the very same second.
        if (!m_lastMoments.isEmpty() && _chance(15)) {
            return m_lastMoments.at(_pick(int(m_lastMoments.size())));
        }
        const qint64 moment = QDateTime(day, time).toSecsSinceEpoch();
        m_lastMoments << moment;
        return moment;
    }

    // Weights in half kilograms, so that sums in any order are exact.
    std::optional<double> _weight(int most)
    {
        return _chance(10) ? std::nullopt : std::optional<double>(_pick(most * 2) / 2.0);
    }

    void _fill(SQLite::Database &raw)
    {
        for (int user = 1; user <= 3; ++user) {
            raw.exec("INSERT INTO users (username, password_hash, role) VALUES ('user" + std::to_string(user) +
                     "', 'h', 'operator')");
        }
        SQLite::Statement product(raw, "INSERT INTO products (name) VALUES (?)");
        for (const QString &name : kProductNames) {
            product.bind(1, name.toStdString());
            product.exec();
            product.reset();
        }
        SQLite::Statement farmer(raw, "INSERT INTO farmers (name) VALUES (?)");
        for (const QString &name : kFarmerNames) {
            farmer.bind(1, name.toStdString());
            farmer.exec();
            farmer.reset();
        }
        SQLite::Statement insert(raw, "INSERT INTO weighings (weighing_code, weighing_date1, weight1, weighing_date2, "
                                      "net_weight, refraction, farmer_id, product_id, user_id, status) VALUES "
                                      "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        const int count = _pick(160);
        for (int i = 0; i < count; ++i) {
            const QString status = kStatuses.at(_pick(int(kStatuses.size())));
            insert.bind(1, QStringLiteral("C-%1").arg(i).toStdString());
            bindOptional(insert, 2, _moment());
            bindOptional(insert, 3, _weight(3000));
            // Some completed weighings have no second date, some in
            // progress have one (a file edited by hand).
            bindOptional(insert, 4, status == QLatin1String("completed") || _chance(10) ? _moment() : std::nullopt);
            bindOptional(insert, 5, _weight(2000));
            const double refractions[] = {-5.0, 0.0, 2.5, 5.0, 10.0};
            bindOptional(insert, 6, _chance(25) ? std::nullopt : std::optional<double>(refractions[_pick(5)]));
            // Ids 1..7 exist; 9 was deleted; none at all.
            const int farmerId = _pick(9);
            bindOptional(insert, 7, farmerId == 0 ? std::nullopt : std::optional<qint64>(farmerId == 8 ? 9 : farmerId));
            const int productId = _pick(9);
            bindOptional(insert, 8,
                         productId == 0 ? std::nullopt : std::optional<qint64>(productId == 8 ? 9 : productId));
            const int userId = _pick(4);
            bindOptional(insert, 9, userId == 0 ? std::nullopt : std::optional<qint64>(userId));
            insert.bind(10, status.toStdString());
            insert.exec();
            insert.reset();
        }
    }

    // Then what a station does to its weighings afterwards, one statement
    // at a time: completions, voids, edits of the weight, the refraction,
    // the product, the farmer or the user, deletions, a void of several
    // weighings at once, marks that change nothing counted, and catalogue
    // changes (archived, renamed, deleted).
    void _change(SQLite::Database &raw)
    {
        const int count = _pick(40);
        for (int i = 0; i < count; ++i) {
            const qint64 id = 1 + _pick(170); // sometimes no such weighing
            auto run = [&raw](const std::string &sql, std::initializer_list<std::optional<double>> values) {
                SQLite::Statement statement(raw, sql);
                int index = 1;
                for (const std::optional<double> &value : values) {
                    bindOptional(statement, index++, value);
                }
                statement.exec();
            };
            auto someId = [this](int most) {
                const int picked = _pick(most + 1);
                return picked == 0 ? std::nullopt : std::optional<double>(picked);
            };
            const std::optional<double> weighing{double(id)};
            switch (_pick(10)) {
            case 0: {
                const std::optional<qint64> at = _moment();
                run("UPDATE weighings SET status = 'completed', weighing_date2 = ?, net_weight = ? WHERE id = ?",
                    {at ? std::optional<double>(double(*at)) : std::nullopt, _weight(2000), weighing});
                break;
            }
            case 1:
                run("UPDATE weighings SET status = 'cancelled' WHERE id = ?", {weighing});
                break;
            case 2:
                run("UPDATE weighings SET net_weight = ?, refraction = ? WHERE id = ?",
                    {_weight(2000), std::optional<double>(_pick(5) * 2.5 - 5.0), weighing});
                break;
            case 3:
                run("UPDATE weighings SET product_id = ? WHERE id = ?", {someId(9), weighing});
                break;
            case 4:
                run("UPDATE weighings SET farmer_id = ?, user_id = ? WHERE id = ?", {someId(9), someId(3), weighing});
                break;
            case 5:
                run("DELETE FROM weighings WHERE id = ?", {weighing});
                break;
            case 6:
                run("UPDATE weighings SET status = 'cancelled' WHERE status = 'completed' AND user_id IS ? AND "
                    "product_id IS ?",
                    {someId(3), someId(7)});
                break;
            case 7:
                run("UPDATE weighings SET sync_status = 'synced', ticket_issued_at = 1, status = status WHERE id = ?",
                    {weighing});
                break;
            case 8:
                run("UPDATE weighings SET status = 'in_progress', weighing_date2 = NULL WHERE id = ?", {weighing});
                break;
            default:
                run(std::array{"UPDATE products SET is_archived = 1 WHERE id = ?",
                               "UPDATE farmers SET name = 'Awa' WHERE id = ?",
                               "DELETE FROM products WHERE id = ?"}[_pick(3)],
                    {someId(7)});
            }
        }
    }

    template <class T> static void bindOptional(SQLite::Statement &statement, int index, const std::optional<T> &value)
    {
        if (!value) {
            statement.bind(index);
        } else if constexpr (std::is_same_v<T, double>) {
            statement.bind(index, *value);
        } else {
            statement.bind(index, static_cast<int64_t>(*value));
        }
    }

    QRandomGenerator m_random;
    QDateTime m_now;
    QList<qint64> m_lastMoments;
};

// Moments that the calendar rules turn on: a Monday, the first of a month,
// midnight itself, the days the clocks change in the test's zone.
inline QList<QDateTime> interestingNows()
{
    return {QDateTime(QDate(2024, 3, 15), QTime(10, 0)),       QDateTime(QDate(2024, 3, 18), QTime(0, 0)),
            QDateTime(QDate(2024, 4, 1), QTime(8, 30)),        QDateTime(QDate(2024, 3, 31), QTime(3, 30)),
            QDateTime(QDate(2024, 10, 27), QTime(23, 59, 59)), QDateTime(QDate(2024, 11, 4), QTime(12, 0)),
            QDateTime(QDate(2025, 1, 1), QTime(0, 0, 1))};
}

// A filter of the weighings list as a user might set it, at random: dates
// around `today` (either bound alone, or a start after the end), names in
// another letter case or absent from the base, each status.
inline WeighingsFilter randomListFilter(QRandomGenerator &random, const QDate &today)
{
    static const QStringList names{"awa", "ÉLODIE KOUASSI", "Yao", "zoé", "Inconnu", "cacao", "CAFÉ", "hévéa"};
    WeighingsFilter filter;
    if (random.bounded(3) == 0) {
        filter.startDate = today.addDays(int(random.bounded(50)) - 42);
    }
    if (random.bounded(3) == 0) {
        filter.endDate = today.addDays(int(random.bounded(50)) - 42);
    }
    if (random.bounded(4) == 0) {
        filter.farmerName = names.at(int(random.bounded(names.size())));
    }
    if (random.bounded(4) == 0) {
        filter.productName = names.at(int(random.bounded(names.size())));
    }
    if (random.bounded(3) == 0) {
        filter.status = WeighingStatus(random.bounded(3));
    }
    return filter;
}

} // namespace tarvola::testing

#pragma once

// The seeded database file shared by the benchmark programs, built once per
// program in a temporary directory: TARVOLA_BENCH_WEIGHINGS weighings
// (100,000 by default; 10000, 100000 and 1000000 are the sizes reported),
// 300 a day on the days that end on the benchmark's "now" (so today, this
// week, this month and the chart's 30 days all hold weighings), one in 500
// still in progress and one in 997 cancelled; 2,000 farmers, 50 products and
// 10 users. One transaction and prepared statements: a million rows take a
// few seconds.
#include "core/database/app_database.h"
#include "core/database/weighing_reports.h"

#include <QDir>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace tarvola::bench {

inline QDateTime benchNow()
{
    return QDateTime(QDate(2024, 3, 15), QTime(10, 0));
}

class FixedClock final : public Clock {
public:
    QDateTime now() const override { return benchNow(); }
};

inline int seededWeighings()
{
    const char *size = std::getenv("TARVOLA_BENCH_WEIGHINGS");
    const int parsed = size ? std::atoi(size) : 0;
    return parsed > 0 ? parsed : 100000;
}

struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<AppDatabase> database;
    std::string path;
    int weighings = seededWeighings();

    Fixture()
    {
        const QString directory = dir.path();
        database =
            std::make_shared<AppDatabase>(std::make_shared<db::DatabaseConnection>([directory] { return directory; }),
                                          std::make_shared<FixedClock>());
        path = QDir(directory).filePath("tarvola.db").toStdString();
        seed();
    }

    void seed()
    {
        const int count = weighings;
        database->runInDatabaseThread([count](SQLite::Database &raw) {
            raw.exec("BEGIN");
            for (int i = 1; i <= 10; ++i) {
                raw.exec("INSERT INTO users (username, password_hash, role) VALUES ('user" + std::to_string(i) +
                         "', 'hash', 'operator')");
            }
            for (int i = 1; i <= 50; ++i) {
                raw.exec("INSERT INTO products (name, unit_price) VALUES ('Produit " + std::to_string(i) +
                         "', 1250.5)");
            }
            SQLite::Statement farmer(raw,
                                     "INSERT INTO farmers (name, phone, address) VALUES (?, '0700000000', 'Soubré')");
            for (int i = 1; i <= 2000; ++i) {
                farmer.bind(1, "Planteur " + std::to_string(i));
                farmer.exec();
                farmer.reset();
            }
            SQLite::Statement weighing(
                raw,
                "INSERT INTO weighings (weighing_code, weighing_date1, weight1, weighing_date2, weight2, net_weight, "
                "refraction, refracted_weight, container, farmer_id, user_id, product_id, product_price, status, "
                "custom_fields) VALUES (?, ?, ?, ?, ?, ?, 5, ?, 'Sac', ?, ?, ?, 1250.5, ?, '{\"humidite\":7.5}')");
            const int days = (count + 299) / 300;
            const QDate first = benchNow().date().addDays(1 - days);
            QDate day;
            qint64 dayStart = 0;
            std::string prefix;
            for (int i = 0; i < count; ++i) {
                if (i % 300 == 0) {
                    day = first.addDays(i / 300);
                    dayStart = QDateTime(day, QTime(7, 0)).toSecsSinceEpoch();
                    prefix = day.toString("yyyyMMdd").toStdString() + "-";
                }
                char number[16];
                std::snprintf(number, sizeof number, "%04d", i % 300 + 1);
                const bool cancelled = i % 997 == 1;
                const bool completed = i % 500 != 0 && !cancelled;
                const qint64 firstAt = dayStart + (i % 300) * 60;
                weighing.bind(1, prefix + number);
                weighing.bind(2, static_cast<int64_t>(firstAt));
                weighing.bind(3, 1500.0 + i % 700);
                if (completed) {
                    weighing.bind(4, static_cast<int64_t>(firstAt + 900));
                    weighing.bind(5, 300.0);
                    weighing.bind(6, 1200.0 + i % 700);
                    weighing.bind(7, (1200.0 + i % 700) * 0.95);
                } else {
                    weighing.bind(4);
                    weighing.bind(5);
                    weighing.bind(6);
                    weighing.bind(7);
                }
                weighing.bind(8, i % 2000 + 1);
                weighing.bind(9, i % 10 + 1);
                weighing.bind(10, i % 50 + 1);
                weighing.bind(11, completed ? "completed" : cancelled ? "cancelled" : "in_progress");
                weighing.exec();
                weighing.reset();
            }
            raw.exec("COMMIT");
        });
    }
};

inline Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

// A second connection to the seeded file, read-only, for the floors: the
// same SQL through the raw SQLite API, no thread or layer around it.
inline SQLite::Database &rawConnection()
{
    static SQLite::Database database = [] {
        SQLite::Database opened(fixture().path, SQLite::OPEN_READONLY);
        db::reports::registerFunctions(opened);
        return opened;
    }();
    return database;
}

} // namespace tarvola::bench

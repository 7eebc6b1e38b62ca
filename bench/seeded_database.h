#pragma once

// The seeded database file shared by the benchmark programs: 100,000
// weighings (one in 500 still in progress), 2,000 farmers, 50 products and
// 10 users, built once per program in a temporary directory.
#include "core/database/app_database.h"

#include <QDir>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>

#include <memory>
#include <string>

namespace tarvola::bench {

class FixedClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime(QDate(2024, 3, 15), QTime(10, 0)); }
};

struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<AppDatabase> database;
    std::string path;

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
        database->runInDatabaseThread([](SQLite::Database &raw) {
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
            const qint64 start = QDateTime(QDate(2023, 1, 1), QTime(7, 0)).toSecsSinceEpoch();
            for (int i = 0; i < 100000; ++i) {
                const int day = i / 300;
                const QDate date = QDate(2023, 1, 1).addDays(day);
                const std::string code = date.toString("yyyyMMdd").toStdString() + "-" +
                                         QStringLiteral("%1").arg(i % 300 + 1, 4, 10, QLatin1Char('0')).toStdString();
                const bool completed = i % 500 != 0;
                weighing.bind(1, code);
                weighing.bind(2, static_cast<int64_t>(start + qint64(day) * 86400 + (i % 300) * 60));
                weighing.bind(3, 1500.0 + i % 700);
                if (completed) {
                    weighing.bind(4, static_cast<int64_t>(start + qint64(day) * 86400 + (i % 300) * 60 + 900));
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
                weighing.bind(11, completed ? "completed" : "in_progress");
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

} // namespace tarvola::bench

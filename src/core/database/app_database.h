#pragma once

#include "core/database/database_connection.h"
#include "core/database/tables/company_settings_table.h"
#include "core/database/tables/farmers_table.h"
#include "core/database/tables/products_table.h"
#include "core/database/tables/serial_port_settings_table.h"
#include "core/database/tables/users_table.h"
#include "core/database/tables/weighing_containers_table.h"
#include "core/database/tables/weighing_form_fields_table.h"
#include "core/database/tables/weighings_table.h"
#include "core/platform/clock.h"

#include <QList>

#include <functional>

#include <memory>
#include <optional>
#include <stdexcept>

namespace tarvola {

// A write refused before it reached SQL: a required column absent, NULL in a
// non-nullable column, or a text outside its length rule. The message names
// each offending column.
class DatabaseValidationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A change of the users refused because it would leave no enabled account
// with an administrator's role: nobody could then reach the settings, the
// catalogues or the accounts again. The message is for the user.
class LastAdministratorError : public std::runtime_error {
public:
    LastAdministratorError();
};

// The one object through which the system reads and writes the database.
//
// Every operation is a single statement (two for the single-row saves) run on
// the database thread; each call blocks its caller until done, so it must not
// be called from the UI thread. Errors are raised, never swallowed: engine
// errors as SQLite::Exception (std::runtime_error) with the engine's text,
// refused writes as DatabaseValidationError. Data sources turn both into
// LocalStorageException. All values are bound as parameters: no input ever
// becomes SQL text.
class AppDatabase {
public:
    AppDatabase(std::shared_ptr<db::DatabaseConnection> connection, std::shared_ptr<const Clock> clock);

    // users
    QList<db::User> getAllUsers();
    std::optional<db::User> getUserById(qint64 id);
    std::optional<db::User> getUserByUsername(const QString &username);
    qint64 insertUser(const db::UsersCompanion &row);
    // Refused with LastAdministratorError, nothing written, when the table
    // had an enabled administrator and the change would leave none.
    void updateUser(const db::UsersCompanion &row);

    // farmers
    QList<db::Farmer> getAllFarmers();
    std::optional<db::Farmer> getFarmerById(qint64 id);
    // SQL LIKE '%query%': ASCII letters match regardless of case; "%" and "_"
    // in the query act as wildcards; the empty query matches every row. At
    // most `limit` rows (the first ones in table order) when it is positive.
    // Archived farmers are never found.
    QList<db::Farmer> searchFarmersByName(const QString &query, int limit = 0);
    qint64 insertFarmer(const db::FarmersCompanion &row);
    void updateFarmer(const db::FarmersCompanion &row);
    int deleteFarmer(qint64 id);
    // What a delete refused for history did: rows deleted (0 or 1), and the
    // number of weighings that name the row (the delete ran only when none).
    struct GuardedDelete {
        int deleted = 0;
        qint64 weighings = 0;
    };
    // Deletes the farmer only when no weighing names it, in one job.
    GuardedDelete deleteFarmerUnlessUsed(qint64 id);

    // products
    QList<db::Product> getAllProducts();
    std::optional<db::Product> getProductById(qint64 id);
    qint64 insertProduct(const db::ProductsCompanion &row);
    void updateProduct(const db::ProductsCompanion &row);
    int deleteProduct(qint64 id);
    GuardedDelete deleteProductUnlessUsed(qint64 id);

    // weighings
    QList<db::Weighing> getAllWeighings();
    QList<db::Weighing> getWeighingsByUser(qint64 userId);
    QList<db::Weighing> getWeighingsInProgress();
    // Today's next code: yyyyMMdd, "-", then the highest number already used
    // after that prefix plus one, at least four digits (a gap left by a
    // deleted code is never filled, so the code never exists already).
    QString generateWeighingCode();
    qint64 insertWeighing(const db::WeighingsCompanion &row);
    // Generates the code and inserts the row with it in one job on the
    // database thread, so two weighings saved at the same moment can never
    // receive the same code. Returns the new id and the code stored.
    std::pair<qint64, QString> insertWeighingWithNewCode(db::WeighingsCompanion row);
    void updateWeighing(const db::WeighingsCompanion &row);
    // Voids a weighing still in progress: status "cancelled", `reason`,
    // `updatedAt` (also as cancelled_at) and `cancelledBy`, in one UPDATE that only matches a row in progress, so a
    // weighing completed in the meantime is never voided. Returns the status
    // text the row had ("in_progress" when it was voided, anything else when
    // nothing was written), or none when no row has that id.
    std::optional<QString> cancelWeighingInProgress(qint64 id, const QString &reason, const QDateTime &updatedAt,
                                                    std::optional<qint64> cancelledBy = std::nullopt);

    // Notes that the ticket of weighing `id` is issued at `at`, unless one
    // was already: returns when the first one was (none for the first, and
    // for a row that does not exist). One job: two prints at once cannot both
    // be the first.
    std::optional<QDateTime> recordTicketIssued(qint64 id, const QDateTime &at);

    // A weighing row with the names its ids point at (none when the farmer,
    // product or user no longer exists), read with one join rather than one
    // look-up per row and name.
    struct WeighingWithNames {
        db::Weighing weighing;
        std::optional<QString> farmerName;
        std::optional<QString> productName;
        std::optional<QString> userName;
        std::optional<QString> cancelledByName; // who voided it
        bool operator==(const WeighingWithNames &) const = default;
    };
    // All weighings (or those of `userId`) in table order; with `pendingOnly`
    // only rows in progress that have a first weight. The rows are handed
    // over in order, `chunkSize` at a time, to `onChunk` on the database
    // thread while the read goes on, so a caller can process one chunk while
    // the next is read (one large list costs more to grow than to read).
    // `onChunk` must not call AppDatabase.
    void getWeighingsWithNames(std::optional<qint64> userId, bool pendingOnly, int chunkSize,
                               const std::function<void(QList<WeighingWithNames> &&)> &onChunk);
    // The weighing `id` with its names, none when no row has that id.
    std::optional<WeighingWithNames> getWeighingWithNamesById(qint64 id);

    // weighing containers
    QList<db::WeighingContainer> getAllWeighingContainers();
    qint64 insertWeighingContainer(const db::WeighingContainersCompanion &row);
    void updateWeighingContainer(const db::WeighingContainersCompanion &row);
    int deleteWeighingContainer(qint64 id);

    // single-row tables
    std::optional<db::CompanySetting> getCompanySettings();
    void updateCompanySettings(const db::CompanySettingsCompanion &row);
    std::optional<db::SerialPortSetting> getSerialPortSettings();
    void updateSerialPortSettings(const db::SerialPortSettingsCompanion &row);

    // weighing form fields
    QList<db::WeighingFormField> getAllWeighingFormFields();
    qint64 insertWeighingFormField(const db::WeighingFormFieldsCompanion &row);
    void updateWeighingFormField(const db::WeighingFormFieldsCompanion &row);
    int deleteWeighingFormField(qint64 id);
    // Writes every row in list order as one transaction: a row without `id`
    // is inserted, a row with one is rewritten by id. Any error rolls the
    // whole list back and is raised.
    void saveWeighingFormFields(const QList<db::WeighingFormFieldsCompanion> &rows);

    // Runs `job` on the database thread with the open connection, for the few
    // callers that need several statements as one unit (a transaction).
    template <class Job> auto runInDatabaseThread(Job &&job) { return m_connection->run(std::forward<Job>(job)); }

    const std::shared_ptr<db::DatabaseConnection> &connection() const { return m_connection; }

private:
    std::shared_ptr<db::DatabaseConnection> m_connection;
    std::shared_ptr<const Clock> m_clock;
};

namespace db {
// Enabled users whose role reads as an administrator's ("admin" or
// "super_admin", and the other texts the sign-in reads as those roles:
// "administrateur", "superadmin", in any letter case, spaces around).
qint64 activeAdministratorCount(SQLite::Database &database);

// Checks a partial row against its table before SQL; throws
// DatabaseValidationError naming each offending column.
void validateWrite(const TableInfo &table, const RowWrite &write, bool requireId);
} // namespace db

} // namespace tarvola

// The weighings list over a real database file of 5,000 weighings, read
// through a small window (pages of 50, at most 3 held), in a shown list view
// driven by the keyboard and the scroll bar: the count is right before any
// row is read, a jump to the end and back shows the rows of the list's
// order, the pages held never exceed the window, scrolling on reads each
// page from the cursor the page before left, and a page dropped is read
// again from its remembered cursor when it comes back into view.
#include "features/statistics/data/repositories/weighings_list_repository.h"
#include "features/statistics/presentation/widgets/weighings_list_delegate.h"
#include "features/statistics/presentation/widgets/weighings_list_model.h"
#include "features/weighings/data/datasources/weighing_local_data_source.h"
#include "support/test_environment.h"

#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <atomic>

using namespace tarvola;

namespace {

constexpr int kRows = 5000;
constexpr int kPage = 50;
constexpr int kKept = 3;

// The real repository, counting how each page was found.
class CountingRepository final : public IWeighingsListRepository {
public:
    explicit CountingRepository(std::shared_ptr<IWeighingsListRepository> real) : m_real(std::move(real)) {}
    Result<WeighingsListNames> getNames(std::optional<qint64> userId) override { return m_real->getNames(userId); }
    Result<qint64> countAll(std::optional<qint64> userId) override { return m_real->countAll(userId); }
    Result<WeighingsListOpening> open(const WeighingsFilter &filter, std::optional<qint64> userId,
                                      int pageSize) override
    {
        return m_real->open(filter, userId, pageSize);
    }
    Result<WeighingsPage> getPage(const WeighingsFilter &filter, std::optional<qint64> userId,
                                  const WeighingsListCursor &from, int pageSize) override
    {
        ++byCursor;
        return m_real->getPage(filter, userId, from, pageSize);
    }
    Result<WeighingsPage> getPageAt(const WeighingsFilter &filter, std::optional<qint64> userId, qint64 offset,
                                    int pageSize, qint64 listSize) override
    {
        ++byPosition;
        return m_real->getPageAt(filter, userId, offset, pageSize, listSize);
    }
    std::atomic<int> byCursor = 0;
    std::atomic<int> byPosition = 0;

private:
    std::shared_ptr<IWeighingsListRepository> m_real;
};

} // namespace

class WeighingsListWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<testing::TestDatabase> m_test;
    QStringList m_expected; // every code, in the list's order
    std::shared_ptr<CountingRepository> m_repository;
    std::shared_ptr<WeighingsListRows> m_rows;
    std::unique_ptr<QListView> m_view;
    WeighingsListModel *m_model = nullptr;

    // The codes of the rows in view, top to bottom, once all are read.
    QStringList shownCodes() const
    {
        QStringList codes;
        const int top = m_view->indexAt(QPoint(20, 2)).row();
        const int bottom = m_view->indexAt(QPoint(20, m_view->viewport()->height() - 3)).row();
        for (int row = top; row >= 0 && row <= (bottom < 0 ? kRows - 1 : bottom); ++row) {
            codes << m_model->index(row, 0).data().toString().section(QStringLiteral(", "), 0, 0);
        }
        return codes;
    }
    QStringList expectedInView() const
    {
        const int top = m_view->indexAt(QPoint(20, 2)).row();
        const QStringList shown = shownCodes();
        return m_expected.mid(top, shown.size());
    }
    void waitForRowsInView()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!shownCodes().contains(WeighingsListModel::loadingText()), 10000);
        QCOMPARE(shownCodes(), expectedInView());
        QVERIFY(!shownCodes().isEmpty());
        QVERIFY2(m_rows->heldPages() <= kKept, qPrintable(QString::number(m_rows->heldPages())));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_test = std::make_unique<testing::TestDatabase>(m_dir.path());
        // Completed, pending and voided weighings a minute apart, with ties
        // (three at the very same second) and a few without any date, which
        // come last.
        m_test->database->runInDatabaseThread([](SQLite::Database &raw) {
            SQLite::Transaction transaction(raw);
            SQLite::Statement insert(raw, "INSERT INTO weighings (weighing_code, weighing_date1, weight1, "
                                          "weighing_date2, net_weight, status) VALUES (?, ?, 1500, ?, ?, ?)");
            const qint64 start = QDateTime(QDate(2024, 1, 1), QTime(6, 0)).toSecsSinceEpoch();
            for (int i = 0; i < kRows; ++i) {
                insert.reset();
                insert.bind(1, QStringLiteral("W%1").arg(i, 4, 10, QLatin1Char('0')).toStdString());
                const qint64 moment = start + (i - i % 3) * 60;
                const bool undated = i % 97 == 0;
                const char *status = i % 5 == 0 ? "in_progress" : i % 11 == 0 ? "cancelled" : "completed";
                if (undated) {
                    insert.bind(2);
                    insert.bind(3);
                } else {
                    insert.bind(2, static_cast<int64_t>(moment - 600));
                    if (std::string(status) == "completed") {
                        insert.bind(3, static_cast<int64_t>(moment));
                    } else {
                        insert.bind(3);
                    }
                }
                insert.bind(4, 1000.0);
                insert.bind(5, status);
                insert.exec();
            }
            transaction.commit();
        });
        WeighingLocalDataSource weighings(m_test->database);
        for (const WeighingEntity &weighing : filterWeighings(weighings.getAllWeighings(std::nullopt), {})) {
            m_expected << weighing.weighingCode;
        }
        QCOMPARE(m_expected.size(), kRows);
    }

    void init()
    {
        m_repository = std::make_shared<CountingRepository>(std::make_shared<WeighingsListRepository>(
            std::make_shared<WeighingsListLocalDataSource>(m_test->database)));
        auto opening = m_repository->open({}, std::nullopt, kPage);
        QVERIFY(opening.has_value());
        m_rows =
            std::make_shared<WeighingsListRows>(m_repository, WeighingsFilter{}, std::nullopt, opening->totals.total,
                                                std::move(opening->firstPage), kPage, kKept);
        m_view = std::make_unique<QListView>();
        m_model = new WeighingsListModel(m_view.get());
        m_model->setRows(m_rows);
        m_view->setModel(m_model);
        connect(m_model, &WeighingsListModel::rowsRead, m_view->viewport(), qOverload<>(&QWidget::update));
        m_view->setItemDelegate(new WeighingsListDelegate(m_view.get()));
        // As the list tab has it.
        m_view->setUniformItemSizes(true);
        m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        m_view->resize(700, 420);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        m_view->setFocus();
    }
    void cleanup()
    {
        m_view.reset();
        m_rows.reset();
    }

    void jumpsToTheEndAndBackWithinTheWindow()
    {
        // The count is the aggregate's: the scroll bar covers every row at once.
        QCOMPARE(m_model->rowCount(), kRows);
        QVERIFY(m_view->verticalScrollBar()->maximum() > kRows * 10);
        waitForRowsInView();
        QCOMPARE(shownCodes().first(), m_expected.first());

        QTest::keyClick(m_view.get(), Qt::Key_End);
        QCOMPARE(m_view->currentIndex().row(), kRows - 1);
        waitForRowsInView();
        QCOMPARE(shownCodes().last(), m_expected.last()); // an undated weighing, last

        QTest::keyClick(m_view.get(), Qt::Key_Home);
        QCOMPARE(m_view->currentIndex().row(), 0);
        waitForRowsInView();
        QCOMPARE(shownCodes().first(), m_expected.first());

        // The bar dragged to a few places, then the keyboard from there.
        QScrollBar *bar = m_view->verticalScrollBar();
        for (const double share : {0.5, 0.13, 0.87, 0.999}) {
            bar->setValue(int(bar->maximum() * share));
            waitForRowsInView();
        }
        m_view->setCurrentIndex(m_view->indexAt(QPoint(20, 2)));
        const int from = m_view->currentIndex().row();
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(m_view.get(), Qt::Key_Up);
        }
        QTest::keyClick(m_view.get(), Qt::Key_PageUp);
        QVERIFY(m_view->currentIndex().row() < from - 3);
        waitForRowsInView();
        QTRY_COMPARE(m_model->weighingAt(m_view->currentIndex().row())->weighingCode,
                     m_expected.at(m_view->currentIndex().row()));
    }

    void scrollingOnReadsByCursorAndComingBackReadsAgain()
    {
        waitForRowsInView();
        QScrollBar *bar = m_view->verticalScrollBar();
        const int rowHeight = m_view->visualRect(m_model->index(0, 0)).height();
        QVERIFY(rowHeight > 0);
        // Six pages down, a few rows at a time, as the wheel does.
        while (m_view->indexAt(QPoint(20, 2)).row() < 6 * kPage) {
            bar->setValue(bar->value() + 4 * rowHeight);
            waitForRowsInView();
        }
        QCOMPARE(m_repository->byPosition.load(), 0);
        const int byCursor = m_repository->byCursor.load();
        QVERIFY2(byCursor >= 5, qPrintable(QString::number(byCursor)));

        // Back to the top: the first pages were dropped on the way down and
        // are read again from where they start.
        QVERIFY(m_rows->find(kPage) == nullptr);
        bar->setValue(kPage * rowHeight + rowHeight / 2);
        waitForRowsInView();
        QCOMPARE(m_repository->byPosition.load(), 0);
        QVERIFY(m_repository->byCursor.load() > byCursor);
    }
};

QTEST_MAIN(WeighingsListWindowTest)
#include "tst_weighings_list_window.moc"

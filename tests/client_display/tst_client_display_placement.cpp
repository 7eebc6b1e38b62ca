/*
 * Checks where the customer display window opens and that it never takes the keyboard. Two tests
 * start the display probe through ClientDisplayService and read back the JSON the probe writes
 * after a weight reading: its screen, its frame and whether it takes focus. The data-driven test
 * calls clientDisplayFrame directly with a list of screens, the main window's frame and an
 * optional remembered rectangle. It compares the exact result and also checks that the frame lies
 * inside the available area of some screen. initTestCase must run first, because it points the
 * state-file environment variable into the temporary home that every test reads from.
 */
#include "features/client_display/data/services/client_display_service.h"
#include "features/client_display/domain/client_display_placement.h"
#include "features/client_display/presentation/widgets/client_display_placer.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace tarvola;

// Registers std::optional<QRect> with the meta-type system so that placesTheDisplay_data can use
// it as a QTest column type and QFETCH can read it back.
Q_DECLARE_METATYPE(std::optional<QRect>)

// Where the customer display opens, on the desktops of stations: one small
// screen, one large, a second screen facing the customer, and a remembered
// place that no longer fits.
class ClientDisplayPlacementTest : public QObject {
    Q_OBJECT

    testing::TemporaryHome m_home;
    // Path of the JSON the display probe writes. It is set once in initTestCase and deleted before
    // each opening, so a test never reads the state left by an earlier one.
    QString m_stateFile;

    // Returns an empty object while the file is absent or unreadable, and also while it does not
    // yet hold a complete JSON object. fromJson then yields a null document whose object() is
    // empty, so the polling loop in openAndShow keeps waiting.
    static QJsonObject shownState(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }

    // Reads a JSON array laid out as [x, y, width, height], the layout the probe uses for both
    // "screen" and "frame".
    static QRect rectOf(const QJsonValue &value)
    {
        const QJsonArray array = value.toArray();
        return QRect(array.at(0).toInt(), array.at(1).toInt(), array.at(2).toInt(), array.at(3).toInt());
    }

    // Opens the display process as the main window does, sends one reading
    // (the probe writes its state after each) and returns that state.
    QJsonObject openAndShow(const QRect &mainFrame)
    {
        // The polling below stops at the first non-empty state, so an older file must be removed
        // or it would be returned at once.
        QFile::remove(m_stateFile);
        // DISPLAY_PROBE_PATH is a compile-time macro holding the probe executable the service
        // starts instead of the real display.
        ClientDisplayService service(QStringLiteral(DISPLAY_PROBE_PATH));
        // The service asks this callback for the main window's frame; the lambda captures the
        // rectangle by value, so it outlives this call's argument.
        service.setMainWindowFrame([mainFrame] { return mainFrame; });
        // An opening that fails gives an empty object, which makes the isEmpty check in the first
        // test fail.
        if (!service.openWindow(QStringLiteral("Coopérative"))) {
            return {};
        }
        // Past the frame's second fitting, once the window is decorated.
        QTest::qWait(800);
        // One raw scale frame. The probe writes its state only after a reading, so without this
        // line the file would never appear.
        service.updateWeight(WeightData::fromRawString(QStringLiteral("ST,GS,+0012.50kg\r\n")));
        QJsonObject state;
        // Polls every 50 ms for at most 10 seconds (200 tries) and keeps the first non-empty
        // state; after a timeout the empty object is returned.
        for (int waited = 0; state.isEmpty() && waited < 10000; waited += 50) {
            QTest::qWait(50);
            state = shownState(m_stateFile);
        }
        return state;
    }

private slots:
    // Sets the variable in this process before any display is opened, so a process started
    // afterwards can find the state-file path in its environment.
    void initTestCase()
    {
        m_stateFile = QDir(m_home.path()).filePath(QStringLiteral("display-state.json"));
        qputenv("TARVOLA_CLIENT_DISPLAY_STATE_FILE", m_stateFile.toUtf8());
    }

    // The display process: inside its screen, never a keyboard taker, and
    // back where the user put it, within the screen.
    void theDisplayOpensWithinItsScreenWithoutTheKeyboard()
    {
        // An 800x600 main window at the origin.
        const QJsonObject state = openAndShow(QRect(0, 0, 800, 600));
        QVERIFY(!state.isEmpty());
        // toBool(true) makes a missing key read as true and fail the comparison, so the probe must
        // report takesFocus explicitly as false.
        QCOMPARE(state.value(QStringLiteral("takesFocus")).toBool(true), false);
        const QRect screen = rectOf(state.value(QStringLiteral("screen")));
        const QRect frame = rectOf(state.value(QStringLiteral("frame")));
        // On failure, the message prints the frame as "x,y wxh".
        QVERIFY2(
            screen.contains(frame),
            qPrintable(
                QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
    }

    // Seeds the placer's remembered frame and checks that it is pulled back inside the screen with
    // its size and top kept.
    void theDisplayComesBackWhereTheUserPutIt()
    {
        const QString remembered = ClientDisplayPlacer::defaultStateFilePath();
        // The remembered-state path must lie under the temporary home, so writing to it here
        // touches only this test's directory.
        QVERIFY(remembered.startsWith(m_home.path()));
        QDir().mkpath(QFileInfo(remembered).absolutePath());
        QFile file(remembered);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Half off the right edge of the screen (which is 800x600 here).
        file.write(R"({"frame": {"x": 500, "y": 40, "width": 400, "height": 300}})");
        file.close();
        // An empty main frame, so the remembered place decides where the window goes.
        const QJsonObject state = openAndShow(QRect());
        const QRect frame = rectOf(state.value(QStringLiteral("frame")));
        const QRect screen = rectOf(state.value(QStringLiteral("screen")));
        QCOMPARE(frame.size(), QSize(400, 300));
        QCOMPARE(frame.top(), 40);
        // 500 + 400 reaches 900 on an 800-wide screen, so the frame moves left to x 400, where its
        // right edge (799) equals the screen's right edge.
        QCOMPARE(frame.right(), screen.right());
    }

    // Screen fixtures: small 1024x600, tiny 800x600 and large 1920x1080, all at the origin, plus
    // second, which is 1280x1024 and starts at x 1024, just right of small.
    void placesTheDisplay_data()
    {
        QTest::addColumn<QList<DisplayScreen>>("screens");
        QTest::addColumn<QRect>("mainFrame");
        QTest::addColumn<std::optional<QRect>>("remembered");
        QTest::addColumn<QRect>("expected");

        const DisplayScreen small{QStringLiteral("HDMI-1"), QRect(0, 0, 1024, 600)};
        const DisplayScreen tiny{QStringLiteral("VGA-1"), QRect(0, 0, 800, 600)};
        const DisplayScreen large{QStringLiteral("DP-1"), QRect(0, 0, 1920, 1080)};
        const DisplayScreen second{QStringLiteral("HDMI-2"), QRect(1024, 0, 1280, 1024)};
        const std::optional<QRect> none;

        // The main window fills small, so the display takes the whole second screen.
        QTest::newRow("a second screen: all of it")
            << QList{small, second} << QRect(0, 0, 1024, 600) << none << QRect(1024, 0, 1280, 1024);
        // The main window starts at x 1100, on the second screen, so the display takes all of
        // small.
        QTest::newRow("main window on the second screen: the first")
            << QList{small, second} << QRect(1100, 50, 1000, 700) << none << QRect(0, 0, 1024, 600);
        // The remembered rectangle lies inside the second screen, so it is kept exactly.
        QTest::newRow("a second screen, remembered there")
            << QList{small, second} << QRect(0, 0, 1024, 600) << std::optional(QRect(1200, 100, 640, 480))
            << QRect(1200, 100, 640, 480);
        // The remembered rectangle sits on the main window's screen, so it is dropped in favour of
        // the whole second screen.
        QTest::newRow("a second screen, remembered on the main one: the second screen")
            << QList{small, second} << QRect(0, 0, 1024, 600) << std::optional(QRect(10, 10, 640, 480))
            << QRect(1024, 0, 1280, 1024);
        // The main window leaves bands only 100 pixels wide or tall around it, so the expected
        // frame is 800x600 at the screen's origin.
        QTest::newRow("1920x1080, main window nearly maximised: the top left corner, below it")
            << QList{large} << QRect(100, 100, 1720, 900) << none << QRect(0, 0, 800, 600);
        // On an 800x600 screen the display fills the screen exactly, the same rectangle as the
        // maximised main window.
        QTest::newRow("800x600, main window maximised: within the screen")
            << QList{tiny} << QRect(0, 0, 800, 600) << none << QRect(0, 0, 800, 600);
        // The right band is 1920 - 1280 = 640 wide; the 600-high frame is centred vertically at y
        // (1080 - 600) / 2 = 240.
        QTest::newRow("1920x1080, main window 1280x800 at the left: the band at its right")
            << QList{large} << QRect(0, 0, 1280, 800) << none << QRect(1280, 240, 640, 600);
        // The side bands are 320 and 1920 - 1600 = 320 wide, a tie, and the expected frame takes
        // the left one at x 0, y 240.
        QTest::newRow("1920x1080, main window centred: the larger side band")
            << QList{large} << QRect(320, 140, 1280, 800) << none << QRect(0, 240, 320, 600);
        // Clamped into small: x = 1024 - 800 = 224, and because the height equals the screen's
        // 600, y becomes 0.
        QTest::newRow("remembered, past the right edge: moved in")
            << QList{small} << QRect(0, 0, 1024, 600) << std::optional(QRect(700, 100, 800, 600))
            << QRect(224, 0, 800, 600);
        // Clamped the same way from far off-screen: x = 1024 - 640 = 384 and y = 600 - 480 = 120,
        // flush with the bottom-right corner.
        QTest::newRow("remembered on a screen unplugged since: back on this one")
            << QList{small} << QRect(0, 0, 1024, 600) << std::optional(QRect(1500, 200, 640, 480))
            << QRect(384, 120, 640, 480);
    }

    void placesTheDisplay()
    {
        QFETCH(QList<DisplayScreen>, screens);
        QFETCH(QRect, mainFrame);
        QFETCH(std::optional<QRect>, remembered);
        QFETCH(QRect, expected);
        // A pure function of the three inputs; no window or process is involved.
        const QRect frame = clientDisplayFrame(screens, mainFrame, remembered);
        QCOMPARE(frame, expected);
        // Never an edge off its screen.
        bool within = false;
        // Tests against each screen's available rectangle. With an empty screen list, within stays
        // false and the test fails.
        for (const DisplayScreen &screen : screens) {
            within = within || screen.available.contains(frame);
        }
        QVERIFY(within);
    }
};

QTEST_MAIN(ClientDisplayPlacementTest)
#include "tst_client_display_placement.moc"

/*
 * Works out and keeps the outer frame of the customer display window. place() reads the main
 * window's frame and the preferred size from the operation's arguments, combines them with the
 * screens' free areas and the frame stored in the JSON state file through clientDisplayFrame, and
 * applies the result. show() maps the window, fits the frame again at 100 and 600 ms once
 * decorations exist, and only after 1500 ms counts moves and resizes as the user's. The event
 * filter restarts a 500 ms single-shot timer on each such move or resize, so a drag is written
 * once, after it settles; m_applying keeps the placer's own setGeometry calls out of that.
 */
#include "features/client_display/presentation/widgets/client_display_placer.h"

#include "features/client_display/domain/client_display_placement.h"

#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

namespace tarvola {

namespace {
// Missing keys read as 0, so an absent or non-object member gives an empty rectangle;
// coversMainWindow then reports false.
QRect rectFrom(const QJsonObject &object)
{
    return QRect(object.value(QStringLiteral("x")).toInt(), object.value(QStringLiteral("y")).toInt(),
                 object.value(QStringLiteral("width")).toInt(), object.value(QStringLiteral("height")).toInt());
}

// The same four keys that rectFrom reads, so what _remember writes, _remembered reads back.
QJsonObject objectFrom(const QRect &rect)
{
    return {{QStringLiteral("x"), rect.x()},
            {QStringLiteral("y"), rect.y()},
            {QStringLiteral("width"), rect.width()},
            {QStringLiteral("height"), rect.height()}};
}

// The primary screen comes first, then the others in Qt's order; each rectangle is
// availableGeometry, the part not taken by panels or taskbars.
QList<DisplayScreen> desktopScreens()
{
    QList<DisplayScreen> screens;
    QScreen *primary = QGuiApplication::primaryScreen();
    if (primary) {
        screens.append({primary->name(), primary->availableGeometry()});
    }
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen != primary) {
            screens.append({screen->name(), screen->availableGeometry()});
        }
    }
    return screens;
}
} // namespace

// The placer is a QObject child of the window and is destroyed with it; the timer is in turn the
// placer's child.
ClientDisplayPlacer::ClientDisplayPlacer(QWidget *window, QString stateFilePath)
    : QObject(window), m_window(window), m_stateFilePath(std::move(stateFilePath)), m_rememberTimer(new QTimer(this))
{
    // The operator types in the main window: the display never takes the
    // keyboard, neither when it appears nor when clicked.
    m_window->setAttribute(Qt::WA_ShowWithoutActivating);
    m_window->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    m_window->setFocusPolicy(Qt::NoFocus);
    // Each move restarts the single shot, so a drag is saved once, 500 ms after the last event.
    m_rememberTimer->setSingleShot(true);
    m_rememberTimer->setInterval(500);
    connect(m_rememberTimer, &QTimer::timeout, this, &ClientDisplayPlacer::_remember);
    m_window->installEventFilter(this);
}

QString ClientDisplayPlacer::defaultStateFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("tarvola/affichage-client.json"));
}

bool ClientDisplayPlacer::coversMainWindow() const
{
    // With no main frame known (no "avoid" given), the display is never reported as covering it.
    return !m_mainFrame.isEmpty() && m_target.intersects(m_mainFrame);
}

void ClientDisplayPlacer::place(const QJsonObject &frameArguments)
{
    // toInt falls back to 800 and 600 when the member is absent or not a number.
    const QSize preferred(frameArguments.value(QStringLiteral("width")).toInt(800),
                          frameArguments.value(QStringLiteral("height")).toInt(600));
    m_mainFrame = rectFrom(frameArguments.value(QStringLiteral("avoid")).toObject());
    m_target = clientDisplayFrame(desktopScreens(), m_mainFrame, _remembered(), preferred);
    _applyTarget();
}

void ClientDisplayPlacer::show()
{
    // show() before any "setFrame": the window is placed with the 800x600 default and nothing to
    // avoid.
    if (m_target.isNull()) {
        place({});
    }
    m_window->show();
    if (coversMainWindow()) {
        m_window->lower();
    } else {
        m_window->raise();
    }
    // The window manager decorates the window once it is mapped: its frame
    // is fitted again then (and once more, for the slower ones).
    QTimer::singleShot(100, this, &ClientDisplayPlacer::_applyTarget);
    QTimer::singleShot(600, this, &ClientDisplayPlacer::_applyTarget);
    // Only what the user does afterwards is remembered, not this placing.
    m_userMoves = false;
    // The 1500 ms pause outlasts both fits above, so moves and resizes arriving meanwhile,
    // including the window manager's answers to those fits, are not saved.
    QTimer::singleShot(1500, this, [this] { m_userMoves = true; });
}

void ClientDisplayPlacer::_applyTarget()
{
    if (m_target.isNull()) {
        return;
    }
    m_applying = true;
    // Decorations: what the outer frame adds around the window's own area
    // (nothing before the window manager took the window).
    const QRect inner = m_window->geometry();
    const QRect outer = m_window->frameGeometry();
    const QMargins decorations(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                               outer.bottom() - inner.bottom());
    m_window->setGeometry(m_target.marginsRemoved(decorations));
    m_applying = false;
}

bool ClientDisplayPlacer::eventFilter(QObject *watched, QEvent *event)
{
    // Only visible, user-driven changes count; events raised inside _applyTarget see m_applying
    // set.
    if (watched == m_window && (event->type() == QEvent::Move || event->type() == QEvent::Resize) && !m_applying &&
        m_userMoves && m_window->isVisible()) {
        m_rememberTimer->start();
    }
    // The event is always passed on; the filter only observes.
    return QObject::eventFilter(watched, event);
}

std::optional<QRect> ClientDisplayPlacer::_remembered() const
{
    QFile file(m_stateFilePath);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // At most 4096 bytes are read; invalid JSON gives an empty object, hence a 0x0 frame and
    // nullopt below.
    const QJsonObject object = QJsonDocument::fromJson(file.read(4096)).object();
    const QRect frame = rectFrom(object.value(QStringLiteral("frame")).toObject());
    // Under 100 px in either direction the stored frame is ignored, which also covers an empty or
    // malformed file.
    if (frame.width() < 100 || frame.height() < 100) {
        return std::nullopt; // nothing usable stored
    }
    return frame;
}

void ClientDisplayPlacer::_remember()
{
    // frameGeometry includes the decorations, so the saved frame means the same thing as m_target.
    const QRect frame = m_window->frameGeometry();
    if (frame.isEmpty()) {
        return;
    }
    // Keeping the target in step means a later _applyTarget restores where the user left the
    // window, not the first placement.
    m_target = frame;
    QDir().mkpath(QFileInfo(m_stateFilePath).absolutePath());
    // QSaveFile writes to a temporary file and replaces the old one only on commit, so a failed
    // write leaves the previous frame intact.
    QSaveFile file(m_stateFilePath);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(QJsonObject{{QStringLiteral("frame"), objectFrom(frame)}}).toJson());
        if (!file.commit()) {
            qDebug().noquote() << "Affichage client: position non enregistrée:" << file.errorString();
        }
    }
}

} // namespace tarvola

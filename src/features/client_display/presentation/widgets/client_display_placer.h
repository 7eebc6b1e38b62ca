#pragma once

#include <QJsonObject>
#include <QObject>
#include <QRect>
#include <QString>

#include <optional>

class QTimer;
class QWidget;

namespace tarvola {

// Places the customer display window, in the display's own process: on a
// screen of its own when there is one, else where the user last put it
// (remembered in `stateFilePath`, a small JSON file), else beside the main
// window; always within the free part of a screen; below the main window
// when it covers it (it is never raised over the main window's controls);
// and it never takes the keyboard focus, which stays in the main window.
class ClientDisplayPlacer : public QObject {
    Q_OBJECT
public:
    // The placer belongs to `window`.
    ClientDisplayPlacer(QWidget *window, QString stateFilePath);

    // The default path: tarvola/affichage-client.json in the user's
    // configuration folder.
    static QString defaultStateFilePath();

    // The "setFrame" operation: its "avoid" member, when present, is the
    // main window's outer frame ({x, y, width, height}); the size asked
    // ("width", "height") is the preferred size.
    void place(const QJsonObject &frameArguments);
    // The "show" operation: shows the window without activating it, and
    // brings it forward only when it covers nothing of the main window.
    void show();

    QRect targetFrame() const { return m_target; }
    bool coversMainWindow() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::optional<QRect> _remembered() const;
    void _remember();
    // Sets the window's geometry so that its outer frame (decorations
    // included, once the window manager added them) is the target.
    void _applyTarget();

    QWidget *m_window;
    QString m_stateFilePath;
    QRect m_target;
    QRect m_mainFrame;
    bool m_applying = false;
    bool m_userMoves = false;
    QTimer *m_rememberTimer;
};

} // namespace tarvola

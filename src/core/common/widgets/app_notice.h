#pragma once

#include "core/errors/failure.h"

#include <QLabel>

class QTimer;

namespace tarvola {

// A transient notice shown for a given duration (a "snackbar"), inside the
// area it belongs to: the nearest enclosing widget marked as a notice area
// (markAsNoticeArea: the main window's working pane), else the window. In a
// dialog it shows at the top, so that it never hides the dialog's buttons;
// elsewhere at the bottom. One per area: a new notice replaces the current
// one. Its objectName is "appNotice"; its accessible name is its text, so
// screen readers announce it and tests can read it.
class AppNotice : public QLabel {
    Q_OBJECT
public:
    enum class Kind { Info, Success, Error };

    static constexpr int kDefaultDurationMs = 4000;

    // Notices raised by widgets inside `area` show over it.
    static void markAsNoticeArea(QWidget *area);

    // Shows `text` over the notice area that holds `anywhereInWindow`.
    static AppNotice *show(QWidget *anywhereInWindow, const QString &text, Kind kind = Kind::Info,
                           int durationMs = kDefaultDurationMs);

    // The failure of an action, worded as every screen words it (errorText).
    static AppNotice *showFailure(QWidget *anywhereInWindow, const Failure &failure,
                                  int durationMs = kDefaultDurationMs)
    {
        return show(anywhereInWindow, errorText(failure), Kind::Error, durationMs);
    }

    // The notice of the area that holds `anywhereInWindow`, else the last one
    // shown anywhere in its window, if any (visible or not).
    static AppNotice *of(QWidget *anywhereInWindow);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit AppNotice(QWidget *area);
    static QWidget *_areaOf(QWidget *widget);
    void _place();
    // How many controls shown in the area a notice at `place` would cover.
    int _controlsUnder(const QRect &place) const;
    QTimer *m_timer;
    quint64 m_shownAt = 0; // order of the last show(), to find the latest
};

} // namespace tarvola

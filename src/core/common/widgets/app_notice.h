#pragma once

#include "core/errors/failure.h"

#include <QLabel>

class QTimer;

namespace tarvola {

// A transient notice shown at the bottom of a window for a given duration
// (a "snackbar"). One per window: a new notice replaces the current one.
// Its objectName is "appNotice"; its accessible name is its text, so screen
// readers announce it and tests can read it.
class AppNotice : public QLabel {
    Q_OBJECT
public:
    enum class Kind { Info, Success, Error };

    static constexpr int kDefaultDurationMs = 4000;

    // Shows `text` over `anywhereInWindow`'s top-level window.
    static AppNotice *show(QWidget *anywhereInWindow, const QString &text, Kind kind = Kind::Info,
                           int durationMs = kDefaultDurationMs);

    // The failure of an action, worded as every screen words it (errorText).
    static AppNotice *showFailure(QWidget *anywhereInWindow, const Failure &failure,
                                  int durationMs = kDefaultDurationMs)
    {
        return show(anywhereInWindow, errorText(failure), Kind::Error, durationMs);
    }

    // The notice currently attached to that window, if any (visible or not).
    static AppNotice *of(QWidget *anywhereInWindow);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit AppNotice(QWidget *window);
    void _place();
    QTimer *m_timer;
};

} // namespace tarvola

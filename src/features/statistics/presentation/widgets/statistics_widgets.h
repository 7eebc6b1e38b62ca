#pragma once

#include "features/statistics/presentation/widgets/statistics_icons.h"

#include "core/errors/failure.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>

#include <functional>

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace tarvola {

// The meaning of a figure's colour; each names an AppTheme colour and the
// "accent" the stylesheet gives its card.
enum class ReportAccent { Primary, Info, Accent, Warning, Success, Error, Teal };
QColor accentColor(ReportAccent accent);

// A figure's card: its icon (and a title beside it, when given) above
// lines of text, each with a stylesheet role ("statValue", "statTitle",
// "statCaption"). The card's accessible name reads all its lines, so a
// screen reader announces the figure with what it means.
class StatCard : public QFrame {
    Q_OBJECT
public:
    StatCard(ReportIcon icon, ReportAccent accent, const QString &title = QString(), QWidget *parent = nullptr);

    QLabel *addLine(const QString &text, const char *role, const QString &objectName);

private:
    void _updateAccessibleName();

    QVBoxLayout *m_lines;
    QStringList m_texts;
};

// A label for data that may be too long for its place: it shows as much as
// fits, ending with "…", and keeps the whole text as its accessible name and
// tooltip. Plain text only.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text, QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;
    // What the label draws at its current width.
    QString displayedText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A box with a heading line (icon, title, then whatever the caller adds at
// the right of the heading) and a body below.
class ReportSection : public QFrame {
    Q_OBJECT
public:
    ReportSection(ReportIcon icon, const QColor &iconColor, const QString &title, QWidget *parent = nullptr);

    QHBoxLayout *heading() const { return m_heading; }
    QVBoxLayout *body() const { return m_body; }

private:
    QHBoxLayout *m_heading;
    QVBoxLayout *m_body;
};

// The area where a reporting screen shows the outcome of its load, one view
// at a time: a progress ring, the failure ("Erreur: " and the message, an
// error symbol and "Réessayer"), the loaded content, or nothing. Views are
// named after `name` ("<name>Loading", "<name>Failure", "<name>ErrorText",
// "<name>RetryButton", "<name>Empty"); the content keeps its own name.
class LoadOutcomeView : public QWidget {
    Q_OBJECT
public:
    LoadOutcomeView(const QString &name, const QString &loadingText, QWidget *parent = nullptr);

    void showLoading();
    void showFailure(const Failure &failure, std::function<void()> onRetry);
    // Takes `content` over.
    void showContent(QWidget *content);
    void showNothing();

    QWidget *currentView() const { return m_view; }

private:
    void _setView(QWidget *view);

    QString m_name;
    QString m_loadingText;
    QPointer<QWidget> m_view;
};

// A vertically scrolling page for the boxes of a report; `column` receives
// the layout to fill, whose parent widget is the page's content.
QScrollArea *scrollingReportPage(const QString &objectName, QVBoxLayout *&column, QWidget *parent);

// A label showing a pixmap symbol.
QLabel *iconLabel(ReportIcon icon, const QColor &color, int size, QWidget *parent);

// A round badge with a ranking position (1 to 5): gold, silver and bronze
// for the first three.
QLabel *rankBadge(int position, QWidget *parent);

} // namespace tarvola

/*
 * A timer moves a step counter through 0 to 7 every 90 ms and repaints; paintEvent draws eight
 * dots round the centre, each more opaque the further it lies behind the step, and the show and
 * hide events start and stop the timer.
 */
#include "core/common/widgets/loading_widget.h"

#include <QPainter>
#include <QTimer>
#include <QtMath>

namespace tarvola {

LoadingWidget::LoadingWidget(QColor color, QWidget *parent) : QWidget(parent), m_color(color), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("loadingWidget"));
    setAccessibleName(QStringLiteral("Chargement en cours"));
    setMinimumSize(48, 48);
    m_timer->setInterval(90);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % 8;
        update();
    });
}

void LoadingWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = rect().center();
    const qreal radius = 16;
    for (int i = 0; i < 8; ++i) {
        const qreal angle = (i * 45.0) * M_PI / 180.0;
        QColor dot = m_color;
        // With m_step 3, dot 2 is fully opaque and dot 3 the faintest at 0.2, so the brightest dot
        // moves one place round on each tick.
        dot.setAlphaF(0.2 + 0.8 * (((i - m_step + 8) % 8) / 7.0));
        painter.setBrush(dot);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(centre + QPointF(radius * qCos(angle), radius * qSin(angle)), 4, 4);
    }
}

void LoadingWidget::showEvent(QShowEvent *event)
{
    m_timer->start();
    QWidget::showEvent(event);
}

void LoadingWidget::hideEvent(QHideEvent *event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}

} // namespace tarvola

#pragma once

#include "core/common/widgets/app_theme.h"

#include <QWidget>

class QTimer;

namespace tarvola {

// A busy animation of rotating dots, centred in its area. Animates only
// while visible.
class LoadingWidget : public QWidget {
    Q_OBJECT
public:
    explicit LoadingWidget(QColor color = AppTheme::primary, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {64, 64}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor m_color;
    QTimer *m_timer;
    int m_step = 0;
};

} // namespace tarvola

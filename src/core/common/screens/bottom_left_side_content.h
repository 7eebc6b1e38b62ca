#pragma once

#include <QWidget>

namespace tarvola {

// A decoration of leaves at the bottom of the menu pane, 180 px high.
class BottomLeftSideContent : public QWidget {
    Q_OBJECT
public:
    explicit BottomLeftSideContent(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tarvola

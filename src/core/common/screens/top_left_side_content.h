#pragma once

#include <QWidget>

namespace tarvola {

// The application title at the top of the menu pane.
class TopLeftSideContent : public QWidget {
    Q_OBJECT
public:
    explicit TopLeftSideContent(QWidget *parent = nullptr);
};

} // namespace tarvola

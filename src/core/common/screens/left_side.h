#pragma once

#include "features/authentication/domain/entities/user_role.h"

#include <QWidget>

#include <optional>

namespace tarvola {

class AppMenuCubit;
class MainLeftSideContent;

// The fixed menu pane (260 px, on a green gradient): the title, the menu
// entries of the role, and the leaves decoration at the bottom.
class LeftSide : public QWidget {
    Q_OBJECT
public:
    LeftSide(std::optional<UserRole> role, AppMenuCubit *menuCubit, QWidget *parent = nullptr);

    MainLeftSideContent *menu() const { return m_menu; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    MainLeftSideContent *m_menu;
};

} // namespace tarvola

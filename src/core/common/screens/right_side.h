#pragma once

#include "features/authentication/domain/entities/user_entity.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace tarvola {

class AppMenuCubit;
class TopRightSideContent;

// The working pane: the top bar above the content of the selected menu
// entry. The content is built by `contentFactory` when another entry is
// selected (an empty widget when the factory is empty or gives none); the
// entry already on view selected again keeps its content, so a half-filled
// form is never thrown away by a click (a screen that can, reads its data
// again: RefreshableContent). A menu error shows an empty title and
// an empty content. After each new content the keyboard focus goes to its
// first control.
class RightSide : public QWidget {
    Q_OBJECT
public:
    using ContentFactory = std::function<QWidget *(int menuIndex, QWidget *parent)>;

    RightSide(AppMenuCubit *menuCubit, ContentFactory contentFactory, std::function<void()> onLogout,
              QWidget *parent = nullptr);

    TopRightSideContent *topBar() const { return m_topBar; }
    QWidget *content() const { return m_content; }

    // True when the content may be replaced: it holds no unsaved input, or
    // the user confirmed abandoning it ("Abandonner la saisie en cours ?").
    bool mayLeaveContent();

private:
    void _showContent(QWidget *content, int menuIndex = -1);

    AppMenuCubit *m_menuCubit;
    ContentFactory m_contentFactory;
    TopRightSideContent *m_topBar;
    QWidget *m_content = nullptr;
};

} // namespace tarvola

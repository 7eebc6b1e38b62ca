/*
 * Builds the working pane and keeps its content in step with the menu state holder. The
 * constructor lays out the top bar, puts a placeholder below it, then applies the current menu
 * state and listens for new ones. Each AppMenuChanged sets the title, then either refreshes the
 * content already showing that entry or swaps in a new one through _showContent, which also tags
 * the content with its entry index. mayLeaveContent lets a caller ask, before such a swap, whether
 * unsaved input may be dropped.
 */
#include "core/common/screens/right_side.h"

#include "core/common/app_menu_state/app_menu_cubit.h"
#include "core/common/screens/top_right_side_content.h"
#include "core/common/widgets/app_notice.h"
#include "core/common/widgets/dialogs.h"
#include "core/common/widgets/working_area.h"

#include <QVBoxLayout>

namespace tarvola {

RightSide::RightSide(AppMenuCubit *menuCubit, ContentFactory contentFactory, std::function<void()> onLogout,
                     QWidget *parent)
    : QWidget(parent), m_menuCubit(menuCubit), m_contentFactory(std::move(contentFactory))
{
    setObjectName(QStringLiteral("rightSide"));
    AppNotice::markAsNoticeArea(this);
    setAutoFillBackground(true);
    QPalette look = palette();
    look.setColor(QPalette::Window, Qt::white);
    setPalette(look);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_topBar = new TopRightSideContent(std::move(onLogout), this);
    layout->addWidget(m_topBar);
    // Installs an empty placeholder at once, so m_content is never null after construction; its
    // index tag is -1.
    _showContent(nullptr);

    const auto follow = [this](const AppMenuState &state) {
        if (const auto *changed = std::get_if<AppMenuChanged>(&state)) {
            m_topBar->setTitle(changed->item.title);
            // Same entry again: the tag matches, so the content and any half-filled form are kept,
            // and only contents implementing RefreshableContent reload. A placeholder tagged with
            // this index is kept in the same way.
            if (m_content && m_content->property("menuIndex").toInt() == changed->item.index) {
                if (auto *refreshable = dynamic_cast<RefreshableContent *>(m_content)) {
                    refreshable->refreshContent();
                }
                return;
            }
            _showContent(m_contentFactory ? m_contentFactory(changed->item.index, this) : nullptr, changed->item.index);
        } else if (std::holds_alternative<AppMenuError>(state) || std::holds_alternative<AppMenuInitial>(state)) {
            m_topBar->setTitle(QString());
            _showContent(nullptr);
        }
    };
    // Applies the state already held, so the pane matches it before any later publication arrives.
    follow(m_menuCubit->state());
    m_menuCubit->listen(this, follow);
}

void RightSide::_showContent(QWidget *content, int menuIndex)
{
    if (m_content) {
        m_content->hide();
        // Deletion is deferred to the event loop, so a content whose own signal led here is not
        // destroyed while that call is still running.
        m_content->deleteLater();
    }
    m_content = content ? content : new QWidget(this);
    // Reparents a content that the factory built under another parent.
    m_content->setParent(this);
    if (m_content->objectName().isEmpty()) {
        m_content->setObjectName(QStringLiteral("menuContent"));
    }
    // Which entry the content belongs to (-1: none), for tests and tools.
    m_content->setProperty("menuIndex", menuIndex);
    // The layout is the QVBoxLayout made in the constructor; stretch 1 gives the content all the
    // height below the fixed top bar.
    static_cast<QVBoxLayout *>(layout())->addWidget(m_content, 1);
    m_content->show();
    focusFirstControl(m_content);
}

bool RightSide::mayLeaveContent()
{
    // A content that is not an UnsavedInputHolder, or has nothing unsaved, may be left without
    // asking.
    const auto *holder = dynamic_cast<const UnsavedInputHolder *>(m_content);
    if (!holder || !holder->hasUnsavedInput()) {
        return true;
    }
    return ConfirmationDialog::ask(this, QStringLiteral("Saisie en cours"),
                                   QStringLiteral("Abandonner la saisie en cours ?"), QStringLiteral("Abandonner"),
                                   QStringLiteral("Continuer la saisie"), true);
}

} // namespace tarvola

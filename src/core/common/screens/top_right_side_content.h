#pragma once

#include "features/authentication/domain/entities/user_entity.h"

#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace tarvola {

// The top bar (60 px, a thin grey line below): the selected entry's title
// at the left; at the right, while somebody is signed in, their user name,
// their role label, an avatar and the logout button, which asks for
// confirmation before calling `onLogout`.
class TopRightSideContent : public QWidget {
    Q_OBJECT
public:
    TopRightSideContent(std::function<void()> onLogout, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setUser(const std::optional<UserEntity> &user);
    // Places a status line (the head office's connection) before the user's
    // name; the bar takes ownership.
    void addStatusWidget(QWidget *widget);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _askLogout();

    std::function<void()> m_onLogout;
    QLabel *m_title;
    QHBoxLayout *m_layout;
    QWidget *m_userArea;
    QLabel *m_username;
    QLabel *m_role;
    QToolButton *m_logout;
};

} // namespace tarvola

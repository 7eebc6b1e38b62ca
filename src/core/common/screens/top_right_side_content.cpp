/*
 * Builds the top bar and keeps its two sides up to date. setTitle fills the left label, setUser
 * shows or hides the right-hand user area, and addStatusWidget slots extra widgets just before
 * that area. The logout button opens a confirmation dialog, and only its acceptance reaches
 * onLogout. paintEvent adds the divider along the bottom row.
 */
#include "core/common/screens/top_right_side_content.h"

#include "core/common/screens/logout_dialog.h"
#include "core/common/widgets/app_buttons.h"
#include "core/common/widgets/app_theme.h"
#include "core/common/widgets/data_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvola {

namespace {
// A 40x40 generic avatar on a transparent background: a soft circle, a head, and shoulders drawn
// as the upper half (0 to 180 degrees, in Qt's sixteenths) of an ellipse, so they end at y = 32.
QPixmap avatarPixmap()
{
    QPixmap pixmap(40, 40);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::primarySoft);
    painter.drawEllipse(QRectF(0, 0, 40, 40));
    painter.setBrush(AppTheme::primary);
    painter.drawEllipse(QRectF(14, 8, 12, 12));
    painter.drawChord(QRectF(9, 22, 22, 20), 0, 180 * 16);
    return pixmap;
}
} // namespace

TopRightSideContent::TopRightSideContent(std::function<void()> onLogout, QWidget *parent)
    : QWidget(parent), m_onLogout(std::move(onLogout))
{
    setObjectName(QStringLiteral("topRightSideContent"));
    setFixedHeight(60);
    auto *layout = new QHBoxLayout(this);
    m_layout = layout;
    // The 1-px bottom margin keeps child widgets off the row where paintEvent draws the divider.
    layout->setContentsMargins(24, 0, 16, 1);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("menuTitleLabel"));
    layout->addWidget(m_title);
    // The stretch pushes the user area, and any status widgets, to the right edge.
    layout->addStretch();

    m_userArea = new QWidget(this);
    auto *userLayout = new QHBoxLayout(m_userArea);
    userLayout->setContentsMargins(0, 0, 0, 0);
    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    m_username = dataLabel(QString(), m_userArea);
    m_username->setObjectName(QStringLiteral("currentUsernameLabel"));
    m_username->setAlignment(Qt::AlignRight);
    m_role = new QLabel(m_userArea);
    m_role->setObjectName(QStringLiteral("currentRoleLabel"));
    m_role->setAlignment(Qt::AlignRight);
    m_role->setProperty("role", QStringLiteral("caption"));
    names->addStretch();
    names->addWidget(m_username);
    names->addWidget(m_role);
    names->addStretch();
    userLayout->addLayout(names);
    auto *avatar = new QLabel(m_userArea);
    avatar->setPixmap(avatarPixmap());
    userLayout->addWidget(avatar);
    m_logout = new AppIconButton(AppIconKind::Logout, AppTheme::error, QStringLiteral("Déconnexion"),
                                 QStringLiteral("logoutButton"), m_userArea);
    m_logout->setIconSize(QSize(24, 24));
    userLayout->addWidget(m_logout);
    layout->addWidget(m_userArea);
    // Stays hidden until setUser receives a user.
    m_userArea->hide();

    connect(m_logout, &QToolButton::clicked, this, &TopRightSideContent::_askLogout);
}

void TopRightSideContent::addStatusWidget(QWidget *widget)
{
    widget->setParent(this);
    // Both inserts use the user area's current index, so each call yields widget, 16-px gap, user
    // area; a second status widget lands to the right of the first: W1, gap, W2, gap, user area.
    m_layout->insertWidget(m_layout->indexOf(m_userArea), widget);
    m_layout->insertSpacing(m_layout->indexOf(m_userArea), 16);
}

void TopRightSideContent::setTitle(const QString &title)
{
    m_title->setText(title);
}

void TopRightSideContent::setUser(const std::optional<UserEntity> &user)
{
    // An empty optional hides the area and clears both labels, so no former user's name lingers.
    m_userArea->setVisible(user.has_value());
    m_username->setText(user ? user->username : QString());
    m_role->setText(user ? UserRoleExtension::label(user->role) : QString());
}

void TopRightSideContent::_askLogout()
{
    // A new dialog is created on each click, and WA_DeleteOnClose frees it when it closes. open()
    // returns at once (window-modal), so the answer arrives through accepted; a rejected dialog
    // calls nothing.
    auto *dialog = new LogoutDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this] {
        if (m_onLogout) {
            m_onLogout();
        }
    });
    dialog->open();
}

void TopRightSideContent::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(AppTheme::divider);
    // Draws only the divider, on the last pixel row across the full current width.
    painter.drawLine(0, height() - 1, width(), height() - 1);
}

} // namespace tarvola

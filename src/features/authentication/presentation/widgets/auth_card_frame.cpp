#include "features/authentication/presentation/widgets/auth_card_frame.h"

#include "core/common/widgets/app_notice.h"
#include "core/common/widgets/data_label.h"
#include "features/authentication/presentation/state/auth_cubit.h"

#include <QTimer>

#include "core/common/widgets/app_theme.h"
#include "core/common/widgets/loading_widget.h"
#include "features/authentication/presentation/widgets/auth_icons.h"

#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvola {

namespace {

// The white card of a fixed width. Its wrapped texts make its height depend
// on its width, but the layouts around it would ask that height for the full
// width of the window and squeeze the card's fields: it reports, as its own
// size, the height its content needs at its fixed width.
class FixedWidthCard : public QFrame {
public:
    using QFrame::QFrame;

    bool hasHeightForWidth() const override { return false; }
    QSize sizeHint() const override { return _needed(); }
    QSize minimumSizeHint() const override { return _needed(); }

private:
    // A layout without any visible wrapping text has no height-for-width
    // (it answers -1): its preferred height is then its plain size hint.
    QSize _needed() const
    {
        const QLayout *column = layout();
        if (!column) {
            return QSize(width(), QFrame::sizeHint().height());
        }
        const int height =
            column->hasHeightForWidth() ? column->totalHeightForWidth(width()) : column->totalSizeHint().height();
        return QSize(width(), std::max(height, column->totalMinimumSize().height()));
    }
};

} // namespace

AuthCardFrame::AuthCardFrame(int cardWidth, const QString &buttonText, const QString &buttonObjectName, QWidget *parent)
    : QWidget(parent), m_buttonText(buttonText)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus); // its fields take the focus, not the frame
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setObjectName(QStringLiteral("authScroll"));
    outer->addWidget(scroll);

    auto *centring = new QWidget;
    auto *centringLayout = new QVBoxLayout(centring);
    centringLayout->addStretch();
    auto *card = new FixedWidthCard(centring);
    card->setObjectName(QStringLiteral("authCard"));
    card->setFixedWidth(cardWidth);
    centringLayout->addWidget(card, 0, Qt::AlignHCenter);
    centringLayout->addStretch();
    scroll->setWidget(centring);

    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(32, 32, 32, 24);
    column->setSpacing(12);

    auto *badge = new QLabel(card);
    badge->setFixedSize(72, 72);
    badge->setAlignment(Qt::AlignCenter);
    badge->setObjectName(QStringLiteral("appBadge"));
    badge->setPixmap(authIcon(AuthIconKind::Balance, Qt::white).pixmap(44, 44));
    column->addWidget(badge, 0, Qt::AlignHCenter);

    auto *title = new QLabel(QStringLiteral("TARVOLA"), card);
    title->setObjectName(QStringLiteral("appTitleLabel"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);

    m_content = new QVBoxLayout;
    m_content->setSpacing(10);
    column->addLayout(m_content);

    m_pendingFailure = dataLabel(QString(), card);
    m_pendingFailure->setObjectName(QStringLiteral("pendingFailureLabel"));
    m_pendingFailure->setProperty("role", QStringLiteral("error"));
    m_pendingFailure->setWordWrap(true);
    m_pendingFailure->setAlignment(Qt::AlignCenter);
    m_pendingFailure->hide();
    column->addWidget(m_pendingFailure);

    m_button = new QPushButton(buttonText, card);
    m_button->setObjectName(buttonObjectName);
    m_button->setAccessibleName(buttonText);
    m_button->setFixedHeight(48);
    m_button->setProperty("variant", QStringLiteral("validation"));
    m_button->setCursor(Qt::PointingHandCursor);
    column->addSpacing(8);
    column->addWidget(m_button);

    auto *ringLayout = new QVBoxLayout(m_button);
    ringLayout->setContentsMargins(0, 0, 0, 0);
    m_ring = new LoadingWidget(Qt::white, m_button);
    m_ring->setObjectName(QStringLiteral("submitProgress"));
    m_ring->setFixedSize(28, 28);
    m_ring->hide();
    ringLayout->addWidget(m_ring, 0, Qt::AlignCenter);

    auto *version = new QLabel(QStringLiteral("Version 0.1.0"), card);
    version->setAlignment(Qt::AlignCenter);
    version->setProperty("role", QStringLiteral("caption"));
    column->addWidget(version);
}

void AuthCardFrame::setBusy(bool busy)
{
    m_button->setEnabled(!busy);
    m_button->setText(busy ? QString() : m_buttonText);
    m_ring->setVisible(busy);
}

void AuthCardFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, AppTheme::primary);
    gradient.setColorAt(1, AppTheme::primaryLight);
    painter.fillRect(rect(), gradient);
}

void AuthCardFrame::followSignIn(std::shared_ptr<AuthCubit> auth)
{
    m_auth = std::move(auth);
    setBusy(std::holds_alternative<AuthLoading>(m_auth->state()));
    m_auth->listen(this, [this](const AuthState &state) {
        setBusy(std::holds_alternative<AuthLoading>(state));
        if (std::holds_alternative<AuthLoading>(state)) {
            m_pendingFailure->hide();
        }
        if (const auto *failure = std::get_if<AuthFailureState>(&state)) {
            _showFailure(failure->failure);
        }
    });
    // A failure published before this screen existed (the storage check at
    // start-up, which decided to show this screen) is shown too, and stays
    // on the card until the next attempt: it explains why nothing will work.
    if (const auto *failure = std::get_if<AuthFailureState>(&m_auth->state())) {
        m_pendingFailure->setText(failure->failure.message);
        m_pendingFailure->setAccessibleName(failure->failure.message);
        m_pendingFailure->show();
        _showFailure(failure->failure);
    }
}

void AuthCardFrame::_showFailure(const Failure &failure)
{
    AppNotice::show(this, failure.message, AppNotice::Kind::Error);
    // After the current publication has reached every listener.
    QTimer::singleShot(0, m_auth.get(), [auth = m_auth.get()] { auth->clearError(); });
}

void AuthCardFrame::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_focusPlaced && m_initialFocus) {
        m_focusPlaced = true;
        m_initialFocus->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace tarvola

#pragma once

#include <memory>

#include <QWidget>

class QLabel;
class QVBoxLayout;
class QPushButton;

namespace tarvola {

struct Failure;
class AuthCubit;
class LoadingWidget;

// The common frame of the sign-in screens: a green gradient over the whole
// area and, in its centre, a white card of `cardWidth` (scrollable when the
// window is small) with the badge, "TARVOLA", a subtitle area, the fields
// area, a full-width submit button and the version line.
class AuthCardFrame : public QWidget {
    Q_OBJECT
public:
    AuthCardFrame(int cardWidth, const QString &buttonText, const QString &buttonObjectName, QWidget *parent = nullptr);

    // Where a screen adds its subtitle, fields and notes, in order.
    QVBoxLayout *content() const { return m_content; }
    QPushButton *submitButton() const { return m_button; }
    // Disabled with a small white progress ring in place of the text.
    void setBusy(bool busy);

    // Follows a sign-in in progress: busy while `auth` is loading; a failure
    // is shown as a red notice, then cleared once every listener was told.
    // A failure already current when the frame starts following (published
    // before the screen existed) is shown as well, and also stays written on
    // the card until the next attempt. Stops following when the frame goes
    // away.
    void followSignIn(std::shared_ptr<AuthCubit> auth);
    // The field that gets the keyboard focus the first time the frame shows.
    void setInitialFocus(QWidget *widget) { m_initialFocus = widget; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void _showFailure(const Failure &failure);

    QVBoxLayout *m_content;
    QLabel *m_pendingFailure;
    QPushButton *m_button;
    LoadingWidget *m_ring;
    QString m_buttonText;
    std::shared_ptr<AuthCubit> m_auth;
    QWidget *m_initialFocus = nullptr;
    bool m_focusPlaced = false;
};

} // namespace tarvola

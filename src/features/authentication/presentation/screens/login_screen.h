#pragma once

#include <QWidget>

#include <memory>

namespace tarvola {

class AppTextInput;
class AuthCardFrame;
class AuthCubit;

// Signs in an existing user. The fields are checked only when the form is
// submitted (the button, or Enter in the password field); the user name is
// sent trimmed and the password exactly as typed. While a sign-in runs the
// button is disabled and shows a progress ring; a failure shows its message
// as a red notice and the fields keep their text. The cursor starts in the
// user name field. The screen never navigates: the main screen follows
// AuthCubit's state.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoginScreen(std::shared_ptr<AuthCubit> authCubit, QWidget *parent = nullptr);

    void submit();
    // Adds a field below the password for another part of the program (the
    // head office's network password): this screen neither validates nor
    // sends it. Enter in it submits, as in the password; the keyboard goes
    // from the password to it, then to the button. The screen owns it.
    void addOptionalField(AppTextInput *field);
    // The line under the title, "Système de gestion des pesées" unless told
    // otherwise (the head office says where one signs in).
    void setSubtitle(const QString &text);

private:
    std::shared_ptr<AuthCubit> m_auth;
    AuthCardFrame *m_frame;
    class QLabel *m_subtitle;
    AppTextInput *m_username;
    AppTextInput *m_password;
};

} // namespace tarvola

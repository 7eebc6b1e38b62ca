#pragma once

#include <QWidget>

#include <memory>

namespace tarvola {

class AppTextInput;
class AuthCardFrame;
class AuthCubit;

// Creates the first administrator on a fresh database and signs them in.
// The fields are checked when the form is submitted (the button, or Enter in
// the confirmation field); the confirmation is only compared, never sent.
class SetupScreen : public QWidget {
    Q_OBJECT
public:
    explicit SetupScreen(std::shared_ptr<AuthCubit> authCubit, QWidget *parent = nullptr);

    void submit();

private:
    std::shared_ptr<AuthCubit> m_auth;
    AuthCardFrame *m_frame;
    AppTextInput *m_username;
    AppTextInput *m_password;
    AppTextInput *m_confirmation;
};

} // namespace tarvola

#pragma once

#include <QWidget>

#include <functional>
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

    // Adds, under the note, why a restore may be the better start and the
    // button "Restaurer une sauvegarde…", which runs `start` with this
    // screen: a disk replaced or a database deleted should not silently
    // start an empty station when copies of its data exist. Once.
    void offerRestore(std::function<void(QWidget *)> start);

private:
    void _addWelcome();
    void _addUsernameInput();
    void _addPasswordInputs();
    void _addAdministratorNote();
    void _connectKeyboard();

    std::shared_ptr<AuthCubit> m_auth;
    AuthCardFrame *m_frame;
    AppTextInput *m_username = nullptr;
    AppTextInput *m_password = nullptr;
    AppTextInput *m_confirmation = nullptr;
    bool m_restoreOffered = false;
};

} // namespace tarvola

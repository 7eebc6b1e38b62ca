#pragma once

#include "features/authentication/domain/entities/user_entity.h"
#include "features/authentication/presentation/state/user_cubits.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace tarvola {

class AppPrimaryButton;
class AppTextInput;
class AppValidationButton;
class AuthCubit;

// The accounts tab of the settings screen, for administrators: lists the
// accounts (never a super administrator), creates operators and
// administrators, edits names, login name, role and password, enables or
// disables operators, and deletes an operator's account when no weighing
// names it.
//
// The four operation state holders are made for this tab and closed with
// it; `authCubit` is the shared session, refreshed when the signed-in user
// edits their own account. While a creation, update or deletion runs, the
// buttons that would start another are disabled.
class OperatorsTab : public QWidget {
    Q_OBJECT
public:
    OperatorsTab(std::shared_ptr<GetUsersCubit> getUsersCubit, std::shared_ptr<CreateUserCubit> createUserCubit,
                 std::shared_ptr<UpdateUserCubit> updateUserCubit, std::shared_ptr<DeleteUserCubit> deleteUserCubit,
                 std::shared_ptr<AuthCubit> authCubit, QWidget *parent = nullptr);
    ~OperatorsTab() override;

    // Opens the form empty (creation) or filled with `user` (editing).
    void openForm(const std::optional<UserEntity> &user);
    void closeForm();
    bool isFormOpen() const { return m_form != nullptr; }

private:
    QHBoxLayout *_formTitleRow(bool editing);
    QHBoxLayout *_formNamesRow();
    QHBoxLayout *_formLoginRow();
    AppTextInput *_formPasswordInput(bool editing);
    QHBoxLayout *_formButtons(bool editing);
    void _save();
    void _showUsers();
    QWidget *_makeCard(const UserEntity &user);
    void _askDelete(const UserEntity &user);
    void _updateBusy();

    std::shared_ptr<GetUsersCubit> m_getUsers;
    std::shared_ptr<CreateUserCubit> m_createUser;
    std::shared_ptr<UpdateUserCubit> m_updateUser;
    std::shared_ptr<DeleteUserCubit> m_deleteUser;
    std::shared_ptr<AuthCubit> m_auth;

    AppPrimaryButton *m_newButton;
    QVBoxLayout *m_formSlot;
    QVBoxLayout *m_listSlot;
    QWidget *m_listContent = nullptr;

    // The open form (null when closed) and its inputs.
    QFrame *m_form = nullptr;
    std::optional<UserEntity> m_editing;
    UserRole m_formRole = UserRole::Operator;
    AppTextInput *m_nom = nullptr;
    AppTextInput *m_prenoms = nullptr;
    AppTextInput *m_identifiant = nullptr;
    AppTextInput *m_password = nullptr;
    QComboBox *m_roleCombo = nullptr;
    AppValidationButton *m_saveButton = nullptr;
    QPointer<QWidget> m_focusBack; // the control that had the focus when a write began
};

} // namespace tarvola

/*
 * Runs the accounts management tab: a header with "Nouvel opérateur", a slot for the create or
 * edit form and a slot for the list of account cards. Four operation cubits drive it. The list is
 * rebuilt at every state of the listing, and each successful create, update or delete shows a
 * notice and reloads the list. While any write is loading, _updateBusy disables the save button
 * and the cards' switches and delete buttons. openForm builds a new form for each create or edit
 * and closeForm tears it down and nulls every pointer into it, so the field pointers _save reads
 * are set only while m_form exists.
 */
#include "features/authentication/presentation/widgets/operators_tab.h"

#include "core/common/widgets/app_buttons.h"
#include "core/common/widgets/app_notice.h"
#include "core/common/widgets/app_text_input.h"
#include "core/common/widgets/app_theme.h"
#include "core/common/widgets/data_label.h"
#include "core/common/widgets/dialogs.h"
#include "core/common/widgets/loading_widget.h"
#include "core/common/widgets/working_area.h"
#include "features/authentication/domain/password_hash.h"
#include "features/authentication/presentation/state/auth_cubit.h"
#include "features/authentication/presentation/widgets/auth_icons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvola {

namespace {

QString requiredRule(const QString &text)
{
    // Whitespace alone counts as empty. An empty string returned means the text is accepted.
    return text.trimmed().isEmpty() ? QStringLiteral("Requis") : QString();
}

} // namespace

OperatorsTab::OperatorsTab(std::shared_ptr<GetUsersCubit> getUsersCubit,
                           std::shared_ptr<CreateUserCubit> createUserCubit,
                           std::shared_ptr<UpdateUserCubit> updateUserCubit,
                           std::shared_ptr<DeleteUserCubit> deleteUserCubit, std::shared_ptr<AuthCubit> authCubit,
                           QWidget *parent)
    : QWidget(parent), m_getUsers(std::move(getUsersCubit)), m_createUser(std::move(createUserCubit)),
      m_updateUser(std::move(updateUserCubit)), m_deleteUser(std::move(deleteUserCubit)), m_auth(std::move(authCubit))
{
    setObjectName(QStringLiteral("operatorsTab"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(10);

    auto *header = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Gestion des utilisateurs"), this);
    title->setProperty("role", QStringLiteral("title"));
    header->addWidget(title);
    header->addStretch();
    // No record means the create form.
    m_newButton = new AppPrimaryButton(
        QStringLiteral("Nouvel opérateur"), appIcon(AppIconKind::Add, AppTheme::primary),
        [this] { openForm(std::nullopt); }, this);
    m_newButton->setObjectName(QStringLiteral("newOperatorButton"));
    header->addWidget(m_newButton);
    layout->addLayout(header);

    auto *line = new QLabel(QStringLiteral("Gérez les accès des opérateurs et les informations administrateur."), this);
    line->setProperty("role", QStringLiteral("subtitle"));
    layout->addWidget(line);

    m_formSlot = new QVBoxLayout;
    layout->addLayout(m_formSlot);
    m_listSlot = new QVBoxLayout;
    layout->addLayout(m_listSlot, 1);

    // The state passed in is not used: _showUsers reads state() itself.
    m_getUsers->listen(this, [this](const GetUsersCubit::State &) { _showUsers(); });
    m_createUser->listen(this, [this](const CreateUserCubit::State &state) {
        if (std::holds_alternative<CreateUserSuccess>(state)) {
            AppNotice::show(this, QStringLiteral("Opérateur créé avec succès"), AppNotice::Kind::Success);
            closeForm();
            // Reloading the list makes the new account appear as a card.
            m_getUsers->call();
        } else if (const auto *failed = std::get_if<CreateUserFailed>(&state)) {
            AppNotice::showFailure(this, failed->failure);
        }
        _updateBusy();
    });
    m_updateUser->listen(this, [this](const UpdateUserCubit::State &state) {
        if (std::holds_alternative<UpdateUserSuccess>(state)) {
            // Copied before closeForm resets m_editing; otherwise the tests below would always see
            // no edit. The notice depends on whether an edit form is open at that moment.
            const std::optional<UserEntity> edited = m_editing;
            AppNotice::show(this, edited ? QStringLiteral("Compte mis à jour") : QStringLiteral("Statut mis à jour"),
                            AppNotice::Kind::Success);
            closeForm();
            m_getUsers->call();
            const auto &signedIn = m_auth->signedInUser();
            // Both ids are optional: the first test stops two absent ids from comparing equal.
            // When signed-in users edit their own account, the session is re-read so AuthCubit
            // holds the new names and role.
            if (edited && signedIn && signedIn->id && signedIn->id == edited->id) {
                m_auth->refreshSession();
            }
        } else if (const auto *failed = std::get_if<UpdateUserFailed>(&state)) {
            AppNotice::showFailure(this, failed->failure);
        }
        _updateBusy();
    });
    m_deleteUser->listen(this, [this](const DeleteUserCubit::State &state) {
        if (std::holds_alternative<DeleteUserSuccess>(state)) {
            AppNotice::show(this, QStringLiteral("Utilisateur supprimé"), AppNotice::Kind::Success);
            m_getUsers->call();
        } else if (const auto *failed = std::get_if<DeleteUserFailed>(&state)) {
            AppNotice::showFailure(this, failed->failure);
        }
        _updateBusy();
    });

    // Draws the list area for the state the cubit holds now, before the load below publishes
    // Loading and then the list.
    _showUsers();
    m_getUsers->call();
}

OperatorsTab::~OperatorsTab()
{
    m_getUsers->close();
    m_createUser->close();
    m_updateUser->close();
    m_deleteUser->close();
}

void OperatorsTab::openForm(const std::optional<UserEntity> &user)
{
    // An open form is replaced, so at most one exists at a time.
    if (m_form) {
        delete m_form;
        m_form = nullptr;
    }
    m_editing = user;
    // Must be set before _formLoginRow, which selects this role in the combo box. A new account
    // starts as an operator.
    m_formRole = user ? user->role : UserRole::Operator;
    const bool editing = user.has_value();

    m_form = new QFrame(this);
    m_form->setObjectName(QStringLiteral("operatorForm"));
    m_form->setProperty("editing", editing);
    auto *form = new QVBoxLayout(m_form);
    form->setContentsMargins(16, 12, 16, 12);

    // The sections assign m_nom, m_prenoms, m_identifiant and m_password, which the loop below and
    // _save use.
    form->addLayout(_formTitleRow(editing));
    form->addLayout(_formNamesRow());
    form->addLayout(_formLoginRow());
    form->addWidget(_formPasswordInput(editing));
    form->addLayout(_formButtons(editing));

    if (user) {
        // firstName goes into "Nom" and lastName into "Prénoms", the same mapping _save writes
        // back; an absent name shows as an empty field.
        m_nom->setText(user->firstName.value_or(QString()));
        m_prenoms->setText(user->lastName.value_or(QString()));
        m_identifiant->setText(user->username);
    }
    // Enter in any field saves, like the button (the form is checked first).
    for (AppTextInput *field : {m_nom, m_prenoms, m_identifiant, m_password}) {
        // _save validates first, so Enter cannot store an unchecked form.
        connect(field->lineEdit(), &QLineEdit::returnPressed, this, &OperatorsTab::_save);
    }

    m_formSlot->addWidget(m_form);
    m_form->show();
    m_newButton->hide();
    // A form opened while a write is still loading starts with its save button disabled.
    _updateBusy();
    m_nom->lineEdit()->setFocus();
}

// The form's sections, top to bottom, built into m_form in this order (the
// order of the keyboard's walk through the form).

// Its title, and the button that closes it.
QHBoxLayout *OperatorsTab::_formTitleRow(bool editing)
{
    auto *titleRow = new QHBoxLayout;
    auto *title = new QLabel(
        editing ? QStringLiteral("Modifier utilisateur") : QStringLiteral("Créer un nouvel opérateur"), m_form);
    title->setObjectName(QStringLiteral("formTitleLabel"));
    title->setProperty("role", QStringLiteral("heading"));
    titleRow->addWidget(title);
    titleRow->addStretch();
    auto *close = new AppIconButton(authIcon(AuthIconKind::Close, AppTheme::secondaryText), QStringLiteral("Fermer"),
                                    QStringLiteral("closeFormButton"), m_form);
    connect(close, &QToolButton::clicked, this, &OperatorsTab::closeForm);
    titleRow->addWidget(close);
    return titleRow;
}

// "Nom" and "Prénoms", both required.
QHBoxLayout *OperatorsTab::_formNamesRow()
{
    auto *names = new QHBoxLayout;
    m_nom = new AppTextInput(QStringLiteral("Nom"), 0, m_form);
    m_nom->setObjectName(QStringLiteral("nomInput"));
    m_nom->lineEdit()->setPlaceholderText(QStringLiteral("Ex: DIRAM"));
    m_nom->setValidationRule(requiredRule);
    m_prenoms = new AppTextInput(QStringLiteral("Prénoms"), 0, m_form);
    m_prenoms->setObjectName(QStringLiteral("prenomsInput"));
    m_prenoms->lineEdit()->setPlaceholderText(QStringLiteral("Ex: Jean-Marc"));
    m_prenoms->setValidationRule(requiredRule);
    names->addWidget(m_nom);
    names->addWidget(m_prenoms);
    return names;
}

// The login name (three characters at least) and the role.
QHBoxLayout *OperatorsTab::_formLoginRow()
{
    auto *login = new QHBoxLayout;
    m_identifiant = new AppTextInput(QStringLiteral("Identifiant"), 0, m_form);
    m_identifiant->setObjectName(QStringLiteral("identifiantInput"));
    m_identifiant->lineEdit()->setPlaceholderText(QStringLiteral("Ex: diram_jm"));
    // Example: "  ab " trims to "ab", two characters, so it gets "3 caractères minimum"; _save
    // stores the trimmed text too.
    m_identifiant->setValidationRule([](const QString &text) {
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty()) {
            return QStringLiteral("Requis");
        }
        return trimmed.size() < 3 ? QStringLiteral("3 caractères minimum") : QString();
    });
    login->addWidget(m_identifiant);
    auto *roleColumn = new QVBoxLayout;
    roleColumn->setSpacing(2);
    auto *roleLabel = new QLabel(QStringLiteral("Rôle"), m_form);
    roleLabel->setProperty("role", QStringLiteral("fieldLabel"));
    m_roleCombo = new QComboBox(m_form);
    m_roleCombo->setObjectName(QStringLiteral("roleCombo"));
    m_roleCombo->setAccessibleName(QStringLiteral("Rôle"));
    // Each item's data is the role as an int, so findData and currentData map back to UserRole.
    m_roleCombo->addItem(UserRoleExtension::label(UserRole::Operator), int(UserRole::Operator));
    m_roleCombo->addItem(UserRoleExtension::label(UserRole::Admin), int(UserRole::Admin));
    // A stored role missing from the two items, such as SuperAdmin, finds -1: the combo keeps its
    // first item while m_formRole keeps the stored role until another item is chosen.
    const int roleIndex = m_roleCombo->findData(int(m_formRole));
    if (roleIndex >= 0) {
        m_roleCombo->setCurrentIndex(roleIndex);
    }
    roleLabel->setBuddy(m_roleCombo);
    connect(m_roleCombo, &QComboBox::currentIndexChanged, this,
            [this](int) { m_formRole = UserRole(m_roleCombo->currentData().toInt()); });
    roleColumn->addWidget(roleLabel);
    roleColumn->addWidget(m_roleCombo);
    roleColumn->addStretch();
    login->addLayout(roleColumn);
    return login;
}

// The password: required for a new account, kept when left empty in an edit.
AppTextInput *OperatorsTab::_formPasswordInput(bool editing)
{
    m_password =
        new AppTextInput(editing ? QStringLiteral("Nouveau mot de passe") : QStringLiteral("Mot de passe"), 0, m_form);
    m_password->setObjectName(QStringLiteral("passwordInput"));
    m_password->lineEdit()->setEchoMode(QLineEdit::Password);
    m_password->lineEdit()->setPlaceholderText(editing ? QStringLiteral("(Laisser vide pour garder)") : QString());
    // Unlike the other fields, the password is not trimmed, so spaces count. Example: an empty
    // password in an edit passes and keeps the stored one, while "abc" gets "4 caractères
    // minimum".
    m_password->setValidationRule([editing](const QString &text) {
        if (text.isEmpty()) {
            return editing ? QString() : QStringLiteral("Requis");
        }
        return text.size() < 4 ? QStringLiteral("4 caractères minimum") : QString();
    });
    return m_password;
}

// "Annuler", and the button that saves.
QHBoxLayout *OperatorsTab::_formButtons(bool editing)
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new AppCancelButton([this] { closeForm(); }, QStringLiteral("Annuler"), m_form);
    cancel->setObjectName(QStringLiteral("cancelFormButton"));
    buttons->addWidget(cancel);
    m_saveButton = new AppValidationButton(
        editing ? QStringLiteral("Mettre à jour") : QStringLiteral("Créer"), [this] { _save(); }, true, m_form);
    m_saveButton->setObjectName(QStringLiteral("saveUserButton"));
    buttons->addWidget(m_saveButton);
    return buttons;
}

void OperatorsTab::closeForm()
{
    // The form goes with the focus it may hold: "Nouvel opérateur" takes it.
    const bool focusInside = holdFocus(this) || hasFocus();
    if (m_form) {
        // May run inside a click of one of the form's own buttons.
        m_form->hide();
        // The field pointers are nulled below, and _save's check of m_form then ignores any later
        // Enter.
        m_form->deleteLater();
        m_form = nullptr;
    }
    m_editing.reset();
    m_nom = m_prenoms = m_identifiant = m_password = nullptr;
    m_roleCombo = nullptr;
    m_saveButton = nullptr;
    m_newButton->show();
    if (focusInside) {
        passFocusOn(this, m_newButton);
    }
}

void OperatorsTab::_save()
{
    // A running write disables the save button; without this, Enter in a field would submit again.
    if (!m_form || (m_saveButton && !m_saveButton->isEnabled())) {
        return;
    }
    // Each field is validated in its own statement, not in a short-circuiting chain, so every
    // invalid field shows its message at once.
    const bool nomValid = m_nom->validate();
    const bool prenomsValid = m_prenoms->validate();
    const bool identifiantValid = m_identifiant->validate();
    const bool passwordValid = m_password->validate();
    if (!nomValid || !prenomsValid || !identifiantValid || !passwordValid) {
        return;
    }
    const QString password = m_password->text();
    if (!m_editing) {
        UserEntity user;
        user.firstName = m_nom->text().trimmed();
        user.lastName = m_prenoms->text().trimmed();
        user.username = m_identifiant->text().trimmed();
        user.passwordHash = password; // clear here; stored hashed
        user.role = m_formRole;
        user.isActive = true;
        m_createUser->createLocalOperator(user);
    } else {
        UserEntityChanges changes;
        changes.firstName = m_nom->text().trimmed();
        changes.lastName = m_prenoms->text().trimmed();
        changes.username = m_identifiant->text().trimmed();
        changes.role = m_formRole;
        // An empty password leaves passwordHash out of the changes, so the stored hash is kept. A
        // new one is hashed here, unlike a creation, which passes the clear text.
        if (!password.isEmpty()) {
            changes.passwordHash = hashPassword(password);
        }
        // The changes apply to the record as it was when the form opened; the cubit may still
        // refuse a change to one's own account and publish Failed.
        m_updateUser->call(m_editing->copyWith(changes));
    }
}

void OperatorsTab::_updateBusy()
{
    // True while any of the three write cubits is loading; the listing does not count.
    const bool writing = std::holds_alternative<CreateUserLoading>(m_createUser->state()) ||
                         std::holds_alternative<UpdateUserLoading>(m_updateUser->state()) ||
                         std::holds_alternative<DeleteUserLoading>(m_deleteUser->state());
    // The controls are disabled while a write runs: the focus waits on the
    // tab, then returns to the control that had it (when it still exists).
    if (writing && !m_focusBack) {
        // Taken only at the start of a write, so later calls during the same write keep the first
        // control.
        m_focusBack = holdFocus(this);
    }
    if (m_saveButton) {
        m_saveButton->setButtonEnabled(!writing);
    }
    if (m_listContent) {
        // The controls are found by object name inside the current list, so a list rebuilt during
        // a write is disabled too, because _showUsers ends by calling this.
        for (QCheckBox *toggle : m_listContent->findChildren<QCheckBox *>(QStringLiteral("activeSwitch"))) {
            toggle->setEnabled(!writing);
        }
        for (QToolButton *button : m_listContent->findChildren<QToolButton *>(QStringLiteral("deleteUserButton"))) {
            button->setEnabled(!writing);
        }
    }
    if (!writing) {
        passFocusOn(this, m_focusBack);
        m_focusBack = nullptr;
    }
}

void OperatorsTab::_showUsers()
{
    // The old list is hidden at once and deleted later.
    if (m_listContent) {
        m_listContent->hide();
        m_listContent->deleteLater();
        m_listContent = nullptr;
    }
    const GetUsersCubit::State &state = m_getUsers->state();
    if (std::holds_alternative<GetUsersLoading>(state)) {
        m_listContent = new QWidget(this);
        m_listContent->setObjectName(QStringLiteral("usersLoading"));
        auto *centre = new QVBoxLayout(m_listContent);
        centre->addWidget(new LoadingWidget(AppTheme::primary, m_listContent), 0, Qt::AlignCenter);
    } else if (const auto *success = std::get_if<GetUsersSuccess>(&state)) {
        QList<UserEntity> shown;
        for (const UserEntity &user : success->value) {
            // SuperAdmin accounts are never listed. They are filtered out before the emptiness
            // test, so a list with only such accounts shows "Aucun utilisateur".
            if (user.role != UserRole::SuperAdmin) {
                shown.append(user);
            }
        }
        if (shown.isEmpty()) {
            auto *none = new QLabel(QStringLiteral("Aucun utilisateur"), this);
            none->setObjectName(QStringLiteral("noUsersLabel"));
            none->setAlignment(Qt::AlignCenter);
            m_listContent = none;
        } else {
            auto *scroll = new QScrollArea(this);
            scroll->setFocusPolicy(Qt::NoFocus); // its fields take the focus, not the frame
            scroll->setObjectName(QStringLiteral("usersList"));
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            auto *cards = new QWidget;
            auto *column = new QVBoxLayout(cards);
            for (const UserEntity &user : shown) {
                column->addWidget(_makeCard(user));
            }
            column->addStretch();
            scroll->setWidget(cards);
            m_listContent = scroll;
        }
    } else {
        // Any other state, such as the initial one or a failure, leaves an empty area.
        m_listContent = new QWidget(this);
        m_listContent->setObjectName(QStringLiteral("usersEmptyArea"));
    }
    m_listSlot->addWidget(m_listContent);
    m_listContent->show();
    // The new cards' switches and delete buttons take the current busy state.
    _updateBusy();
}

QWidget *OperatorsTab::_makeCard(const UserEntity &user)
{
    const bool admin = user.role == UserRole::Admin;
    auto *card = new QFrame;
    // An account without an id is named with 0.
    card->setObjectName(QStringLiteral("userCard_%1").arg(user.id.value_or(0)));
    card->setProperty("username", user.username);
    card->setProperty("role", QStringLiteral("card"));
    card->setProperty("admin", admin);
    auto *row = new QHBoxLayout(card);

    auto *avatar = new QLabel(card);
    avatar->setObjectName(QStringLiteral("userAvatar"));
    // Inactivity wins over the role: an inactive administrator gets the inactive colour.
    const QColor avatarColor = !user.isActive ? AppTheme::inactive
                               : admin        ? AppTheme::adminAccent
                                              : AppTheme::operatorAccent;
    avatar->setProperty("avatarColor", avatarColor.name());
    avatar->setPixmap(authIcon(admin ? AuthIconKind::Shield : AuthIconKind::Person, avatarColor).pixmap(32, 32));
    row->addWidget(avatar);

    auto *texts = new QVBoxLayout;
    auto *titleRow = new QHBoxLayout;
    // An account without first and last names is known by its user name.
    const QString name = user.displayName().trimmed();
    QLabel *title = dataLabel(name.isEmpty() ? user.username : name, card);
    title->setObjectName(QStringLiteral("userCardTitle"));
    title->setProperty("role", QStringLiteral("strong"));
    titleRow->addWidget(title);
    if (admin) {
        auto *badge = new QLabel(QStringLiteral("ADMIN"), card);
        badge->setObjectName(QStringLiteral("adminBadge"));

        titleRow->addWidget(badge);
    }
    titleRow->addStretch();
    texts->addLayout(titleRow);
    QLabel *subtitle = dataLabel(QStringLiteral("Identifiant: ") + user.username, card);
    subtitle->setObjectName(QStringLiteral("userCardSubtitle"));
    subtitle->setProperty("role", QStringLiteral("subtitle"));
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);

    // Administrators get neither a switch nor a delete button, only the edit button.
    if (!admin) {
        auto *toggle = new AppSwitch(card);
        toggle->setObjectName(QStringLiteral("activeSwitch"));
        toggle->setChecked(user.isActive);
        toggle->setToolTip(QStringLiteral("Compte actif"));
        toggle->setAccessibleName(QStringLiteral("Compte actif"));
        connect(toggle, &QCheckBox::clicked, this, [this, toggle, user] {
            // The switch shows the stored flag until the list is read again.
            toggle->setChecked(user.isActive);
            m_updateUser->toggleActivation(user);
        });
        row->addWidget(toggle);
    }
    auto *edit = new AppIconButton(appIcon(AppIconKind::Edit, AppTheme::primary), QStringLiteral("Modifier"),
                                   QStringLiteral("editUserButton"), card);
    // The form opens with the record as listed when the list was built.
    connect(edit, &QToolButton::clicked, this, [this, user] { openForm(user); });
    row->addWidget(edit);
    if (!admin) {
        auto *remove = new AppIconButton(appIcon(AppIconKind::Delete, AppTheme::error), QStringLiteral("Supprimer"),
                                         QStringLiteral("deleteUserButton"), card);
        connect(remove, &QToolButton::clicked, this, [this, user] { _askDelete(user); });
        row->addWidget(remove);
    }
    return card;
}

void OperatorsTab::_askDelete(const UserEntity &user)
{
    // An account without a stored id cannot be deleted: nothing is asked.
    if (!user.id) {
        return;
    }
    const bool confirmed =
        ConfirmationDialog::ask(this, QStringLiteral("Confirmer la suppression"),
                                QStringLiteral("Supprimer le compte de « %1 » (%2) ? Cette action est définitive.")
                                    .arg(user.displayName().trimmed(), user.username),
                                QStringLiteral("Supprimer"), QStringLiteral("Annuler"), true);
    if (confirmed) {
        // The cubit can still refuse the signed-in user's own account, and that refusal comes back
        // as a failure notice.
        m_deleteUser->call(*user.id);
    }
}

} // namespace tarvola

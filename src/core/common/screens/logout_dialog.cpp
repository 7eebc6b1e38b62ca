/*
 * Builds a confirmation dialog with two buttons: "Annuler" rejects and "Déconnexion" accepts, so
 * only a result of accepted means the user confirmed.
 */
#include "core/common/screens/logout_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvola {

LogoutDialog::LogoutDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("logoutDialog"));
    setWindowTitle(QStringLiteral("Déconnexion"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Déconnexion"), this);
    title->setProperty("role", QStringLiteral("title"));
    layout->addWidget(title);
    auto *text = new QLabel(QStringLiteral("Voulez-vous vraiment vous déconnecter ?"), this);
    text->setObjectName(QStringLiteral("logoutQuestionLabel"));
    layout->addWidget(text);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Annuler"), this);
    cancel->setObjectName(QStringLiteral("cancelLogoutButton"));
    // The accessible names repeat the visible text, so assistive tools announce the same label.
    cancel->setAccessibleName(cancel->text());
    auto *confirm = new QPushButton(QStringLiteral("Déconnexion"), this);
    confirm->setObjectName(QStringLiteral("confirmLogoutButton"));
    confirm->setAccessibleName(confirm->text());
    confirm->setProperty("variant", QStringLiteral("danger"));
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    // Cancel is the default button, so pressing Enter dismisses the dialog without logging out.
    cancel->setDefault(true);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace tarvola

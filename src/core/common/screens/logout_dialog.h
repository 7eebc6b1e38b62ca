#pragma once

#include <QDialog>

namespace tarvola {

// Asks "Voulez-vous vraiment vous déconnecter ?" with "Annuler" and a red
// "Déconnexion". Accepted only by the latter. Opened window-modal with
// open(), so no nested event loop runs.
class LogoutDialog : public QDialog {
    Q_OBJECT
public:
    explicit LogoutDialog(QWidget *parent = nullptr);
};

} // namespace tarvola

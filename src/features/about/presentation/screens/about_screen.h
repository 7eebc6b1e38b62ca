#pragma once

#include "features/about/presentation/state/about_cubits.h"

#include <QWidget>

class QLabel;

namespace tarvola {

// "À propos": the program's name and version, where the database file is,
// the schema version stamped in it and the time of the newest daily backup.
// Read when the screen opens.
class AboutScreen : public QWidget {
    Q_OBJECT
public:
    explicit AboutScreen(std::shared_ptr<GetAboutInfoCubit> cubit, QWidget *parent = nullptr);
    ~AboutScreen() override;

private:
    void _render(const GetAboutInfoCubit::State &state);

    std::shared_ptr<GetAboutInfoCubit> m_cubit;
    QLabel *m_version;
    QLabel *m_databasePath;
    QLabel *m_schemaVersion;
    QLabel *m_lastBackup;
    QLabel *m_error;
};

} // namespace tarvola

#pragma once

#include "core/common/widgets/working_area.h"
#include "features/head_office/presentation/widgets/station_picker.h"

#include <QWidget>

#include <functional>

namespace tarvola::head_office {

// A head office screen under its station choice: the picker above, the
// screen below. Picking a station runs `onStationChanged` (the screen
// reloads for it); a refresh of the working area reaches the screen.
class StationScopedScreen : public QWidget, public RefreshableContent {
    Q_OBJECT
public:
    StationScopedScreen(StationPicker *picker, QWidget *screen,
                        std::function<void(const std::optional<QString> &)> onStationChanged,
                        QWidget *parent = nullptr);

    void refreshContent() override;
    StationPicker *picker() const { return m_picker; }
    QWidget *screen() const { return m_screen; }

private:
    StationPicker *m_picker;
    QWidget *m_screen;
};

} // namespace tarvola::head_office

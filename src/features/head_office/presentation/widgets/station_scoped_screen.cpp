/*
 * Stacks a StationPicker above a screen in one widget and reparents both into it. Station changes
 * go to the caller's callback, and working-area refreshes are passed on to the screen.
 */
#include "features/head_office/presentation/widgets/station_scoped_screen.h"

#include <QVBoxLayout>

namespace tarvola::head_office {

StationScopedScreen::StationScopedScreen(StationPicker *picker, QWidget *screen,
                                         std::function<void(const std::optional<QString> &)> onStationChanged,
                                         QWidget *parent)
    : QWidget(parent), m_picker(picker), m_screen(screen)
{
    // The name is built from the screen's object name, so the screen should be named before it is
    // wrapped.
    setObjectName(screen->objectName() + QStringLiteral("ForStations"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    picker->setParent(this);
    screen->setParent(this);
    layout->addWidget(picker);
    layout->addWidget(screen, 1);
    connect(picker, &StationPicker::stationChanged, this, std::move(onStationChanged));
}

void StationScopedScreen::refreshContent()
{
    // A screen that is not RefreshableContent is left alone on refresh.
    if (auto *refreshable = dynamic_cast<RefreshableContent *>(m_screen)) {
        refreshable->refreshContent();
    }
}

} // namespace tarvola::head_office

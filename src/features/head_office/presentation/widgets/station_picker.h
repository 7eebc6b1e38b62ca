#pragma once

#include "core/errors/result.h"
#include "features/head_office/domain/station_choice.h"

#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;

namespace tarvola::head_office {

// The head office's "Station" drop-down: "Toutes les stations", then every
// station's code, read on the worker pool when the picker is built. It shows
// the current choice of `choice` and, when the user picks another, stores it
// there and emits stationChanged (the screen then reloads). A failed read
// leaves "Toutes les stations" alone and says why in the tooltip.
class StationPicker : public QWidget {
    Q_OBJECT
public:
    using ReadStations = std::function<Result<QStringList>()>;

    StationPicker(std::shared_ptr<StationChoice> choice, ReadStations readStations, QWidget *parent = nullptr);

    QComboBox *comboBox() const { return m_combo; }

signals:
    void stationChanged(const std::optional<QString> &station);

private:
    void _fill(const Result<QStringList> &stations);

    std::shared_ptr<StationChoice> m_choice;
    QComboBox *m_combo;
};

} // namespace tarvola::head_office

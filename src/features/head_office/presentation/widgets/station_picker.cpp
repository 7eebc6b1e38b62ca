/*
 * Builds the station drop-down. Its first item has an empty string as data and stands for every
 * station; each other item carries its code as data. The constructor shows the current
 * StationChoice at once, then reads the codes through runThenDeliver. _fill rebuilds the list when
 * they arrive and resets a choice that is no longer listed.
 */
#include "features/head_office/presentation/widgets/station_picker.h"

#include "core/utils/async.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace tarvola::head_office {

namespace {
const QString kAllStations = QStringLiteral("Toutes les stations");
} // namespace

StationPicker::StationPicker(std::shared_ptr<StationChoice> choice, ReadStations readStations, QWidget *parent)
    : QWidget(parent), m_choice(std::move(choice)), m_combo(new QComboBox(this))
{
    setObjectName(QStringLiteral("stationPickerBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 0);
    auto *label = new QLabel(QStringLiteral("Station"), this);
    label->setBuddy(m_combo);
    row->addWidget(label);
    m_combo->setObjectName(QStringLiteral("stationPicker"));
    m_combo->setAccessibleName(QStringLiteral("Station"));
    m_combo->setMinimumContentsLength(18);
    m_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_combo->addItem(kAllStations, QString());
    // The current choice is shown at once, also before the codes arrive.
    if (const auto station = m_choice->station()) {
        m_combo->addItem(*station, *station);
        m_combo->setCurrentIndex(1);
    }
    row->addWidget(m_combo);
    row->addStretch();
    // activated fires only when the user picks an item, never from setCurrentIndex, so filling the
    // list never writes back to the choice through here. Empty data maps to no station, and
    // picking the current choice again neither stores nor emits anything.
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        const QString code = m_combo->itemData(index).toString();
        const std::optional<QString> station = code.isEmpty() ? std::nullopt : std::optional<QString>(code);
        if (station == m_choice->station()) {
            return;
        }
        m_choice->setStation(station);
        emit stationChanged(station);
    });
    runThenDeliver(this, std::move(readStations), [this](const Result<QStringList> &stations) { _fill(stations); });
}

void StationPicker::_fill(const Result<QStringList> &stations)
{
    if (!stations) {
        m_combo->setToolTip(QStringLiteral("Liste des stations illisible : ") + stations.error().message);
        return;
    }
    m_combo->setToolTip({});
    // The choice is read before clear(), which drops the items and the current index.
    const std::optional<QString> current = m_choice->station();
    m_combo->clear();
    m_combo->addItem(kAllStations, QString());
    for (const QString &code : *stations) {
        m_combo->addItem(code, code);
    }
    // With no choice this is index 0, "Toutes les stations". A choice missing from the codes gets
    // -1 from findData and is shown as index 0 through std::max. For example, choice "B" with the
    // codes {"A"} gives -1, so the combo shows every station and the choice is reset below.
    const int index = current ? m_combo->findData(*current) : 0;
    m_combo->setCurrentIndex(std::max(index, 0));
    // setCurrentIndex does not emit activated, so the reset must be stored and signalled here so
    // that the screen reloads for every station.
    if (index < 0) {
        // A station no longer known: every station, as shown.
        m_choice->setStation(std::nullopt);
        emit stationChanged(std::nullopt);
    }
}

} // namespace tarvola::head_office

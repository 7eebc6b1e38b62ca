/*
 * Converts the database's serial-port settings row to the domain entity and back. Reading returns
 * nothing when the database has no row; otherwise every column is copied, and the 64-bit integer
 * columns become int. Writing fills a companion from the entity, widens the integers back, stamps
 * the time from the injected clock and hands the companion to the database.
 */
#include "features/serial_port_settings/data/datasources/serial_port_settings_local_data_source.h"

namespace tarvola {

namespace {

SerialPortSettingsEntity fromRow(const db::SerialPortSetting &row)
{
    SerialPortSettingsEntity entity;
    entity.id = row.id;
    entity.portName = row.portName;
    entity.baudRate = int(row.baudRate);
    entity.dataBits = int(row.dataBits);
    entity.parity = row.parity;
    entity.stopBits = int(row.stopBits);
    entity.isActive = row.isActive;
    entity.outputType = row.outputType;
    entity.outputPortName = row.outputPortName;
    entity.outputBaudRate = int(row.outputBaudRate);
    entity.outputDataBits = int(row.outputDataBits);
    entity.outputParity = row.outputParity;
    entity.outputStopBits = int(row.outputStopBits);
    entity.frameFormat = row.frameFormat;
    entity.updatedAt = row.updatedAt;
    return entity;
}

} // namespace

SerialPortSettingsLocalDataSource::SerialPortSettingsLocalDataSource(std::shared_ptr<AppDatabase> database,
                                                                     std::shared_ptr<const Clock> clock)
    : m_database(std::move(database)), m_clock(std::move(clock))
{
}

std::optional<SerialPortSettingsEntity> SerialPortSettingsLocalDataSource::getSerialPortSettings()
{
    // An empty optional from the database means no settings were ever stored. It is passed on as
    // nullopt and not replaced by defaults.
    const std::optional<db::SerialPortSetting> row = m_database->getSerialPortSettings();
    if (!row) {
        return std::nullopt;
    }
    return fromRow(*row);
}

void SerialPortSettingsLocalDataSource::updateSerialPortSettings(const SerialPortSettingsEntity &settings)
{
    // The companion's id is never set, so the entity's id does not choose which row is written.
    db::SerialPortSettingsCompanion row;
    row.portName = settings.portName;
    row.baudRate = qint64(settings.baudRate);
    row.dataBits = qint64(settings.dataBits);
    row.parity = settings.parity;
    row.stopBits = qint64(settings.stopBits);
    row.isActive = settings.isActive;
    row.outputType = settings.outputType;
    row.outputPortName = settings.outputPortName;
    row.outputBaudRate = qint64(settings.outputBaudRate);
    row.outputDataBits = qint64(settings.outputDataBits);
    row.outputParity = settings.outputParity;
    row.outputStopBits = qint64(settings.outputStopBits);
    row.frameFormat = settings.frameFormat;
    // The entity's own updatedAt is ignored; the stored time always comes from the clock, which
    // keeps it testable.
    row.updatedAt = m_clock->now();
    m_database->updateSerialPortSettings(row);
}

} // namespace tarvola

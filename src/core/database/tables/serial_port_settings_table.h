/*
 * Lists the serial port settings columns as an X-macro and declares the SerialPortSetting table
 * from it. The output_ entries mirror the input ones one for one, so a new serial parameter needs
 * an entry in each group and in serialPortSettingCreateSql.
 */
#pragma once

#include "core/database/table_support.h"

namespace tarvola::db {

// Table `serial_port_settings`.
#define TARVOLA_SERIAL_PORT_SETTINGS_COLUMNS(X)                                                                        \
    X(id, "id", qint64, false, false, 0, 0)                                                                            \
    X(portName, "port_name", QString, false, true, 0, 0)                                                               \
    X(baudRate, "baud_rate", qint64, false, true, 0, 0)                                                                \
    X(dataBits, "data_bits", qint64, false, true, 0, 0)                                                                \
    X(parity, "parity", QString, false, true, 0, 0)                                                                    \
    X(stopBits, "stop_bits", qint64, false, true, 0, 0)                                                                \
    X(isActive, "is_active", bool, false, true, 0, 0)                                                                  \
    X(outputType, "output_type", QString, false, true, 0, 0)                                                           \
    X(outputPortName, "output_port_name", QString, false, true, 0, 0)                                                  \
    X(outputBaudRate, "output_baud_rate", qint64, false, true, 0, 0)                                                   \
    X(outputDataBits, "output_data_bits", qint64, false, true, 0, 0)                                                   \
    X(outputParity, "output_parity", QString, false, true, 0, 0)                                                       \
    X(outputStopBits, "output_stop_bits", qint64, false, true, 0, 0)                                                   \
    X(frameFormat, "frame_format", QString, false, true, 0, 0)                                                         \
    X(updatedAt, "updated_at", QDateTime, true, false, 0, 0)

// Baud rate, data bits and stop bits are qint64, parity and frameFormat are text, and isActive is
// bool from a 0/1 column. Every entry except id and updatedAt has the fifth argument true,
// matching its SQL DEFAULT. Only updatedAt is nullable.
TARVOLA_DECLARE_TABLE(SerialPortSetting, SerialPortSettingsCompanion, TARVOLA_SERIAL_PORT_SETTINGS_COLUMNS)

// CREATE TABLE IF NOT EXISTS statement of the current schema.
const char *serialPortSettingCreateSql();

} // namespace tarvola::db

/*
 * Binds SerialPortSetting to "serial_port_settings" and returns its CREATE statement. The
 * statement holds one group of serial parameters for the input port, a matching output_ group, and
 * output_type and frame_format. It has no remote_id or sync_status, and createSyncSchema adds no
 * trigger to it.
 */
#include "core/database/tables/serial_port_settings_table.h"

namespace tarvola::db {

TARVOLA_DEFINE_TABLE(SerialPortSetting, SerialPortSettingsCompanion, TARVOLA_SERIAL_PORT_SETTINGS_COLUMNS,
                     "serial_port_settings")

const char *serialPortSettingCreateSql()
{
    // Every column except id and updated_at is NOT NULL with a DEFAULT. So a row inserted with no
    // values is a full setting: 9600 baud, 8 data bits, parity 'none', 1 stop bit, inactive,
    // output 'screen', frame format 'auto'.
    return "CREATE TABLE IF NOT EXISTS \"serial_port_settings\" ("
           "\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
           "\"port_name\" TEXT NOT NULL DEFAULT '', "
           "\"baud_rate\" INTEGER NOT NULL DEFAULT 9600, "
           "\"data_bits\" INTEGER NOT NULL DEFAULT 8, "
           "\"parity\" TEXT NOT NULL DEFAULT 'none', "
           "\"stop_bits\" INTEGER NOT NULL DEFAULT 1, "
           "\"is_active\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_active\" IN (0, 1)), "
           "\"output_type\" TEXT NOT NULL DEFAULT 'screen', "
           "\"output_port_name\" TEXT NOT NULL DEFAULT '', "
           "\"output_baud_rate\" INTEGER NOT NULL DEFAULT 9600, "
           "\"output_data_bits\" INTEGER NOT NULL DEFAULT 8, "
           "\"output_parity\" TEXT NOT NULL DEFAULT 'none', "
           "\"output_stop_bits\" INTEGER NOT NULL DEFAULT 1, "
           "\"frame_format\" TEXT NOT NULL DEFAULT 'auto', "
           "\"updated_at\" INTEGER NULL)";
}

} // namespace tarvola::db

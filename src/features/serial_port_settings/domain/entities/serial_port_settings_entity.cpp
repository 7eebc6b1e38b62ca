/*
 * Keeps the parity choices as (stored value, French label) pairs and maps a stored parity text to
 * its label.
 */
#include "features/serial_port_settings/domain/entities/serial_port_settings_entity.h"

namespace tarvola {

const QList<std::pair<QString, QString>> &parityChoices()
{
    static const QList<std::pair<QString, QString>> choices{{QStringLiteral("none"), QStringLiteral("Aucune")},
                                                            {QStringLiteral("even"), QStringLiteral("Paire")},
                                                            {QStringLiteral("odd"), QStringLiteral("Impaire")}};
    return choices;
}

QString parityLabel(const QString &parity)
{
    // The match ignores case: "EVEN" gives "Paire", while an unknown text such as "mark" is
    // returned as stored.
    for (const auto &[value, label] : parityChoices()) {
        if (value.compare(parity, Qt::CaseInsensitive) == 0) {
            return label;
        }
    }
    return parity;
}

} // namespace tarvola

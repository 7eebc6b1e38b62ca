#pragma once

#include <QString>
#include <QtGlobal>

namespace tarvola {

// A weighing just stored, with the code it was stored under.
struct CreatedWeighing {
    qint64 id = 0;
    QString weighingCode;
    bool operator==(const CreatedWeighing &) const = default;
};

} // namespace tarvola

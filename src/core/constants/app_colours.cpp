/*
 * Lists the colour table built from the TARVOLA_APP_COLOURS macro, and fills "@name" placeholders
 * in a text through a name lookup built once, on first use.
 */
#include "core/constants/app_colours.h"

#include <QHash>
#include <QRegularExpression>

namespace tarvola::AppColours {

QList<Named> all()
{
    return {
#define TARVOLA_NAME_COLOUR(name, rgb) Named{QStringLiteral(#name), name},
        TARVOLA_APP_COLOURS(TARVOLA_NAME_COLOUR)
#undef TARVOLA_NAME_COLOUR
    };
}

QString fill(const QString &text, QString (Rgb::*form)() const)
{
    static const QHash<QString, Rgb> byName = [] {
        QHash<QString, Rgb> table;
        for (const Named &named : all()) {
            table.insert(named.name, named.colour);
        }
        return table;
    }();
    static const QRegularExpression placeholder(QStringLiteral("@([A-Za-z][A-Za-z0-9]*)"));
    QString filled;
    filled.reserve(text.size());
    qsizetype copied = 0;
    for (auto match = placeholder.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        const auto colour = byName.constFind(found.captured(1));
        // An unknown name is skipped without copying: its text stays in the pending span and is
        // copied as written with the next match or the tail.
        if (colour == byName.cend()) {
            continue;
        }
        filled += QStringView(text).mid(copied, found.capturedStart() - copied);
        // The member pointer picks the written form, such as "#0D490F" for hex.
        filled += ((*colour).*form)();
        copied = found.capturedEnd();
    }
    filled += QStringView(text).mid(copied);
    return filled;
}

} // namespace tarvola::AppColours

#pragma once

#include <QString>

// The user-facing names of the station's things, in one place, so that each
// word is used where it belongs and nowhere else:
//  - the farmer who delivers is a "Client" wherever a weighing, a list or a
//    report names him, and the menu entry that leads to them is "Clients";
//  - the same person is a "Producteur" only in the farmers catalogue (its
//    title, its form and its notices);
//  - a weighing is a "pesée", its two steps the "1ère pesée" and "2ème pesée".
// Texts are French as French is written: accents, sentence case.
namespace tarvola::glossary {

inline QString client()
{
    return QStringLiteral("Client");
}
inline QString clients()
{
    return QStringLiteral("Clients");
}
inline QString producer()
{
    return QStringLiteral("Producteur");
}
inline QString producers()
{
    return QStringLiteral("Producteurs");
}
inline QString product()
{
    return QStringLiteral("Produit");
}
inline QString weighings()
{
    return QStringLiteral("Pesées");
}
inline QString firstWeighing()
{
    return QStringLiteral("1ère pesée");
}
inline QString secondWeighing()
{
    return QStringLiteral("2ème pesée");
}
inline QString newWeighing()
{
    return QStringLiteral("Nouvelle pesée");
}
// The refusal of deleting a catalogue row that weighings name, with the
// count: "Impossible de supprimer ce produit : 3 pesées l'utilisent. …".
// `what` is "ce producteur", "ce produit"; `hiddenFrom` where archiving
// takes it away from.
inline QString deleteRefusedForHistory(const QString &what, qint64 weighingCount, const QString &hiddenFrom)
{
    const QString users = weighingCount == 1 ? QStringLiteral("1 pesée l'utilise")
                                             : QStringLiteral("%1 pesées l'utilisent").arg(weighingCount);
    return QStringLiteral("Impossible de supprimer %1 : %2. Archivez-le pour le retirer %3 ; il restera dans "
                          "l'historique, les rapports et les exports.")
        .arg(what, users, hiddenFrom);
}

} // namespace tarvola::glossary

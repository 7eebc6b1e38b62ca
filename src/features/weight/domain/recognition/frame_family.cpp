/*
 * Maps each FrameFamily to its stored key and French label through the single table kNames, and
 * derives from it the setting's choices, the key round trip and the requests of the formats that
 * answer only when asked. The table's order is the order familyChoices() offers, with Automatic
 * first. recognisableFamilies() keeps its own separate order for automatic recognition, so a new
 * family must be added to both lists to be offered and tried.
 */
#include "features/weight/domain/recognition/frame_family.h"

namespace tarvola {

namespace {

struct FamilyNames {
    FrameFamily family;
    const char *key;
    const char *label; // UTF-8
};

// The keys are what the settings store: renaming one makes an already stored setting read back as
// Automatic through familyFromKey.
constexpr FamilyNames kNames[] = {
    {FrameFamily::Automatic, "auto", "Automatique"},
    {FrameFamily::StatusHeader, "st-gs", "En-tête ST/US/OL,GS/NT (ST,GS,+0012.50kg)"},
    {FrameFamily::StatusBytes, "status-bytes", "Continu STX et trois octets d'état (long ou court)"},
    {FrameFamily::Sma, "sma", "SMA continu (LF … CR)"},
    {FrameFamily::SmaRequest, "sma-request", "SMA sur demande (<LF>W<CR>)"},
    {FrameFamily::UnitLetters, "unit-letters", "Colonnes : unité L/K, G/N, état M/O"},
    {FrameFamily::Balance, "balance", "Balance 16 ou 22 caractères"},
    {FrameFamily::StabilityMark, "stability-mark", "Marque de stabilité (? ^ v) avant le poids"},
    {FrameFamily::PolarityLegend, "polarity-legend", "Polarité, poids, unité, ?, légende (G/NET/T)"},
    {FrameFamily::MtSics, "mt-sics", "MT-SICS sur demande (SI)"},
    {FrameFamily::XorChecksum, "stx-xor", "STX … ETX avec somme XOR"},
    {FrameFamily::PlainNumber, "plain", "Nombre et unité seuls"},
};

// Linear scan over the table; a family missing from the table falls back to the Automatic entry,
// so familyKey gives "auto" and familyLabel "Automatique" instead of failing.
const FamilyNames &namesOf(FrameFamily family)
{
    for (const FamilyNames &names : kNames) {
        if (names.family == family) {
            return names;
        }
    }
    return kNames[0];
}

} // namespace

const QList<FrameFamily> &recognisableFamilies()
{
    // Strictest first: binary and fixed layouts before the free ones, so
    // that a frame is taken by the family that describes all of it. The
    // request-mode SMA reads like the continuous one and is not tried apart.
    static const QList<FrameFamily> families{
        FrameFamily::XorChecksum,  FrameFamily::StatusBytes,    FrameFamily::Sma,           FrameFamily::MtSics,
        FrameFamily::StatusHeader, FrameFamily::PolarityLegend, FrameFamily::StabilityMark, FrameFamily::Balance,
        FrameFamily::UnitLetters,  FrameFamily::PlainNumber,
    };
    return families;
}

const QList<FrameFamily> &familyChoices()
{
    // Built once, on the first call, by copying the families of kNames in table order.
    static const QList<FrameFamily> choices = [] {
        QList<FrameFamily> all;
        for (const FamilyNames &names : kNames) {
            all.append(names.family);
        }
        return all;
    }();
    return choices;
}

QString familyKey(FrameFamily family)
{
    return QString::fromLatin1(namesOf(family).key);
}

FrameFamily familyFromKey(const QString &key)
{
    // Exact, case-sensitive comparison: "ST-GS", "st-gs " or an empty text all end as Automatic.
    for (const FamilyNames &names : kNames) {
        if (key == QLatin1String(names.key)) {
            return names.family;
        }
    }
    return FrameFamily::Automatic;
}

QString familyLabel(FrameFamily family)
{
    return QString::fromUtf8(namesOf(family).label);
}

std::optional<QByteArray> requestFor(FrameFamily family)
{
    // Only MtSics and SmaRequest have a request; every other family, Automatic included, gives
    // nothing, so a reader sends nothing for it.
    switch (family) {
    case FrameFamily::MtSics:
        return QByteArrayLiteral("SI\r\n");
    case FrameFamily::SmaRequest:
        return QByteArrayLiteral("\nW\r");
    default:
        return std::nullopt;
    }
}

} // namespace tarvola

#pragma once

#include <QString>

#include <cmath>

namespace tarvola {

// The largest load any scale weighs, in kilograms: the heaviest road and rail
// weighbridges stop well below 1 000 t. A weight or a tare beyond it is a
// typing slip or a garbled frame, never a delivery, and it would spoil every
// total it enters.
inline constexpr double kMaxWeighableKilograms = 1'000'000.0;

// A finite weight of at most kMaxWeighableKilograms either way (a net
// reading may be negative).
inline bool isWeighableKilograms(double kilograms)
{
    return std::isfinite(kilograms) && std::fabs(kilograms) <= kMaxWeighableKilograms;
}

// "1 000 000 kg", for the sentences that refuse such a weight.
QString maxWeighableText();

} // namespace tarvola

#pragma once

// Adamantium's decay tables, which Radium shares.

#include "ChromeTables.h"
#include "PlateProfile.h"

namespace corvane
{

inline constexpr DecayTable kAdamantiumHigh1Seconds = DecayTable::startingWith ({ 1.03f, 1.1665f, 1.5294f, 1.6745f }, 1.68f);
inline constexpr DecayTable kAdamantiumHigh2Seconds = DecayTable::filled (0.91f);
inline constexpr DecayTable kAdamantiumToneHighAbove = DecayTable::filled (0.8f);

// The host-rate stages of the full-rate types, in both kernels: the slow random amplitude
// modulation, the soft clip and a -6 dB scale.
inline constexpr HostRateStages kFullRateStages = { 0.0f, 1.0f, 0.0f, -0.1f, 0.5f };

} // namespace corvane

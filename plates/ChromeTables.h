/*
 * Compile-time curves over Decay: applyDecayTables turns the three in seconds into per-line loop
 * gains and hands the tone curves on as interpolated.
 */
#pragma once

// Chrome's decay tables, which several other types take whole or in part.

#include "DecayTable.h"

namespace corvane
{

// From entry 10 on, each value is 1.4 times its index: Decay 20 s gives 28 s.
inline constexpr DecayTable kChromeLowSeconds = { {
    0.1f, 1.0f, 2.0f, 3.1f, 4.5f, 6.0f, 8.0f, 9.3f, 10.5f, 12.0f, 14.0f,
    15.4f, 16.8f, 18.2f, 19.6f, 21.0f, 22.4f, 23.8f, 25.2f, 26.6f, 28.0f,
    29.4f, 30.8f, 32.2f, 33.6f, 35.0f, 36.4f, 37.8f, 39.2f, 40.6f, 42.0f } };
// Decay 9.5 s falls between 1.3 and 1.5, giving 1.4.
inline constexpr DecayTable kChromeHigh1Seconds =
    DecayTable::startingWith ({ 0.8f, 0.82f, 0.85f, 0.9f, 0.95f, 1.0f, 1.05f, 1.1f, 1.2f, 1.3f }, 1.5f);
inline constexpr DecayTable kChromeHigh2Seconds = DecayTable::filled (0.67f);
inline constexpr DecayTable kChromeToneLowBelow = DecayTable::startingWith ({ 0.25f, 0.63f, 0.91f }, 1.0f);
inline constexpr DecayTable kChromeToneLowAbove = DecayTable::filled (1.0f);
inline constexpr DecayTable kChromeToneHighAbove = DecayTable::startingWith ({ 1.0f, 1.1f, 1.15f }, 1.2f);

} // namespace corvane

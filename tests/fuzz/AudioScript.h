#pragma once

// How the audio fuzzer reads its script: which event a byte starts, and what value a Type
// event sets. Kept apart from the fuzzer so that a test can show every plate type is reached.

#include <cstdint>

namespace corvane::fuzz
{

enum class Event { prepare, automate, special, type, state, preset, reset, block };

inline Event eventFor (std::uint8_t b)
{
    // Blocks twice as often as anything else: they are where the checks run.
    constexpr Event kEvents[9] = { Event::prepare, Event::automate, Event::special, Event::type, Event::state,
                                   Event::preset, Event::reset, Event::block, Event::block };
    return kEvents[b % 9];
}

// Where in the Type range a Type event lands.
enum class TypeSpot { step, middle, top, pastList };

inline TypeSpot typeSpotFor (std::uint8_t b) { return (TypeSpot) ((b / 12) % 4); }

// Type's plain value is 24 x normalised and type k owns [k + 1, k + 2) (Chrome also everything
// below 2 and past the list). A Type event's byte picks k = b mod 12 and a spot: the step
// (k + 1)/24 itself, the middle or the top of its band, or (13 + k)/24, past the list.
inline float typeEventValue (std::uint8_t b)
{
    const float k = (float) (b % 12);
    switch (typeSpotFor (b))
    {
        case TypeSpot::step: return (k + 1.0f) / 24.0f;
        case TypeSpot::middle: return (k + 1.5f) / 24.0f;
        case TypeSpot::top: return (k + 1.99f) / 24.0f;
        case TypeSpot::pastList: break;
    }
    return (k + 13.0f) / 24.0f;
}

} // namespace corvane::fuzz

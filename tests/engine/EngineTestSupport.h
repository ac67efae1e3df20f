#pragma once

// Helpers for driving a PlateEngine the way the processor does, and a tank-less plate type
// for testing the frame on its own.

#include "PlateEngine.h"
#include "PlateRegistry.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace corvane::test
{

struct Stereo
{
    std::vector<float> left, right;
    explicit Stereo (std::size_t n = 0) : left (n, 0.0f), right (n, 0.0f) {}
    std::size_t size() const { return left.size(); }
};

// Every parameter at its default, as the processor sets them after construction.
inline void setDefaults (PlateEngine& e)
{
    for (int i = 0; i < kNumParams; ++i)
        e.setNormalised (i, e.defaultNormalisedValue (i));
}

inline void setPlain (PlateEngine& e, int index, float plain)
{
    e.setNormalised (index, e.toNormalised (index, plain));
}

// Renders `in` through the engine in host blocks of `block` samples.
inline Stereo render (PlateEngine& e, const Stereo& in, int block)
{
    Stereo out (in.size());
    for (std::size_t k = 0; k < in.size(); k += (std::size_t) block)
    {
        const int n = (int) std::min<std::size_t> ((std::size_t) block, in.size() - k);
        e.process (in.left.data() + k, in.right.data() + k, out.left.data() + k, out.right.data() + k, n);
    }
    return out;
}

inline Stereo impulse (std::size_t n, std::size_t at = 0, float left = 1.0f, float right = 1.0f)
{
    Stereo s (n);
    s.left[at] = left;
    s.right[at] = right;
    return s;
}

// Deterministic white noise in [-a, a).
inline Stereo noise (std::size_t n, float amplitude, std::uint32_t seed = 12345u)
{
    Stereo s (n);
    std::uint32_t x = seed;
    auto next = [&] { x = x * 1664525u + 1013904223u; return (float) (x >> 8) / 8388608.0f - 1.0f; };
    for (std::size_t i = 0; i < n; ++i)
    {
        s.left[i] = amplitude * next();
        s.right[i] = amplitude * next();
    }
    return s;
}

inline float maxAbs (const std::vector<float>& x, std::size_t from = 0, std::size_t to = SIZE_MAX)
{
    float m = 0.0f;
    for (std::size_t i = from; i < std::min (to, x.size()); ++i)
        m = std::max (m, std::abs (x[i]));
    return m;
}

inline bool allFinite (const Stereo& s)
{
    for (std::size_t i = 0; i < s.size(); ++i)
        if (! std::isfinite (s.left[i]) || ! std::isfinite (s.right[i]))
            return false;
    return true;
}

// A frame profile with no tank, dispersion or tone: what goes in comes back, filtered only
// by the frame's own stages. Block length and conversion stages are the test's choice.
inline FrameProfile bareFrame (int blockSamples = 32, int stagesNormal = 1, int stagesHigh = 2, bool mono = false)
{
    FrameProfile f;
    f.wetScale = 1.0f;
    f.inputAllpassFreqHz = 3183.0f;
    f.dispersionSectionsLeft = 0;
    f.dispersionSectionsRight = 0;
    f.dispersionSectionsLeftHigh = 0;
    f.dispersionSectionsRightHigh = 0;
    f.dispersionFreqHz = 100.0f;
    f.toneLowCornerHz = 300.0f;
    f.toneHighCornerHz = 3600.0f;
    f.blockSamples = blockSamples;
    f.conversionStagesNormal = stagesNormal;
    f.conversionStagesHigh = stagesHigh;
    f.monoInput = mono;
    return f;
}

inline PlateTypeDef bareType (const FrameProfile& frame)
{
    PlateTypeDef def;
    def.type = kChrome;
    def.name = "bare";
    def.frame = frame;
    return def; // no routines: the frame passes the pre-delayed input straight through
}

} // namespace corvane::test

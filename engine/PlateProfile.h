#pragma once

namespace corvane
{

class PlateEngine;

// Host-rate stages some types run between the interpolator and the output allpass, in this
// order: peaking filter, random amplitude modulation, soft clip, output scale. Each is off at
// its default; a kernel with none of them runs the plain soft clip.
struct HostRateStages
{
    float resonanceFreqHz = 0.0f; // peaking filter at this centre; 0 for none
    float resonanceQ = 1.0f;
    float resonanceGainDb = 0.0f;
    float noiseModDepth = 0.0f;   // x (1 + depth n), n the 50 Hz smoothed noise; 0 for none
    float outputScale = 1.0f;     // after the soft clip

    constexpr bool any() const { return resonanceFreqHz > 0.0f || noiseModDepth != 0.0f || outputScale != 1.0f; }
};

// What the shared frame needs to know about a plate type.
struct FrameProfile
{
    float wetScale = 1.0f;
    float inputAllpassFreqHz = 3183.0f;
    int dispersionSectionsLeft = 0;     // normal-rate kernel
    int dispersionSectionsRight = 0;
    int dispersionSectionsLeftHigh = 0; // high-rate kernel
    int dispersionSectionsRightHigh = 0;
    bool exchangeAfterDispersion = false; // the dispersed left continues as the right channel
    float dispersionFreqHz = 100.0f;
    float toneLowCornerHz = 300.0f;
    float toneHighCornerHz = 3600.0f;
    int blockSamples = 32;          // internal samples per frame block: 32 or 64
    int conversionStagesNormal = 1; // halfband stages each way at host rates <= 50 kHz
    int conversionStagesHigh = 2;   // ... and above
    bool monoInput = false;         // sum both channels after decimation into both pre-delays
    HostRateStages stagesNormal;    // host-rate stages of the normal-rate kernel
    HostRateStages stagesHigh;      // ... and of the high-rate kernel
};

// One plate type: its frame profile and the routines that make it differ from the others.
struct PlateTypeDef
{
    int type = 0;
    const char* name = "";
    FrameProfile frame;

    // Writes the type's constants and rate-dependent coefficients (damping, tone corners ...).
    void (*setConstants) (PlateEngine&) = nullptr;
    // Recomputes lengths from engine.sizeFactor, then runs decayUpdate.
    void (*sizeUpdate) (PlateEngine&) = nullptr;
    // Recomputes damping gains, tone gains and output gain from engine.decaySeconds.
    void (*decayUpdate) (PlateEngine&) = nullptr;
    // One frame block: advances the type's modulation, reads the two pre-delayed blocks and
    // fills engine.tankOutL / tankOutR; moves the write positions of the lines it used.
    void (*tankStep) (PlateEngine&, const float* inL, const float* inR, bool highRate) = nullptr;
};

// The types that exist so far, by PlateType index; nullptr for one not built yet.
const PlateTypeDef* findPlateType (int type);

} // namespace corvane

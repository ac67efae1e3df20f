#pragma once

namespace corvane
{

class PlateEngine;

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
    // Optional host-rate stages after the interpolator; replaces the frame's plain softClip.
    void (*hostStages) (PlateEngine&, float* left, float* right, int n, bool highRate) = nullptr;
};

// The types that exist so far, by PlateType index; nullptr for one not built yet.
const PlateTypeDef* findPlateType (int type);

} // namespace corvane

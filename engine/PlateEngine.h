#pragma once

#include "AlignedArray.h"
#include "DelayLine.h"
#include "Filters.h"
#include "Halfband.h"
#include "Noise.h"
#include "ParameterTable.h"
#include "PlateProfile.h"
#include "PlateType.h"
#include "TankState.h"
#include "WavetableLfo.h"

#include <cstdint>

namespace corvane
{

// The whole reverb: parameter table, derived values, memories and the plate kernels.
// Memory is allocated by the constructor and by prepare, never by anything the audio thread
// calls.
class PlateEngine
{
public:
    // Ready to run at 48 kHz: the line memory is sized for that rate.
    PlateEngine();
    PlateEngine (const PlateEngine&) = delete;
    PlateEngine& operator= (const PlateEngine&) = delete;

    // Sizes the line memory for what the longest type needs at this host rate (Size 200 %,
    // full modulation; above 192 kHz, what it needs at 192 kHz), allocating and zeroing it
    // when that changes, then adopts the rate. Not for the audio thread.
    void prepare (int hostRateHz);

    // Adopts a host rate on the audio thread: allocates nothing and costs one comparison when
    // the rate is unchanged. Above the rate the memory was prepared for, a delay that would
    // outgrow its line reads as far back as the line holds.
    void setHostRate (int hostRateHz);

    // The host rate the line memory is sized for.
    int preparedRate() const { return memoryRate; }

    // Silences the tank and restarts the modulation, the noise and the frame block's phase;
    // keeps parameters and coefficients. What a host's reset runs.
    void clear();
    // clear() spread over time, for a plate that is not running: clearSome zeroes the lines a
    // slice at a time (none, if nothing ran since the last clear), and the next process does
    // what is left before it runs, so it starts from exactly the state clear() leaves.
    void clearLater();
    // Zeroes up to `samples` samples of line memory that clearLater left; whether any is left.
    bool clearSome (int samples);
    bool clearIsPending() const { return clearPending; }

    // Recomputes what depends on parameter `index` from its plain value.
    void updateParameter (int index);

    // Runs the current type's kernel (normal or high rate). Only while `ready`.
    void process (const float* inL, const float* inR, float* outL, float* outR, int numSamples);

    float toNormalised (int index, float plain) const;
    float defaultNormalisedValue (int index) const;

    // Makes `def` the running type: clears, sets rates and constants, recomputes everything
    // rate-dependent, then sets `ready`. Tests and benchmarks may pass a type of their own.
    void initType (const PlateTypeDef& def);

    // Sets a parameter through its normalised value, as the processor does.
    void setNormalised (int index, float normalised);

    // A parameter's plain value clamped to its range (NaN and the "never set" marker read as
    // the minimum), so no update indexes a table or converts a float out of range.
    float plainValue (int index) const;

    // Internal rate of a type at a host rate.
    static float internalRateFor (const FrameProfile& frame, float hostRateHz);

    ParamSpec params[kNumParams];
    int type = kChrome;
    bool ready = false;
    bool highRate = false;
    float hostRate = 48000.0f;

    // ---- state below is read by the frame and the tanks, and by tests ----------------------
    const PlateTypeDef* current = nullptr;
    int requestedRate = 48000; // last rate passed to prepare, before clamping
    int selectedType = -1;
    int lastSelectedType = -1;
    float internalRate = 24000.0f;
    float controlBlock = 32.0f;

    // Parameter-derived values
    float mixPercent = 0.0f, wetTarget = 0.0f, dryTarget = 1.0f;
    float preDelayMs = 0.0f, preDelaySamples = 2.0f;
    float decaySeconds = 3.0f;
    float sizeFactor = 1.0f;
    float widthPercent = 100.0f, widthFactor = 1.0f, widthFactorClamped = 1.0f;
    float widthDirectLow = 1.0f, widthCrossLow = 0.0f, widthDirectHigh = 1.0f, widthCrossHigh = 0.0f;
    float modRateHz = 0.5f;
    float modDepthFactor = 0.0f, modDepthSamples = 0.0f, modDepthPlusOne = 1.0f;
    float lfoDepths[6] {};
    float eqLowFreqHz = 700.0f, eqLowGainLin = 1.0f;
    float eqHighFreqHz = 10000.0f, eqHighGainLin = 1.0f;

    // Smoothing
    float hostSmoothingCoef = 0.0f, blockSmoothingCoef = 0.0f, widthCoef = 0.0f;
    float wetGain = 0.0f, dryGain = 1.0f;
    bool gainsPrimed = false; // the first block starts the smoothed gains at their targets

    // Frame profile values of the running type
    float wetScale = 1.0f;
    float inputAllpassFreqHz = 3183.0f;
    float dispersionCoef = 0.0f;
    float toneLowCoef = 0.0f, toneHighCoef = 0.0f;
    float toneLowBelow = 1.0f, toneLowAbove = 1.0f, toneHighAbove = 1.0f;

    // Frame state
    WorkBuffer ioBufferL, ioBufferR;
    int ioPosition = 0;
    static constexpr float kDenormalOffset = 1.0e-15f;
    float denormalOffset[2] { kDenormalOffset, kDenormalOffset };
    std::int32_t noiseSeeds[2] { kNoiseSeed, kNoiseSeed };

    // Blocks
    FirstOrderSection inputAllpassNumerator[2], outputAllpassDenominator[2];
    FirstOrderSection eqLowSection[2], eqHighSection[2];
    Biquad resonanceSection[2];
    OnePoleLowpass noiseSmoothing[2];
    float noiseSmoothingCoef = 0.0f;
    HalfbandDecimator decimators[4];     // [stage * 2 + channel]; stage 0 is next to the tank
    HalfbandInterpolator interpolators[4];
    OnePoleLowpass toneLow[2], toneHigh[2], widthLowpass[2];
    WavetableLfo lfos[6];
    DelayLine preDelayLine[2];
    DelayLine diffusionLines[20];
    DelayLine mainSegments[32];
    DelayLine entrySegments[32];
    static constexpr int kNumLines = 2 + 20 + 32 + 32; // every DelayLine above, in that order
    DelayLine& lineAt (int i);
    const DelayLine& lineAt (int i) const { return const_cast<PlateEngine*> (this)->lineAt (i); }
    // Per line, the longest active length any type asks of it at the prepared rate; its
    // capacity is the power of two at or above.
    int lineNeeds[kNumLines] {};
    static constexpr int kDispersionSections = 8192;
    AlignedArray<float> dispersionState; // one state per section; all share dispersionCoef

    TankState tank;
    WorkBuffer tankOutL, tankOutR;
    WorkBuffer work[6];

    // Host samples of the frame blocks one process call runs together at most.
    static constexpr int kMaxBatchSamples = 2048;
    static_assert (kMaxBatchSamples >= kMaxBlock, "a batch holds at least one frame block");
    AlignedArray<float> batchL, batchR;

private:
    int memoryRate = 0;
    // Where clearSome goes on: a line (kNumLines for the dispersion state), and a sample in it;
    // -1 once the lines are done. The rest of the state is cleared when the plate starts, as
    // some of it follows the settings.
    int clearingLine = -1;
    int clearingOffset = 0;
    bool clearPending = false;
    // Whether a block has run since the lines were last zeroed.
    bool linesWritten = false;
    // Zeroes what the lines still hold, then the rest of the state.
    void finishClear();
    void clearState();

    void mixWithWet (const float* inL, const float* inR, float* outL, float* outR, int n, float* ioL, float* ioR);
    void runFrameBlocks (const PlateTypeDef& def, int stages, const float* nextL, const float* nextR, int blocks);
    void runTankBlock (const PlateTypeDef& def, const float* inL, const float* inR);
    void outputStages (const float* left, const float* right, float* outL, float* outR, int n);
    // The peak and the modulation; with `tone`, its shelves first, in the same pass.
    void hostRateStages (const HostRateStages& stages, float* left, float* right, int n, ToneShelves* tone = nullptr);
    void updateSmoothingCoefs();
    void adoptRate (int hostRateHz);
    // The lines' longest active lengths at `hostRateHz` over every built type (and the running
    // one), found by running each type's own line limits on sizing lines. Overwrites the tank's
    // constants: the running type must be set up again after.
    void measureLineNeeds (float hostRateHz, int* needs);
    // Sizes the lines for `hostRateHz` (see prepare); whether their memory changed.
    bool reserveLineMemory (int hostRateHz);
    void setPreDelayMemory (const PlateTypeDef& def);
    void updateLowShelf();
    void updateHighShelf();
};

// How long, in seconds, the output can take after the input stops to fall 90 dB below a
// full-scale input at the engine's current settings: a safe upper bound, not a measurement.
// 0 while no type runs, as blocks then pass through. Allocates nothing.
float tailSeconds (const PlateEngine& e);

// How long the running tank takes to fall 60 dB when its slowest band is set to decay in
// `bandSeconds`: stretched for the shortest of the first `lines` lines, whose loop runs longest
// past the length its gains assume, plus the diffusion allpasses' own ring.
float tankRingSeconds (const PlateEngine& e, float bandSeconds, int lines);

} // namespace corvane

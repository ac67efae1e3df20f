// Construction, adopting a host rate, clearing, and the initialisation every plate type shares.

#include "PlateEngine.h"
#include "PortableMath.h"

#include <algorithm>
#include <cmath>

namespace corvane
{

namespace
{
// Parameters whose engine values depend on the rates, in the order they are recomputed.
constexpr int kRateDependentParams[] = { kModRate, kModDepth, kHighEqFreq, kHighEqGain,
                                         kLowEqFreq, kLowEqGain, kPreDelay };
// Hosts below or above these rates get the nearest one; keeps every coefficient finite.
constexpr float kMinHostRate = 8000.0f;
constexpr float kMaxHostRate = 768000.0f;
} // namespace

PlateEngine::PlateEngine()
{
    fillParamTable (params);

    // Final capacities straight away (3,932,160 floats); later clears never reallocate.
    for (auto& line : preDelayLine)
        line.setCapacity (65536);
    for (int j = 0; j < 20; ++j)
        diffusionLines[j].setCapacity (diffusionLineCapacity (j));
    setLineCapacities();
    dispersionState.allocate (kDispersionSections);
    batchL.allocate (kMaxBatchSamples);
    batchR.allocate (kMaxBatchSamples);
    tank = TankState {};

    hostRate = 48000.0f;
    requestedRate = 48000;
    internalRate = 24000.0f;
    controlBlock = 32.0f;
    updateSmoothingCoefs();

    // Build Chrome from the default settings, then put the "never set" markers back so the
    // processor's first assignment of every parameter still counts as a change.
    ParamSpec saved[kNumParams];
    std::copy (params, params + kNumParams, saved);
    for (auto& p : params)
        p.value = p.defaultValue;
    for (int i = 0; i < kNumParams; ++i)
        if (i != kType)
            updateParameter (i);
    updateParameter (kType);
    std::copy (saved, saved + kNumParams, params);
}

float PlateEngine::internalRateFor (const FrameProfile& frame, float hostRateHz)
{
    const int stages = hostRateHz > 50000.0f ? frame.conversionStagesHigh : frame.conversionStagesNormal;
    return hostRateHz / (float) (1 << stages);
}

void PlateEngine::prepare (int hostRateHz)
{
    if (hostRateHz == requestedRate)
        return;
    requestedRate = hostRateHz;
    hostRate = std::clamp ((float) hostRateHz, kMinHostRate, kMaxHostRate);
    highRate = hostRate > 50000.0f;

    // A new rate re-initialises the running type: every rate-dependent coefficient (tone,
    // dispersion, damping, smoothing) follows, so the same settings sound the same whatever
    // rate ran before. This also silences the tank once.
    if (current != nullptr)
    {
        const bool wasReady = ready;
        initType (*current);
        ready = wasReady;
        return;
    }
    clear();
    updateSmoothingCoefs();
}

void PlateEngine::clear()
{
    for (auto& line : mainSegments)
        line.clear();
    for (auto& line : entrySegments)
        line.clear();
    for (auto& line : diffusionLines)
        line.clear();
    for (auto& line : preDelayLine)
        line.clear();

    for (int ch = 0; ch < 2; ++ch)
    {
        eqLowSection[ch].clear();
        eqHighSection[ch].clear();
        inputAllpassNumerator[ch].clear();
        outputAllpassDenominator[ch].clear();
        toneLow[ch].clear();
        toneHigh[ch].clear();
        widthLowpass[ch].clear();
    }
    for (auto& d : decimators)
        d.clear();
    for (auto& i : interpolators)
        i.clear();
    dispersionState.zero();

    for (auto& b : tank.line)
        std::fill (b.s, b.s + kMaxTankBlock, 0.0f);
    for (int s = 0; s < kDiffusionStages; ++s)
    {
        std::fill (tank.chainL[s].s, tank.chainL[s].s + kMaxTankBlock, 0.0f);
        std::fill (tank.chainR[s].s, tank.chainR[s].s + kMaxTankBlock, 0.0f);
    }
    for (auto& stage : tank.dampState)
        std::fill (stage, stage + kMaxTankLines, 0.0f);

    ioBufferL.zero();
    ioBufferR.zero();
    tankOutL.zero();
    tankOutR.zero();
    for (auto& w : work)
        w.zero();

    // Zeroed too, though they sit outside the tank: a non-finite sample caught there would
    // otherwise outlive every clear.
    for (int ch = 0; ch < 2; ++ch)
    {
        resonanceSection[ch].clear();
        noiseSmoothing[ch].clear();
    }

    // Everything that moves with time alone starts again, so that after a host's reset the
    // output depends only on the input and the settings: bounces of the same range null.
    for (auto& lfo : lfos)
        lfo.phase = 0;
    noiseSeeds[0] = noiseSeeds[1] = kNoiseSeed;
    denormalOffset[0] = denormalOffset[1] = kDenormalOffset;
    ioPosition = 0;
    gainsPrimed = false;
    for (int i = 0; i < 4; ++i)
        tank.modDepthSmoothed[i] = lfoDepths[i];

    // A no-op after construction; kept so the capacities are stated in one place.
    setLineCapacities();
}

void PlateEngine::setLineCapacities()
{
    for (int k = 0; k < 32; ++k)
    {
        mainSegments[k].setCapacity (mainSegmentCapacity (k));
        entrySegments[k].setCapacity (entrySegmentCapacity (k));
    }
}

void PlateEngine::updateSmoothingCoefs()
{
    hostSmoothingCoef = smoothingCoef (50.0f, hostRate);
    blockSmoothingCoef = smoothingCoef (50.0f, internalRate / controlBlock);
    widthCoef = 1.0f - portable::exp (-4398.23f / hostRate);
}

void PlateEngine::initType (const PlateTypeDef& def)
{
    current = &def;
    type = def.type;
    clear();

    internalRate = internalRateFor (def.frame, hostRate);
    controlBlock = (float) def.frame.blockSamples;

    // Full memory unless the type limits its lines; the pre-delay needs 500 ms at this rate.
    for (DelayLine* pool : { mainSegments, entrySegments })
        for (int k = 0; k < 32; ++k)
            pool[k].setActiveLength (pool[k].capacity());
    for (auto& line : diffusionLines)
        line.setActiveLength (line.capacity());
    for (auto& line : preDelayLine)
        line.setActiveLength ((int) (500.0f * internalRate / 1000.0f) + 4 * def.frame.blockSamples + 8);

    wetScale = def.frame.wetScale;
    inputAllpassFreqHz = def.frame.inputAllpassFreqHz;
    const SplitAllpass split = designSplitAllpass (inputAllpassFreqHz, hostRate);
    for (int ch = 0; ch < 2; ++ch)
    {
        setCoefficients (inputAllpassNumerator[ch], split.numerator);
        setCoefficients (outputAllpassDenominator[ch], split.denominator);
    }

    const float k = 2.0f * internalRate / (6.2831853f * def.frame.dispersionFreqHz);
    dispersionCoef = (1.0f - k) / (1.0f + k);
    toneLowCoef = onePoleCoef (def.frame.toneLowCornerHz, internalRate);
    toneHighCoef = onePoleCoef (def.frame.toneHighCornerHz, internalRate);

    const HostRateStages& stages = highRate ? def.frame.stagesHigh : def.frame.stagesNormal;
    if (stages.resonanceFreqHz > 0.0f)
    {
        const Biquad peak = designPeaking (stages.resonanceFreqHz, stages.resonanceQ, stages.resonanceGainDb, hostRate);
        setCoefficients (resonanceSection[0], peak);
        setCoefficients (resonanceSection[1], peak);
    }
    noiseSmoothingCoef = onePoleCoef (50.0f, hostRate);

    if (def.setConstants != nullptr)
        def.setConstants (*this);
    // Per type, because controlBlock differs between types.
    updateSmoothingCoefs();

    sizeFactor = 0.01f * plainValue (kSize);
    decaySeconds = plainValue (kDecay);
    if (def.sizeUpdate != nullptr)
        def.sizeUpdate (*this);
    for (int index : kRateDependentParams)
        updateParameter (index);

    // A fresh type plays its modulation depth at once rather than gliding in from zero.
    for (int i = 0; i < 4; ++i)
        tank.modDepthSmoothed[i] = lfoDepths[i];

    ready = true;
}

float PlateEngine::plainValue (int index) const
{
    const ParamSpec& p = params[index];
    float v = p.value;
    if (! (v >= p.min)) // also catches NaN and the "never set" marker
        v = p.min;
    return v < p.max ? v : p.max;
}

void PlateEngine::setNormalised (int index, float normalised)
{
    if (index < 0 || index >= kNumParams)
        return;
    params[index].normalised = normalised;
    params[index].updateFromNormalised (params[index].curve);
    updateParameter (index);
}

float PlateEngine::toNormalised (int index, float plain) const
{
    return (index >= 0 && index < kNumParams) ? params[index].toNormalised (plain) : 0.0f;
}

float PlateEngine::defaultNormalisedValue (int index) const
{
    return toNormalised (index, (index >= 0 && index < kNumParams) ? params[index].defaultValue : 0.0f);
}

} // namespace corvane

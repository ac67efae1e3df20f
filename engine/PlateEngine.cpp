// Construction, adopting a host rate, clearing, and the initialisation every plate type shares.

#include "PlateEngine.h"
#include "PlateRegistry.h"
#include "PortableMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
// The highest rate the line memory grows for.
constexpr float kMaxMemoryRate = 192000.0f;
} // namespace

PlateEngine::PlateEngine()
{
    fillParamTable (params);

    dispersionState.allocate (kDispersionSections);
    batchL.allocate (kMaxBatchSamples);
    batchR.allocate (kMaxBatchSamples);
    tank = TankState {};

    hostRate = 48000.0f;
    requestedRate = 48000;
    internalRate = 24000.0f;
    controlBlock = 32.0f;
    // Enough for tools and tests to run at once; a host's prepare resizes it for its rate.
    reserveLineMemory (requestedRate);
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
    // New memory needs the running type to limit its lines again, even at the same rate.
    const bool resized = reserveLineMemory (hostRateHz);
    if (resized || hostRateHz != requestedRate)
        adoptRate (hostRateHz);
}

void PlateEngine::setHostRate (int hostRateHz)
{
    if (hostRateHz != requestedRate)
        adoptRate (hostRateHz);
}

void PlateEngine::adoptRate (int hostRateHz)
{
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

DelayLine& PlateEngine::lineAt (int i)
{
    if (i < 2)
        return preDelayLine[i];
    if (i < 22)
        return diffusionLines[i - 2];
    if (i < 54)
        return mainSegments[i - 22];
    return entrySegments[i - 54];
}

bool PlateEngine::reserveLineMemory (int hostRateHz)
{
    // Above 192 kHz the lines stay as long as there, and delays read as far back as they hold.
    const int rate = (int) std::clamp ((float) hostRateHz, kMinHostRate, kMaxMemoryRate);
    if (rate == memoryRate)
        return false;
    measureLineNeeds ((float) rate, lineNeeds);
    for (int i = 0; i < kNumLines; ++i)
        lineAt (i).setCapacity (lineNeeds[i]);
    memoryRate = rate;
    return true;
}

void PlateEngine::measureLineNeeds (float rate, int* needs)
{
    const PlateTypeDef* const running = current;
    const float savedHostRate = hostRate, savedInternalRate = internalRate, savedBlock = controlBlock;
    const bool savedHighRate = highRate;
    const int savedType = type;

    for (int i = 0; i < kNumLines; ++i)
        lineAt (i).beginSizing();
    auto measure = [this, rate] (const PlateTypeDef& def) {
        current = &def;
        type = def.type;
        hostRate = rate;
        highRate = rate > 50000.0f;
        internalRate = internalRateFor (def.frame, rate);
        controlBlock = (float) def.frame.blockSamples;
        setPreDelayMemory (def);
        if (def.setConstants != nullptr)
            def.setConstants (*this);
    };
    bool runningIsBuilt = running == nullptr;
    for (int t = 0; t < numBuiltPlateTypes(); ++t)
    {
        measure (builtPlateType (t));
        runningIsBuilt = runningIsBuilt || running == &builtPlateType (t);
    }
    if (! runningIsBuilt) // a type of a test's own
        measure (*running);
    for (int i = 0; i < kNumLines; ++i)
        needs[i] = lineAt (i).endSizing();

    current = running;
    type = savedType;
    hostRate = savedHostRate;
    internalRate = savedInternalRate;
    controlBlock = savedBlock;
    highRate = savedHighRate;
}

void PlateEngine::clear()
{
    clearingLine = 0;
    clearingOffset = 0;
    finishClear();
}

void PlateEngine::clearLater()
{
    clearingLine = linesWritten ? 0 : -1;
    clearingOffset = 0;
    clearPending = true;
}

void PlateEngine::finishClear()
{
    clearSome (std::numeric_limits<int>::max());
    clearState();
    clearPending = false;
}

bool PlateEngine::clearSome (int samples)
{
    while (clearingLine >= 0 && samples > 0)
    {
        int done = 0, length = 0;
        if (clearingLine < kNumLines)
        {
            DelayLine& line = lineAt (clearingLine);
            if (clearingOffset == 0)
                line.clearReadState();
            done = line.clearMemory (clearingOffset, samples) - clearingOffset;
            length = line.activeCapacity();
        }
        else
        {
            length = (int) dispersionState.size();
            done = std::min (samples, length - clearingOffset);
            std::fill_n (dispersionState.data() + clearingOffset, done, 0.0f);
        }
        samples -= done;
        clearingOffset += done;
        if (clearingOffset >= length)
        {
            clearingOffset = 0;
            if (++clearingLine > kNumLines)
            {
                clearingLine = -1;
                linesWritten = false;
            }
        }
    }
    return clearingLine >= 0;
}

void PlateEngine::clearState()
{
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
}

void PlateEngine::setPreDelayMemory (const PlateTypeDef& def)
{
    // 500 ms at this rate.
    for (auto& line : preDelayLine)
        line.setActiveLength ((int) (500.0f * internalRate / 1000.0f) + 4 * def.frame.blockSamples + 8);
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

    // Full memory unless the type limits its lines.
    for (DelayLine* pool : { mainSegments, entrySegments })
        for (int k = 0; k < 32; ++k)
            pool[k].setActiveLength (pool[k].capacity());
    for (auto& line : diffusionLines)
        line.setActiveLength (line.capacity());
    setPreDelayMemory (def);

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

#include "Corvane.h"
#include "ProcessorOrigin.h"

#include "CorvaneEditor.h"
#include "ParamText.h"

#include <algorithm>
#include <cmath>

using namespace corvane;

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
bool isValidIndex (int index) { return index >= 0 && index < kNumParams; }

int hostRate (double sampleRate) { return (int) (float) sampleRate; }

void copyThrough (const float* inL, const float* inR, float* outL, float* outR, int numSamples)
{
    // Sample by sample, left then right: with one output channel the right copy wins,
    // as with in-place mono processing.
    for (int i = 0; i < numSamples; ++i)
    {
        outL[i] = inL[i];
        outR[i] = inR[i];
    }
}

// The first sample from `from` on where either input is not exactly zero; numSamples if none.
int firstSound (const float* inL, const float* inR, int from, int numSamples)
{
    int i = from;
    while (i < numSamples && inL[i] == 0.0f && inR[i] == 0.0f)
        ++i;
    return i;
}

void silence (float* outL, float* outR, int from, int to)
{
    std::fill (outL + from, outL + to, 0.0f);
    std::fill (outR + from, outR + to, 0.0f);
}
} // namespace

Corvane::Corvane()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    engine.prepare (48000);

    for (int i = 0; i < kNumParams; ++i)
        setParameter (i, engine.defaultNormalisedValue (i));

    presetName = "Default";
    setLatencySamples (0);
    uiWidth = 825;
    uiHeight = 435;
    mixLock = false;
}

Corvane::~Corvane() = default;

const juce::String Corvane::getName() const { return "Corvane"; }

void Corvane::prepareToPlay (double sampleRate, int)
{
    {
        // Resizing the lines must not meet a parameter change from another thread.
        const juce::ScopedLock lock (getCallbackLock());
        engine.prepare (hostRate (sampleRate));
        engine.clear();
        resting = true;
    }
    announceParameterValues();
}

void Corvane::announceParameterValues()
{
    // Only JUCE's LV2 client needs this: it announces a value only when it hears of a change.
    // In VST3 the same report would look like an edit by the user.
    if (wrapperType != wrapperType_LV2)
        return;
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    for (int i = 0; i < corvane::kNumParams; ++i)
        sendParamChangeMessageToListeners (i, getParameter (i));
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}

// Lengths and latencies scale with the internal rate, so the tail in seconds holds at any
// host rate and needs no update when the rate changes.
void Corvane::updateTail() { tailLengthSeconds = (double) tailSeconds (engine); }

void Corvane::releaseResources() {}

Corvane::ChannelPointers Corvane::channelPointers (juce::AudioBuffer<float>& buffer) const
{
    const int numChannels = buffer.getNumChannels();
    const int inRight = (getTotalNumInputChannels() == 1 || numChannels < 2) ? 0 : 1;
    const int outRight = (getTotalNumOutputChannels() == 1 || numChannels < 2) ? 0 : 1;

    return { buffer.getReadPointer (0), buffer.getReadPointer (inRight),
             buffer.getWritePointer (0), buffer.getWritePointer (outRight) };
}

void Corvane::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int numSamples = buffer.getNumSamples();
    if (numSamples <= 0 || buffer.getNumChannels() < 1)
        return;

    // Hosts may change the rate without preparing again; the lines then stay as prepared.
    engine.setHostRate (hostRate (getSampleRate()));

    const auto io = channelPointers (buffer);

    if (! engine.ready)
    {
        copyThrough (io.inL, io.inR, io.outL, io.outR, numSamples);
        return;
    }

    // Once the input has been silent for longer than the tail, all that is left lies below the
    // tail's floor: the plate rests, and the next sound starts it from a clear. So what follows
    // a pause renders as after a reset, in hosts that run a stopped transport for a while
    // without one (two exports of the same range are the same bits), and rest costs nothing.
    // Both edges fall on the sample, not on the block, so the block size changes nothing.
    const double restAfter = std::ceil (tailLengthSeconds.load() * (double) engine.hostRate);
    int from = 0;
    while (from < numSamples)
    {
        if (resting)
        {
            const int sound = firstSound (io.inL, io.inR, from, numSamples);
            silence (io.outL, io.outR, from, sound);
            if (sound == numSamples)
                return;
            engine.clear();
            resting = false;
            silentSamples = 0;
            from = sound;
        }

        int to = from;
        for (; to < numSamples; ++to)
        {
            if (io.inL[to] != 0.0f || io.inR[to] != 0.0f)
                silentSamples = 0;
            else if (++silentSamples > restAfter)
                break;
        }
        if (to > from)
            engine.process (io.inL + from, io.inR + from, io.outL + from, io.outR + from, to - from);
        resting = to < numSamples;
        from = to;
    }
}

void Corvane::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int numSamples = buffer.getNumSamples();
    if (numSamples <= 0 || buffer.getNumChannels() < 1)
        return;

    const auto io = channelPointers (buffer);
    copyThrough (io.inL, io.inR, io.outL, io.outR, numSamples);
}

double Corvane::getTailLengthSeconds() const { return tailLengthSeconds; }
bool Corvane::acceptsMidi() const { return false; }
bool Corvane::producesMidi() const { return false; }
void Corvane::reset()
{
    // Hosts may reset while audio still runs on another thread (a state restore or a transport
    // jump in some hosts): the clear must not interleave with a block.
    const juce::ScopedLock lock (getCallbackLock());
    engine.clear();
    resting = true;
}

juce::AudioProcessorEditor* Corvane::createEditor() { return new CorvaneEditor (*this); }
bool Corvane::hasEditor() const { return true; }

int Corvane::getNumPrograms() { return 0; }
int Corvane::getCurrentProgram() { return 0; }
void Corvane::setCurrentProgram (int) {}
const juce::String Corvane::getProgramName (int) { return {}; }
void Corvane::changeProgramName (int, const juce::String&) {}

bool Corvane::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const int nIn = layouts.getMainInputChannels();
    const int nOut = layouts.getMainOutputChannels();
    return (nIn == 1 && nOut == 1) || (nIn == 1 && nOut == 2) || (nIn == 2 && nOut == 2);
}

int Corvane::getNumParameters() { return kNumParams; }

const juce::String Corvane::getParameterName (int index) { return paramHostName (index); }

// VST3 and LV2 take this as the parameter's identity; the default ("0", "1", ...) would
// collapse in LV2 and lose meaning in saved sessions.
juce::String Corvane::getParameterID (int index) { return paramHostName (index); }

float Corvane::getParameter (int index)
{
    return isValidIndex (index) ? normalisedValues[index].load (std::memory_order_relaxed) : 0.0f;
}

const juce::String Corvane::getParameterText (int index)
{
    // Reads the engine's plain values, which a change on another thread writes under this lock.
    const juce::ScopedLock lock (getCallbackLock());
    return parameterDisplayText (engine, index);
}

float Corvane::getParameterDefaultValue (int index) { return engine.defaultNormalisedValue (index); }

void Corvane::setParameter (int index, float newValue)
{
    // Host values are outside input: a non-finite value would poison the engine and an
    // out-of-range one would index past the type and decay tables.
    if (! isValidIndex (index) || ! std::isfinite (newValue))
        return;

    const float x = juce::jlimit (0.0f, 1.0f, newValue);
    ParamSpec& param = engine.params[index];

    {
        // Keeps the audio thread from running a half-updated engine.
        const juce::ScopedLock lock (getCallbackLock());

        if (x == param.normalised)
            return;

        param.normalised = x;
        normalisedValues[index].store (x, std::memory_order_relaxed);
        param.updateFromNormalised (param.curve);
        engine.updateParameter (index);
        updateTail();
    }

    sendChangeMessage();
}

float Corvane::getParameterValueForText (int index, const juce::String& text) const
{
    return parseTypedValue (engine, index, text);
}

const juce::String Corvane::getInputChannelName (int channelIndex) const { return juce::String (channelIndex + 1); }
const juce::String Corvane::getOutputChannelName (int channelIndex) const { return juce::String (channelIndex + 1); }
bool Corvane::isInputChannelStereoPair (int) const { return true; }
bool Corvane::isOutputChannelStereoPair (int) const { return true; }

JUCE_END_IGNORE_WARNINGS_GCC_LIKE

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new Corvane();
    corvane::processorMadeOnThisThread() = processor;
    return processor;
}

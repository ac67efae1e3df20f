#include "Corvane.h"

#include "CorvaneEditor.h"
#include "ParamText.h"

#include <algorithm>
#include <cmath>

using namespace corvane;

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
int hostRate (double sampleRate) { return (int) (float) sampleRate; }
} // namespace

Corvane::Corvane()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    // The core starts at 48 kHz with every parameter at its default, taken through the same
    // path a host's change takes.
    presetName = "Default";
    setLatencySamples (0);
    uiWidth = kDefaultEditorWidth;
    uiHeight = kDefaultEditorHeight;
    mixLock = false;
}

Corvane::~Corvane() = default;

const juce::String Corvane::getName() const { return "Corvane"; }

void Corvane::prepareToPlay (double sampleRate, int)
{
    // No block runs while a host prepares; the lock keeps it so for a host that breaks that.
    const juce::ScopedLock lock (getCallbackLock());
    core.prepare (hostRate (sampleRate));
}

void Corvane::releaseResources() { core.release(); }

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
    if (buffer.getNumSamples() <= 0 || buffer.getNumChannels() < 1)
        return;
    const auto io = channelPointers (buffer);
    core.process (io.inL, io.inR, io.outL, io.outR, buffer.getNumSamples(), hostRate (getSampleRate()));
}

void Corvane::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (buffer.getNumSamples() <= 0 || buffer.getNumChannels() < 1)
        return;
    const auto io = channelPointers (buffer);
    core.processBypassed (io.inL, io.inR, io.outL, io.outR, buffer.getNumSamples());
}

double Corvane::getTailLengthSeconds() const { return core.tailSeconds(); }
bool Corvane::acceptsMidi() const { return false; }
bool Corvane::producesMidi() const { return false; }
// Hosts may reset while audio runs on another thread: the next block does it.
void Corvane::reset() { core.requestReset(); }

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

float Corvane::getParameter (int index) { return core.normalised (index); }

// From the published value, so no thread waits for the audio thread or holds it up.
const juce::String Corvane::getParameterText (int index) { return parameterDisplayText (index, core.plainValue (index)); }

float Corvane::getParameterDefaultValue (int index) { return core.defaultNormalised (index); }

// Any thread, the audio thread among them: published at once, taken by the next block.
void Corvane::setParameter (int index, float newValue) { core.setNormalised (index, newValue); }

float Corvane::getParameterValueForText (int index, const juce::String& text) const
{
    return parseTypedValue (core, index, text);
}

const juce::String Corvane::getInputChannelName (int channelIndex) const { return juce::String (channelIndex + 1); }
const juce::String Corvane::getOutputChannelName (int channelIndex) const { return juce::String (channelIndex + 1); }
bool Corvane::isInputChannelStereoPair (int) const { return true; }
bool Corvane::isOutputChannelStereoPair (int) const { return true; }

JUCE_END_IGNORE_WARNINGS_GCC_LIKE

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new Corvane(); }

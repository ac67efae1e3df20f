// corvane-render: runs audio files through the Corvane processor, the same object a host
// loads (construction, setParameter, processBlock), so a render sounds as the plug-in does.
#include "Corvane.h"
#include "PlateRegistry.h"
#include "PresetLibrary.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

using namespace corvane;

namespace
{
// Exit codes: 2 for a command line that cannot be honoured (UsageError), 1 for a failure while
// rendering (std::runtime_error). main picks between them by the exception type it catches.
constexpr int kUsageError = 2;
constexpr int kRenderError = 1;
constexpr double kAutoTailLimitSeconds = 60.0;
constexpr double kSilenceHoldSeconds = 0.1;
// -90 dB as a linear amplitude: 10^(-4.5), about 0.0000316. render compares absolute sample values
// with it, so no logarithm is needed per sample.
const float kSilenceThreshold = std::pow (10.0f, -90.0f / 20.0f);

// Ties a command-line flag to a parameter index. The unit is only text for listings and error
// messages; values are not converted by it. parseArguments and listParams both walk the table, so
// a new row here is both accepted and listed.
struct ParamOption
{
    const char* flag;
    int index;
    const char* unit;
};

constexpr ParamOption kParamOptions[] = {
    { "--mix", kMix, "%" },              { "--predelay", kPreDelay, "ms" },
    { "--decay", kDecay, "s" },          { "--size", kSize, "%" },
    { "--width", kWidth, "%" },          { "--mod-rate", kModRate, "Hz" },
    { "--mod-depth", kModDepth, "%" },   { "--low-freq", kLowEqFreq, "Hz" },
    { "--low-gain", kLowEqGain, "dB" },  { "--high-freq", kHighEqFreq, "Hz" },
    { "--high-gain", kHighEqGain, "dB" },
};

// Result of parseArguments, passed read-only to the rest of the program. An empty output means
// that only a preset is to be written, and render returns early on it. An unset tailSeconds
// selects the automatic tail, which is different from a value of 0.
struct Options
{
    juce::String input, output;
    juce::String preset, savePreset;
    std::optional<int> type;
    // Values in the user's units, already checked against the parameter's range. A flag given
    // twice is stored twice, and the later one wins because applySettings sets them in sequence.
    std::vector<std::pair<int, float>> plainValues; // in the order given
    std::optional<double> tailSeconds;
    int blockSize = 512;
    int bits = 32;
    bool quiet = false;
    bool demo = false;
};

// Not derived from std::exception, so main needs a separate catch for it, and a handler for
// std::exception alone would let it through.
struct UsageError
{
    std::string message;
};

const char* kUsage =
    "usage: corvane-render [options] INPUT.wav OUTPUT.wav\n"
    "       corvane-render [options] --demo OUTPUT.wav\n"
    "       corvane-render [options] --save-preset FILE.opreset\n"
    "\n"
    "Renders an audio file (WAV or AIFF) through the Corvane plate reverb at the file's\n"
    "sample rate. Mono input renders to stereo.\n"
    "\n"
    "  --preset FILE      start from a preset document; the options below override it\n"
    "  --save-preset FILE write the resulting settings as a preset document (named after\n"
    "                     the file); without INPUT and OUTPUT nothing is rendered\n"
    "  --type NAME        plate type (see --list-types), case-insensitive\n"
    "  --mix %            --predelay ms      --decay s          --size %\n"
    "  --width %          --mod-rate Hz      --mod-depth %\n"
    "  --low-freq Hz      --low-gain dB      --high-freq Hz     --high-gain dB\n"
    "  --tail SECONDS     render this long after the input ends (default: until the\n"
    "                     output stays below -90 dBFS for 100 ms, at most 60 s)\n"
    "  --block N          host block size, 1..8192 (default 512)\n"
    "  --bits 16|24       integer output instead of 32-bit float\n"
    "  --demo             render a built-in dry signal instead of INPUT\n"
    "  --list-types       list the plate types\n"
    "  --list-params      list the parameters with their ranges and defaults\n"
    "  --quiet            no progress bar\n"
    "  --help, --version\n";

// Builds the second half of an out-of-range message, in the form "NAME takes MIN to MAX UNIT",
// from the engine's own limits, so the text cannot drift from the check in parseArguments.
std::string describeRange (const PlateEngine& engine, int index, const char* unit)
{
    const auto& p = engine.params[index];
    return std::string (paramHostName (index)) + " takes " + juce::String (p.min).toStdString()
           + " to " + juce::String (p.max).toStdString() + " " + unit;
}

// A whole-string decimal number; anything else (trailing letters, nan, inf) is refused.
std::optional<double> parseNumber (const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    // strtod stops at the first character it cannot use. For "12ms" the end pointer rests on 'm'
    // rather than the terminator, so the text is refused. An overflow such as "1e999" comes back
    // as infinity and is caught by isfinite.
    char* end = nullptr;
    const double v = std::strtod (text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || ! std::isfinite (v))
        return std::nullopt;
    return v;
}

// Returns the index that plateTypeName uses, ignoring case. A match only means the name is known;
// whether the type can be rendered is a separate question for isBuilt.
std::optional<int> plateTypeByName (const std::string& name)
{
    for (int k = 0; k < kNumPlateTypes; ++k)
        if (juce::String (plateTypeName (k)).equalsIgnoreCase (juce::String (name)))
            return k;
    return std::nullopt;
}

// The built types are a list of their own, so the position in that list is not the type index; the
// entry's type field has to be compared.
bool isBuilt (int type)
{
    for (int i = 0; i < numBuiltPlateTypes(); ++i)
        if (builtPlateType (i).type == type)
            return true;
    return false;
}

// Turns the arguments into Options or throws UsageError at the first problem. The engine is only
// read for parameter ranges. No files are touched here, so a missing input or preset is reported
// later, by render or applySettings.
Options parseArguments (const std::vector<std::string>& args, const PlateEngine& engine)
{
    Options o;
    std::vector<std::string> positional;

    // Takes the argument after a flag and moves the caller's index onto it, so the main loop's own
    // increment then steps past the value. The value is taken whatever it looks like, which lets
    // "--low-gain -6" work although "-6" starts with a dash.
    auto valueOf = [&] (size_t& i) -> const std::string& {
        if (i + 1 >= args.size())
            throw UsageError { args[i] + " needs a value" };
        return args[++i];
    };

    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::string& a = args[i];

        if (a == "--type")
        {
            const std::string& name = valueOf (i);
            o.type = plateTypeByName (name);
            if (! o.type)
                throw UsageError { "unknown plate type '" + name + "' (see --list-types)" };
            // The name is valid but this build lacks the type, so the message differs from the one
            // for an unknown name.
            if (! isBuilt (*o.type))
                throw UsageError { "plate type " + std::string (plateTypeName (*o.type)) + " is not available in this build" };
        }
        else if (a == "--tail")
        {
            const auto v = parseNumber (valueOf (i));
            if (! v || *v < 0.0 || *v > 3600.0)
                throw UsageError { "--tail takes a number of seconds from 0 to 3600" };
            o.tailSeconds = *v;
        }
        else if (a == "--block")
        {
            const auto v = parseNumber (valueOf (i));
            // The comparison with floor refuses fractions: 512.5 fails and 512 passes. After these
            // checks the cast to int is exact.
            if (! v || *v < 1.0 || *v > 8192.0 || *v != std::floor (*v))
                throw UsageError { "--block takes a whole number from 1 to 8192" };
            o.blockSize = (int) *v;
        }
        else if (a == "--bits")
        {
            const std::string& b = valueOf (i);
            if (b != "16" && b != "24" && b != "32")
                throw UsageError { "--bits takes 16 or 24 (32-bit float is the default)" };
            // stoi cannot throw here, because only the three strings compared above reach it.
            o.bits = std::stoi (b);
        }
        else if (a == "--preset") o.preset = valueOf (i);
        else if (a == "--save-preset") o.savePreset = valueOf (i);
        else if (a == "--quiet") o.quiet = true;
        else if (a == "--demo") o.demo = true;
        else if (a.size() > 1 && a[0] == '-' && a != "-")
        {
            // Flags without a branch of their own are looked up in kParamOptions. The lookup comes
            // before valueOf, so a misspelt flag at the end of the line is reported as unknown
            // rather than as lacking a value.
            const ParamOption* match = nullptr;
            for (const auto& po : kParamOptions)
                if (a == po.flag)
                    match = &po;
            if (match == nullptr)
                throw UsageError { "unknown option " + a + " (see --help)" };

            const std::string& text = valueOf (i);
            const auto v = parseNumber (text);
            const auto& param = engine.params[match->index];
            if (! v)
                throw UsageError { a + " takes a number, not '" + text + "'" };
            // Both ends of the range are allowed. A value outside it is refused rather than
            // clamped, so a render never quietly uses a setting other than the one typed.
            if (*v < param.min || *v > param.max)
                throw UsageError { a + " " + text + " is out of range: " + describeRange (engine, match->index, match->unit) };
            o.plainValues.emplace_back (match->index, (float) *v);
        }
        else
            positional.push_back (a);
    }

    // With --demo the one name is the output; otherwise input and output are both needed.
    const size_t wanted = o.demo ? 1 : 2;
    // Saving a preset without rendering requires that no file name at all was given. With exactly
    // one name and no --demo, the count check below still fails.
    if (positional.empty() && ! o.demo && o.savePreset.isNotEmpty())
        return o; // only the preset is written
    if (positional.size() != wanted)
        throw UsageError { o.demo ? "--demo takes one file name: OUTPUT.wav"
                                  : "expected an input and an output file (see --help)" };

    o.input = o.demo ? juce::String() : juce::String (positional[0]);
    // The last name is the output in both forms: the second of two, or the only one with --demo.
    o.output = positional.back();
    return o;
}

void listParams (const PlateEngine& engine)
{
    std::printf ("%-12s %-12s %10s %10s %10s  %s\n", "option", "parameter", "min", "max", "default", "unit");
    for (const auto& po : kParamOptions)
    {
        const auto& p = engine.params[po.index];
        std::printf ("%-12s %-12s %10g %10g %10g  %s\n", po.flag, paramHostName (po.index),
                     (double) p.min, (double) p.max, (double) p.defaultValue, po.unit);
    }
    // The type is not in kParamOptions because it takes a name, so it gets its own row. The width
    // of 32 spans the three numeric columns: three times 10 plus two spaces.
    std::printf ("%-12s %-12s %32s\n", "--type", "Type", "Chrome (see --list-types)");
}

void listTypes()
{
    for (int k = 0; k < kNumPlateTypes; ++k)
        std::printf ("%s%s\n", plateTypeName (k), isBuilt (k) ? "" : " (not available in this build)");
}

// A short dry phrase: plucked tones, a click and a noise burst, so the tail is easy to hear.
juce::AudioBuffer<float> makeDemoSignal (double sampleRate)
{
    // Two seconds, 96000 samples at 48 kHz. The last sound ends at 1.43 s, which leaves the rest
    // silent.
    const int length = (int) (sampleRate * 2.0);
    juce::AudioBuffer<float> dry (2, length);
    dry.clear();

    const double notesHz[] = { 220.0, 277.18, 329.63, 440.0 };
    for (int n = 0; n < 4; ++n)
    {
        // Notes start 0.3 s apart and last 0.25 s, so they do not overlap: at 48 kHz they begin at
        // samples 0, 14400, 28800 and 43200. The pan rises from 0.2 to 0.8, moving the phrase from
        // left to right.
        const int start = (int) (sampleRate * 0.3 * n);
        const float pan = 0.2f + 0.2f * (float) n;
        for (int i = 0; start + i < length && i < (int) (sampleRate * 0.25); ++i)
        {
            const double t = i / sampleRate;
            // A sine with a peak below 0.5 and an exponential decay. By the cut-off at 0.25 s the
            // envelope is down to exp(-4.5), about 1 percent, so the stop is barely a step.
            const float s = (float) (0.5 * std::exp (-t * 18.0) * std::sin (2.0 * juce::MathConstants<double>::pi * notesHz[n] * t));
            dry.addSample (0, start + i, s * (1.0f - pan));
            dry.addSample (1, start + i, s * pan);
        }
    }

    juce::Random random (1235); // fixed seed: every demo is the same
    // The burst starts at 1.4 s and lasts 30 ms, which stays inside the two-second buffer, so this
    // loop needs no length check as the note loop has. Its envelope falls by a factor of e every 6
    // ms.
    const int burst = (int) (sampleRate * 1.4);
    for (int i = 0; i < (int) (sampleRate * 0.03); ++i)
    {
        const float env = std::exp (-(float) i / (float) (sampleRate * 0.006));
        // Each channel draws its own random number, so the noise differs between left and right.
        // Swapping or adding draws changes the demo signal despite the fixed seed.
        dry.addSample (0, burst + i, 0.4f * env * (random.nextFloat() * 2.0f - 1.0f));
        dry.addSample (1, burst + i, 0.4f * env * (random.nextFloat() * 2.0f - 1.0f));
    }
    return dry;
}

// Hides whether the dry signal comes from a file or from memory. A non-null reader selects the
// file; otherwise the generated buffer is used, and it must hold two channels and length samples.
struct Source
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioBuffer<float> generated;
    double sampleRate = 48000.0;
    juce::int64 length = 0;
    int channels = 2;

    // Fills count samples from position start, with silence wherever the source has none. The
    // render loop relies on this in the tail, where it keeps calling read past the end to feed
    // zeros to the processor.
    void read (juce::AudioBuffer<float>& into, juce::int64 start, int count) const
    {
        into.clear();
        // Samples left in the source, held between 0 and count. With a length of 1000, start 900
        // and count 512 this gives 100, and the other 412 stay at the zeros written by clear. A
        // start past the end gives 0.
        const int available = (int) juce::jlimit<juce::int64> (0, count, length - start);
        if (available <= 0)
            return;
        if (reader != nullptr)
            reader->read (&into, 0, available, start, true, channels > 1);
        else
            for (int c = 0; c < 2; ++c)
                into.copyFrom (c, 0, generated, c, (int) start, available);
    }
};

// Drawn only once a render has taken a second of wall time: short renders stay silent.
class ProgressBar
{
public:
    ProgressBar (bool enabled, double totalSeconds)
        : on (enabled), total (totalSeconds), started (juce::Time::getMillisecondCounterHiRes()) {}

    void update (double doneSeconds, bool knownTotal)
    {
        const double now = juce::Time::getMillisecondCounterHiRes();
        // Nothing is drawn in the first second, and after that at most once every 100 ms, so small
        // blocks do not flood the terminal.
        if (! on || now - started < 1000.0 || now - lastDrawn < 100.0)
            return;
        lastDrawn = now;
        if (knownTotal && total > 0.0)
        {
            // The ratio is capped at 1, so the count of blanks, 30 minus filled, cannot go
            // negative before its cast to size_t. For 15 s of 60 s, 7.5 rounds to 8 marks.
            const int filled = (int) std::round (30.0 * juce::jmin (1.0, doneSeconds / total));
            std::fprintf (stderr, "\r[%s%s] %6.1f / %.1f s", std::string ((size_t) filled, '#').c_str(),
                          std::string ((size_t) (30 - filled), ' ').c_str(), doneSeconds, total);
        }
        else
            std::fprintf (stderr, "\rrendering the tail: %.1f s          ", doneSeconds);
        std::fflush (stderr);
        drawn = true;
    }

    // Ends the line that update keeps redrawing with carriage returns, so that later messages
    // start on a fresh one. If nothing was drawn, no empty line is printed.
    void finish()
    {
        if (drawn)
            std::fprintf (stderr, "\n");
    }

private:
    bool on;
    double total;
    double started;
    double lastDrawn = 0.0;
    bool drawn = false;
};

// Relative names are resolved against the working directory; getChildFile returns an absolute path
// unchanged.
juce::File fileFromArgument (const juce::String& name)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (name);
}

// The preset first, then --type, then the parameter options in the order given.
void applySettings (Corvane& processor, const Options& o)
{
    if (o.preset.isNotEmpty())
    {
        const auto name = o.preset.toStdString();
        const auto file = fileFromArgument (o.preset);
        if (! file.existsAsFile())
            throw std::runtime_error ("cannot read preset " + name + ": no such file");
        if (! processor.loadPresetFile (file))
            throw std::runtime_error ("cannot use preset " + name + ": not a Corvane preset document");
        // A preset may name a type this build lacks. That is an error only without --type, since
        // the option replaces the preset's choice just below.
        if (! o.type && ! isBuilt (processor.core.selectedType()))
            throw std::runtime_error ("preset " + name + " selects plate type " + plateTypeName (processor.core.selectedType())
                                      + ", which is not available in this build (choose one with --type)");
    }

    // JUCE marks the index-based setParameter as deprecated; the macro pair silences that warning
    // for these calls alone.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    if (o.type)
        processor.setParameter (kType, (float) (*o.type + 1) / 24.0f);
    // Options hold plain units while setParameter takes normalised values, so each one is
    // converted by the processor's own engine.
    for (const auto& [index, plain] : o.plainValues)
        processor.setParameter (index, processor.engine.toNormalised (index, plain));
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}

void savePresetIfAsked (Corvane& processor, const Options& o)
{
    if (o.savePreset.isNotEmpty() && ! savePresetAs (processor, fileFromArgument (o.savePreset)))
        throw std::runtime_error ("cannot write preset " + o.savePreset.toStdString() + ": no such folder, or not writable");
}

// Does the whole job in order: settings, input, output checks, processing, moving the file into
// place, then the preset. Failures are thrown, so a return means success.
int render (const Options& o)
{
    Corvane processor;
    applySettings (processor, o);
    if (o.output.isEmpty())
    {
        savePresetIfAsked (processor, o);
        return 0;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    Source source;
    if (o.demo)
    {
        source.sampleRate = 48000.0;
        source.generated = makeDemoSignal (source.sampleRate);
        source.length = source.generated.getNumSamples();
        source.channels = 2;
    }
    else
    {
        const juce::File inputFile = juce::File::getCurrentWorkingDirectory().getChildFile (o.input);
        if (! inputFile.existsAsFile())
            throw std::runtime_error ("cannot read " + o.input.toStdString() + ": no such file");
        source.reader.reset (formats.createReaderFor (inputFile));
        if (source.reader == nullptr)
            throw std::runtime_error ("cannot read " + o.input.toStdString() + ": not a WAV or AIFF file");
        source.sampleRate = source.reader->sampleRate;
        source.length = source.reader->lengthInSamples;
        source.channels = (int) source.reader->numChannels;
        if (source.channels < 1 || source.channels > 2)
            throw std::runtime_error (o.input.toStdString() + " has " + std::to_string (source.channels)
                                      + " channels; only mono and stereo are supported");
        // Written as a negated range so that a NaN rate, for which both comparisons are false, is
        // refused as well.
        if (! (source.sampleRate >= 8000.0 && source.sampleRate <= 384000.0))
            throw std::runtime_error (o.input.toStdString() + ": unsupported sample rate");
    }

    const juce::File outputFile = juce::File::getCurrentWorkingDirectory().getChildFile (o.output);
    const juce::String ext = outputFile.getFileExtension().toLowerCase();
    std::unique_ptr<juce::AudioFormat> format;
    if (ext == ".wav") format = std::make_unique<juce::WavAudioFormat>();
    else if (ext == ".aif" || ext == ".aiff") format = std::make_unique<juce::AiffAudioFormat>();
    else throw UsageError { "cannot write " + o.output.toStdString() + ": the name must end in .wav, .aif or .aiff" };

    if (outputFile.isDirectory() || ! outputFile.getParentDirectory().isDirectory())
        throw std::runtime_error ("cannot write " + o.output.toStdString() + ": no such folder");

    // Written under a temporary name beside the target and moved into place at the end, so
    // an interrupted render never leaves a half-written file under the output's name.
    juce::TemporaryFile temporary (outputFile);
    auto stream = temporary.getFile().createOutputStream();
    if (stream == nullptr)
        throw std::runtime_error ("cannot write " + o.output.toStdString() + ": permission denied or disk full");

    const int bits = (o.bits == 32 && format->getPossibleBitDepths().contains (32)) ? 32 : o.bits;
    // Declared after the temporary file and therefore destroyed before it. When an exception
    // unwinds, the writer closes its stream first, and then TemporaryFile deletes the partial
    // file.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), source.sampleRate, 2, bits, {}, 0));
    // If no writer was made, the stream is still owned by its unique_ptr and is freed by the
    // throw. Only after this check may it be released, or it would either leak or be deleted
    // twice.
    if (writer == nullptr)
        throw std::runtime_error ("cannot write " + o.output.toStdString() + " at this sample rate and bit depth");
    stream.release(); // the writer owns it now

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (source.channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    // The bus layout is set before prepareToPlay, so the processor prepares for the channel count
    // it will be given.
    processor.setBusesLayout (layout);

    processor.setRateAndBufferSizeDetails (source.sampleRate, o.blockSize);
    processor.prepareToPlay (source.sampleRate, o.blockSize);

    const auto rate = source.sampleRate;
    // Upper bound of the tail in samples: 60 s at 48 kHz is 2880000. With --tail this is the exact
    // length; without it, only the limit for the silence search.
    const juce::int64 tailLimit = (juce::int64) std::ceil ((o.tailSeconds ? *o.tailSeconds : kAutoTailLimitSeconds) * rate);
    const juce::int64 silenceHold = (juce::int64) std::ceil (kSilenceHoldSeconds * rate);
    const double inputSeconds = (double) source.length / rate;
    ProgressBar progress (! o.quiet, inputSeconds + (o.tailSeconds ? *o.tailSeconds : 0.0));

    juce::AudioBuffer<float> block (2, o.blockSize);
    juce::MidiBuffer midi;
    juce::int64 position = 0, quietRun = 0;
    bool tailDone = false;

    while (! tailDone)
    {
        // Negative while input remains. With --tail 0 the loop ends as soon as the position
        // reaches the source length, so the output is exactly as long as the input.
        const juce::int64 pastEnd = position - source.length;
        if (pastEnd >= tailLimit)
            break;

        int count = o.blockSize;
        // A block never straddles the end of the input. With 1000 input samples and blocks of 512,
        // the counts are 512, 488, then tail blocks. The count also stays within the size given to
        // prepareToPlay.
        if (position < source.length)
            count = (int) juce::jmin<juce::int64> (count, source.length - position);
        else
            count = (int) juce::jmin<juce::int64> (count, tailLimit - pastEnd);

        // The last flag keeps the existing allocation when the block shrinks, and the contents
        // need not survive because read clears them.
        block.setSize (2, count, false, false, true);
        source.read (block, position, count);
        // JUCE's reader copies a mono source into both channels of a stereo buffer. The mono input
        // layout uses channel 0 only, so the copy in channel 1 is removed.
        if (source.channels == 1)
            block.clear (1, 0, count);
        processor.processBlock (block, midi);

        // The end of the automatic tail is found per sample, so it does not depend on --block.
        if (! o.tailSeconds)
            for (int i = 0; i < count; ++i)
            {
                const bool quiet = std::abs (block.getSample (0, i)) < kSilenceThreshold
                                   && std::abs (block.getSample (1, i)) < kSilenceThreshold;
                // Counts consecutive samples, past the input's end, at which both channels are
                // quiet; anything louder starts it again. At 48 kHz the hold is 4800 samples: if
                // the last loud one is at index 150000, the file ends up 154801 samples long.
                quietRun = (quiet && position + i >= source.length) ? quietRun + 1 : 0;
                if (quietRun >= silenceHold)
                {
                    // Cuts the block after the sample that completed the hold, so the writer and
                    // position see only the part that is kept.
                    count = i + 1;
                    tailDone = true;
                    break;
                }
            }

        if (! writer->writeFromAudioSampleBuffer (block, 0, count))
            throw std::runtime_error ("cannot write " + o.output.toStdString() + ": disk full?");
        position += count;
        // In an automatic tail the total is unknown, so the bar gives way to a running time.
        progress.update ((double) position / rate, position <= source.length || o.tailSeconds.has_value());
    }
    progress.finish();

    // The writer must be gone before the move, since the header gets its final sizes and the file
    // is closed only then.
    writer.reset(); // flushes the header
    if (! temporary.overwriteTargetFileWithTemporary())
        throw std::runtime_error ("cannot write " + o.output.toStdString() + ": could not move the finished file into place");
    // Saved last, so a failed render leaves no preset behind. If only this step fails, the audio
    // file stays in place and the exit code is still 1.
    savePresetIfAsked (processor, o);

    if (! o.quiet)
        std::fprintf (stderr, "wrote %s (%.2f s, %d Hz)\n", outputFile.getFullPathName().toRawUTF8(),
                      (double) position / rate, (int) rate);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // Declared first so that it outlives the processor created in render.
    juce::ScopedJuceInitialiser_GUI juce; // the processor is JUCE's
    std::vector<std::string> args (argv + 1, argv + argc);

    // These scans run before any parsing, so --help works even beside invalid options. They look
    // at every argument, including one meant as the value of another flag.
    for (const auto& a : args)
    {
        if (a == "--help" || a == "-h") { std::fputs (kUsage, stdout); return 0; }
        if (a == "--version") { std::printf ("corvane-render %s\n", JucePlugin_VersionString); return 0; }
    }

    // Serves only as the source of parameter names' ranges and defaults for listing and checking;
    // the audio runs through the engine inside the processor that render creates.
    PlateEngine engine;
    for (const auto& a : args)
    {
        if (a == "--list-params") { listParams (engine); return 0; }
        if (a == "--list-types") { listTypes(); return 0; }
    }

    try
    {
        return render (parseArguments (args, engine));
    }
    catch (const UsageError& e)
    {
        std::fprintf (stderr, "corvane-render: %s\n", e.message.c_str());
        return kUsageError;
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "corvane-render: %s\n", e.what());
        return kRenderError;
    }
}

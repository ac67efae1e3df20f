/*
 * Runs the renderer as a separate process through the shell and checks its exit codes, messages
 * and output files. For each test the fixture makes a temporary folder with small WAV files and
 * two presets, and run() gives back what the process printed and how it ended. Some tests reopen
 * the rendered files or compare them byte for byte. Others set up a Corvane in this process with
 * the same settings, and check that saved presets and the reported tail length agree with the
 * renderer.
 */
#include "Corvane.h"
#include "PlateRegistry.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#ifdef _WIN32
 // The Windows runtime names its pipe functions with a leading underscore; mapping them lets run()
 // keep one body for both platforms.
 #define popen _popen
 #define pclose _pclose
#endif
#include <cstdio>
#include <memory>
#include <string>

namespace
{
struct Result
{
    // Stays -1 when the pipe could not be opened, which no row in the tests expects.
    int exitCode;
    std::string output; // stdout and stderr together
};

// One argument for the shell that runs the renderer.
std::string shellQuoted (const std::string& s)
{
#ifdef _WIN32
    // Only wraps the text and escapes nothing, so s must not contain the quote character itself.
    return "\"" + s + "\"";
#else
    return "'" + s + "'";
#endif
}

// Arguments go to the shell as they stand, so the caller quotes those that hold spaces. The call
// blocks until the renderer has ended.
Result run (const std::string& arguments)
{
#ifdef _WIN32
    // cmd.exe takes a leading slash for a switch and drops the outermost pair of quotes.
    std::string program = CORVANE_RENDER;
    std::replace (program.begin(), program.end(), '/', '\\');
    // With the outer pair dropped, ""C:\a\render.exe" --help 2>&1" is run as "C:\a\render.exe"
    // --help 2>&1, and the quotes around the program survive.
    const std::string command = "\"" + shellQuoted (program) + " " + arguments + " 2>&1\"";
#else
    const std::string command = std::string (CORVANE_RENDER) + " " + arguments + " 2>&1";
#endif
    Result r { -1, {} };
    if (FILE* pipe = popen (command.c_str(), "r"))
    {
        char buffer[4096];
        size_t n;
        // Reads to the end of the stream before pclose. Closing early could make the renderer fail
        // on its next write and change the exit code under test.
        while ((n = fread (buffer, 1, sizeof (buffer), pipe)) > 0)
            r.output.append (buffer, n);
        const int status = pclose (pipe);
#ifdef _WIN32
        r.exitCode = status;
#else
        // pclose returns a wait status here, not the code itself: on Linux an exit code of 2
        // arrives as 512. A shell ended by a signal has no code and gives -1.
        r.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
#endif
    }
    return r;
}

struct RenderCli : ::testing::Test
{
    // Supplies only an unused path in the temporary folder; SetUp then creates a directory there,
    // not a file.
    juce::TemporaryFile folderFile;
    juce::File dir;

    void SetUp() override
    {
        dir = folderFile.getFile();
        // A fatal failure in SetUp makes GoogleTest skip the test body, but TearDown still runs.
        ASSERT_TRUE (dir.createDirectory());
        writeWav ("stereo.wav", 2, 48000.0, 24000);
        writeWav ("mono.wav", 1, 44100.0, 22050);
        // The ending is right and the content is not, so the renderer has to reject it by reading
        // it.
        dir.getChildFile ("not-audio.wav").replaceWithText ("this is not a wave file");
        writePreset ("chrome.opreset", corvane::kChrome);
        writePreset ("lithium.opreset", corvane::kLithium);
    }

    // Decay 1.5 s and Mix 50 %, the rest at the defaults.
    void writePreset (const char* name, int type)
    {
        JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
        Corvane p;
        // setParameter takes values from 0 to 1, so the plain 1.5 s has to be converted first.
        p.setParameter (corvane::kDecay, p.engine.toNormalised (corvane::kDecay, 1.5f));
        p.setParameter (corvane::kMix, p.engine.toNormalised (corvane::kMix, 50.0f));
        // The type goes in as (index + 1) / 24, so index 2 gives 0.125.
        // ReportedTailBoundsTheRenderedTail uses the same formula and checks the name it selects.
        p.setParameter (corvane::kType, (float) (type + 1) / 24.0f);
        JUCE_END_IGNORE_WARNINGS_GCC_LIKE
        ASSERT_TRUE (p.savePresetFile (dir.getChildFile (name)));
    }

    void TearDown() override { dir.deleteRecursively(); }

    // The path comes back unquoted. A name with a space needs shellQuoted around it, as "Big
    // Room.txt" has below.
    std::string path (const char* name) const { return dir.getChildFile (name).getFullPathName().toStdString(); }

    // Writes a decaying sine followed by silence, as a 24-bit file. The length must be at least
    // 2000 samples, because the loop fills that many whatever the length is.
    void writeWav (const char* name, int channels, double rate, int length)
    {
        juce::AudioBuffer<float> b (channels, length);
        // A new AudioBuffer holds undefined samples, and those from 2000 on are never set below.
        b.clear();
        // The channels differ in pitch: at 48 kHz, 0.02 radians a sample is about 153 Hz on the
        // left and 306 Hz on the right. By sample 2000 the level has fallen to 0.5 * exp (-4),
        // about 0.009.
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < 2000; ++i)
                b.setSample (c, i, 0.5f * std::sin (0.02f * (float) i * (float) (c + 1)) * std::exp (-0.002f * (float) i));
        auto stream = dir.getChildFile (name).createOutputStream();
        ASSERT_NE (stream, nullptr);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (stream.get(), rate, (unsigned) channels, 24, {}, 0));
        // The writer owns the stream only if it was created. Releasing after this check means that
        // a failure still frees the stream, and a success does not free it twice.
        ASSERT_NE (writer, nullptr);
        stream.release();
        writer->writeFromAudioSampleBuffer (b, 0, length);
    }

    // Returns null if the file is missing or in no known format. The reader holds the file open
    // for as long as it lives, and does not need the manager that made it.
    std::unique_ptr<juce::AudioFormatReader> open (const char* name)
    {
        juce::AudioFormatManager m;
        m.registerBasicFormats();
        return std::unique_ptr<juce::AudioFormatReader> (m.createReaderFor (dir.getChildFile (name)));
    }
};
} // namespace

// Exit code 0 means success, 2 a command line that is wrong in itself, and 1 a well-formed one
// whose files or presets cannot be used. A new row should keep to that split.
TEST_F (RenderCli, InvocationsAndTheirAnswers)
{
    struct Row
    {
        std::string args;
        int exitCode;
        // Searched for anywhere in the output, so the wording around it may change without
        // breaking the row.
        const char* says; // a piece of what it prints
    };
    const std::string in = path ("stereo.wav"), out = path ("out.wav");
    // Type names appear in lower, upper and mixed case because case must not matter. Several bad
    // values lie just past a limit, such as --low-gain -13 where the range starts at -12. The
    // Lithium preset row asks findPlateType what this build offers and expects success or the
    // refusal to match.
    const Row rows[] = {
        { "--help", 0, "usage: corvane-render" },
        { "--version", 0, "corvane-render 1.6.3" },
        { "--list-types", 0, "Lithium" },
        { "--list-params", 0, "--predelay   PreDelay" },
        { "--quiet " + in + " " + out, 0, "" },
        { "--quiet --type chrome --decay 1.5 --mix 50 --predelay 20 --width 150 " + in + " " + out, 0, "" },
        { "--quiet --tail 0.25 --bits 16 " + in + " " + out, 0, "" },
        { "--quiet --tail 0.2 --type Steel " + in + " " + out, 0, "" },
        { "--quiet --tail 0.2 --type cobalt --size 200 " + in + " " + out, 0, "" },
        { "--quiet --tail 0.2 --type BRASS " + in + " " + out, 0, "" },
        { "--quiet --tail 0.2 --type osmium --decay 30 " + in + " " + out, 0, "" },
        { "--quiet --tail 0.2 --type adamantium " + in + " " + out, 0, "" },
        { "--quiet --tail 0.2 --type Titanium --size 0 " + in + " " + out, 0, "" },
        { "--quiet --tail 0.2 --type radium --width 200 " + in + " " + out, 0, "" },
        { "--quiet --tail 0.2 --type copper --size 200 " + in + " " + out, 0, "" },
        { "--quiet --tail 0.2 --type aluminum --mod-depth 100 " + in + " " + out, 0, "" },
        { "--quiet --tail 0.2 --type Unobtanium --decay 0.5 " + in + " " + out, 0, "" },
        { "--quiet --tail 0.2 --type LITHIUM --size 0 " + in + " " + out, 0, "" },
        { "", 2, "expected an input and an output file" },
        { in, 2, "expected an input and an output file" },
        { "--frobnicate " + in + " " + out, 2, "unknown option --frobnicate" },
        { "--type Zinc " + in + " " + out, 2, "unknown plate type 'Zinc'" },
        { "--decay 40 " + in + " " + out, 2, "--decay 40 is out of range: Decay takes 0.5 to 30 s" },
        { "--low-gain -13 " + in + " " + out, 2, "LowEQGain takes -12 to 12 dB" },
        { "--mix lots " + in + " " + out, 2, "--mix takes a number, not 'lots'" },
        { "--mix nan " + in + " " + out, 2, "--mix takes a number" },
        { "--mix", 2, "--mix needs a value" },
        { "--block 0 " + in + " " + out, 2, "--block takes a whole number from 1 to 8192" },
        { "--block 9000 " + in + " " + out, 2, "--block takes a whole number" },
        { "--bits 12 " + in + " " + out, 2, "--bits takes 16 or 24" },
        { "--tail -1 " + in + " " + out, 2, "--tail takes a number of seconds" },
        { in + " " + path ("out.mp3"), 2, "must end in .wav, .aif or .aiff" },
        { path ("missing.wav") + " " + out, 1, "cannot read" },
        { path ("not-audio.wav") + " " + out, 1, "not a WAV or AIFF file" },
        { in + " " + path ("no/such/folder/out.wav"), 1, "no such folder" },
        { in + " " + dir.getFullPathName().toStdString(), 2, "must end in" },
        { "--quiet --preset " + path ("chrome.opreset") + " " + in + " " + out, 0, "" },
        { "--quiet --preset " + path ("chrome.opreset") + " --save-preset " + path ("copy.opreset"), 0, "" },
        { "--preset", 2, "--preset needs a value" },
        { "--save-preset", 2, "--save-preset needs a value" },
        { "--preset " + path ("missing.opreset") + " " + in + " " + out, 1, "cannot read preset" },
        { "--preset " + dir.getFullPathName().toStdString() + " " + in + " " + out, 1, "cannot read preset" },
        { "--preset " + path ("not-audio.wav") + " " + in + " " + out, 1, "not a Corvane preset document" },
        { "--save-preset " + path ("no/such/folder/x.opreset"), 1, "cannot write preset" },
        { "--quiet --preset " + path ("lithium.opreset") + " " + in + " " + out,
          corvane::findPlateType (corvane::kLithium) != nullptr ? 0 : 1,
          corvane::findPlateType (corvane::kLithium) != nullptr ? "" : "selects plate type Lithium, which is not available" },
        { "--quiet --preset " + path ("lithium.opreset") + " --type chrome " + in + " " + out, 0, "" },
    };

    // The rows share one folder and mostly one out.wav, so a later render overwrites an earlier
    // one.
    for (const auto& r : rows)
    {
        const auto result = run (r.args);
        EXPECT_EQ (result.exitCode, r.exitCode) << r.args << "\n" << result.output;
        EXPECT_NE (result.output.find (r.says), std::string::npos) << r.args << "\n" << result.output;
        if (r.exitCode != 0)
        {
            // Exactly one newline: a failed run prints its reason and nothing more, neither the
            // usage text nor a second message.
            EXPECT_EQ (std::count (result.output.begin(), result.output.end(), '\n'), 1) << "one line: " << result.output;
        }
    }

    // No failed render leaves anything behind under a temporary name.
    for (const auto& f : dir.findChildFiles (juce::File::findFiles, false))
        EXPECT_FALSE (f.getFileName().contains ("temp")) << f.getFileName();
}

TEST_F (RenderCli, MonoRendersStereoWithATail)
{
    ASSERT_EQ (run ("--quiet " + path ("mono.wav") + " " + path ("out.wav")).exitCode, 0);
    auto reader = open ("out.wav");
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    // Without --bits the output is 32-bit floating point, although the input has 24 bits.
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_TRUE (reader->usesFloatingPointData);
    EXPECT_GT (reader->lengthInSamples, 22050); // the tail goes on after the input
    // The input lasts 0.5 s and the automatic tail stops at 60 s, so even a tail that was cut off
    // stays below 61 s.
    EXPECT_LT (reader->lengthInSamples, 44100 * 61);

    juce::AudioBuffer<float> b (2, (int) reader->lengthInSamples);
    reader->read (&b, 0, b.getNumSamples(), 0, true, true);
    // Channel 1 over the first half second, the span of the input itself. A renderer that filled
    // only the left channel would leave silence here.
    EXPECT_GT (b.getRMSLevel (1, 0, 22050), 1e-4f); // the right output carries the mono input's reverb
}

// The files must match byte for byte, so anything in the processing that advances per block and
// not per sample shows up. Modulation is turned on to bring its moving state into the comparison.
TEST_F (RenderCli, BlockSizeDoesNotChangeTheOutput)
{
    const std::string in = path ("stereo.wav");
    ASSERT_EQ (run ("--quiet --mod-depth 40 --block 512 " + in + " " + path ("a.wav")).exitCode, 0);
    // The smallest block, one that does not divide the 512 of the reference, and one larger than
    // it.
    for (const char* block : { "1", "37", "4096" })
    {
        ASSERT_EQ (run (std::string ("--quiet --mod-depth 40 --block ") + block + " " + in + " " + path ("b.wav")).exitCode, 0);
        EXPECT_TRUE (dir.getChildFile ("a.wav").hasIdenticalContentTo (dir.getChildFile ("b.wav"))) << "block " << block;
    }
}

// Renders once from a preset and once from plain options, and expects identical files. The option
// side names no type, so it relies on the renderer's default being the preset's Chrome.
TEST_F (RenderCli, PresetsActAsTheirOptions)
{
    const std::string in = path ("stereo.wav");
    struct Row { std::string withPreset, withOptions; };
    // In the second row --mix 80 has to win over the 50 stored in the preset, while the preset's
    // decay of 1.5 s stays.
    const Row rows[] = {
        { "--preset " + path ("chrome.opreset"), "--decay 1.5 --mix 50" },
        { "--preset " + path ("chrome.opreset") + " --mix 80 --size 150", "--decay 1.5 --mix 80 --size 150" },
    };
    for (const auto& r : rows)
    {
        ASSERT_EQ (run ("--quiet " + r.withPreset + " " + in + " " + path ("a.wav")).exitCode, 0) << r.withPreset;
        ASSERT_EQ (run ("--quiet " + r.withOptions + " " + in + " " + path ("b.wav")).exitCode, 0) << r.withOptions;
        EXPECT_TRUE (dir.getChildFile ("a.wav").hasIdenticalContentTo (dir.getChildFile ("b.wav"))) << r.withPreset;
    }

    // The saved document holds the preset with the options applied, named after its file.
    ASSERT_EQ (run ("--preset " + path ("chrome.opreset") + " --size 150 --save-preset " + shellQuoted (path ("Big Room.txt"))).exitCode, 0);
    // The .txt ending is replaced, not kept or added to: the document is written as "Big
    // Room.opreset".
    EXPECT_FALSE (dir.getChildFile ("Big Room.txt").exists());
    // expected repeats in this process what the command line asked for: load the preset, then set
    // Size to 150. The parameters are compared exactly, so saving and loading must not round them.
    Corvane saved, expected;
    ASSERT_TRUE (saved.loadPresetFile (dir.getChildFile ("Big Room.opreset")));
    ASSERT_TRUE (expected.loadPresetFile (dir.getChildFile ("chrome.opreset")));
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    expected.setParameter (corvane::kSize, expected.engine.toNormalised (corvane::kSize, 150.0f));
    for (int i = 0; i < corvane::kNumParams; ++i)
        EXPECT_EQ (saved.getParameter (i), expected.getParameter (i)) << i;
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    EXPECT_EQ (saved.presetName, "Big Room");
}

// The tail the processor reports must cover what the renderer's automatic tail finds for the
// same settings: a full-scale noise input long enough to fill the tank, then silence until the
// output has stayed below -90 dBFS for 100 ms.
TEST_F (RenderCli, ReportedTailBoundsTheRenderedTail)
{
    constexpr double rate = 48000.0;
    const int length = (int) (rate * 2.0);
    {
        // The enclosing block destroys the writer, and so finishes noise.wav, before the first
        // render reads it.
        juce::AudioBuffer<float> b (2, length);
        // A fixed seed gives the same noise in each run, so a failure can be repeated.
        juce::Random random (77);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                b.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
        auto stream = dir.getChildFile ("noise.wav").createOutputStream();
        ASSERT_NE (stream, nullptr);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (stream.get(), rate, 2, 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        writer->writeFromAudioSampleBuffer (b, 0, length);
    }

    // Values are in the units of the command line. They are formatted into options for the
    // renderer and converted with toNormalised for the processor, so a new field has to be added
    // in both places.
    struct Row { const char* type; float decay, size, preDelay, lowGain, highGain, modDepth; };
    const Row rows[] = {
        { "Chrome", 0.5f, 0.0f, 0.0f, 0.0f, 12.0f, 100.0f },   { "Chrome", 3.0f, 100.0f, 0.0f, 0.0f, 0.0f, 0.0f },
        { "Chrome", 10.0f, 200.0f, 250.0f, 0.0f, 0.0f, 0.0f }, { "Steel", 6.0f, 50.0f, 0.0f, 12.0f, 0.0f, 0.0f },
        { "Cobalt", 2.0f, 200.0f, 0.0f, 0.0f, 0.0f, 0.0f },    { "Brass", 4.0f, 0.0f, 500.0f, 0.0f, 0.0f, 0.0f },
        { "Osmium", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },      { "Osmium", 8.0f, 200.0f, 0.0f, 12.0f, 0.0f, 100.0f },
        { "Adamantium", 3.0f, 0.0f, 0.0f, 0.0f, 12.0f, 50.0f }, { "Titanium", 5.0f, 100.0f, 0.0f, 12.0f, 0.0f, 0.0f },
        { "Radium", 12.0f, 150.0f, 100.0f, 0.0f, 0.0f, 0.0f },
        { "Copper", 0.5f, 100.0f, 0.0f, 0.0f, 0.0f, 0.0f },    { "Unobtanium", 3.0f, 200.0f, 0.0f, 12.0f, 0.0f, 0.0f },
        { "Lithium", 6.0f, 50.0f, 20.0f, 0.0f, 0.0f, 100.0f }, { "Aluminum", 2.0f, 100.0f, 0.0f, 0.0f, 12.0f, 0.0f },
    };
    for (const auto& r : rows)
    {
        // The longest line these rows produce is under 120 characters, so it is not cut off.
        char options[200];
        std::snprintf (options, sizeof (options), "--type %s --decay %g --size %g --predelay %g --low-gain %g --low-freq 200 --high-gain %g --mod-depth %g",
                       r.type, (double) r.decay, (double) r.size, (double) r.preDelay, (double) r.lowGain, (double) r.highGain, (double) r.modDepth);
        ASSERT_EQ (run (std::string ("--quiet ") + options + " " + path ("noise.wav") + " " + path ("wet.wav")).exitCode, 0) << options;
        auto reader = open ("wet.wav");
        ASSERT_NE (reader, nullptr);
        // What the output has beyond the input is the tail: 240000 samples out for 96000 in would
        // be 144000 / 48000 = 3 s.
        const double rendered = (double) (reader->lengthInSamples - length) / rate;
        // At the limit the file shows where rendering stopped and not where the sound died away,
        // so the comparison would prove nothing. A row that fails here needs a shorter decay.
        ASSERT_LT (rendered, 59.0) << options << ": the renderer's 60 s limit cut the tail short";

        JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
        Corvane p;
        auto set = [&p] (int index, float plain) { p.setParameter (index, p.engine.toNormalised (index, plain)); };
        // Finds the index by name. If no name matched, the type would stay at its default, which
        // the ASSERT_STREQ below is there to notice.
        for (int k = 0; k < corvane::kNumPlateTypes; ++k)
            if (juce::String (corvane::plateTypeName (k)) == r.type)
                p.setParameter (corvane::kType, (float) (k + 1) / 24.0f);
        set (corvane::kDecay, r.decay);
        set (corvane::kSize, r.size);
        set (corvane::kPreDelay, r.preDelay);
        set (corvane::kLowEqGain, r.lowGain);
        // Must equal the --low-freq 200 written into the options above, or the two sides would be
        // measuring different filters.
        set (corvane::kLowEqFreq, 200.0f);
        set (corvane::kHighEqGain, r.highGain);
        set (corvane::kModDepth, r.modDepth);
        JUCE_END_IGNORE_WARNINGS_GCC_LIKE
        ASSERT_STREQ (corvane::plateTypeName (p.engine.type), r.type);

        const double reported = p.getTailLengthSeconds();
        // Prints the margin for each row, since the test sets only a lower bound: rendered 2 s and
        // reported 3 s shows x1.50 and passes.
        std::printf ("%s: rendered %.2f s, reported %.2f s (x%.2f)\n", options, rendered, reported, reported / rendered);
        EXPECT_GE (reported, rendered) << options;
    }
}

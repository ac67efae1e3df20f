/*
 * Drives the processor's parameters by index, as a host does, and checks names, defaults,
 * displayed and typed text, and the handling of bad values. Values go in normalised to 0..1, while
 * the tables are written in plain units such as ms or Hz, with the engine's toNormalised
 * converting between the two. What comes back is read from the processor, from the engine's stored
 * plain value, or from the change count the editor polls.
 */
#include "Corvane.h"
#include "ParamText.h"
#include "ProcessorListeners.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

// JUCE marks the index-based parameter calls used throughout these tests as deprecated.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

using namespace corvane;

namespace
{
struct ProcessorParameters : ::testing::Test
{
    // googletest builds a new fixture for each test, so every test starts from the defaults
    // whatever ran before it.
    std::unique_ptr<Corvane> processor = std::make_unique<Corvane>();

    // Sets the parameter and leaves it set, so the text reflects what the processor stored rather
    // than the number passed in.
    juce::String textForPlain (int index, float plain)
    {
        processor->setParameter (index, processor->engine.toNormalised (index, plain));
        return processor->getParameterText (index);
    }
};

} // namespace

TEST_F (ProcessorParameters, NamesAndDefaults)
{
    ASSERT_EQ (processor->getNumParameters(), 12);
    // The position is the parameter index, and the same strings serve as IDs and as the attribute
    // names in preset files, so neither order nor spelling can change freely.
    const char* names[] = { "Mix", "PreDelay", "Decay", "Size", "Width", "ModRate", "ModDepth",
                            "LowEQFreq", "LowEQGain", "HighEQFreq", "HighEQGain", "Type" };
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ (processor->getParameterName (i), names[i]);
        EXPECT_EQ (processor->getParameterID (i), names[i]);
        EXPECT_EQ (processor->getParameter (i), processor->getParameterDefaultValue (i)) << i;
    }
    EXPECT_EQ (processor->getParameterName (12), "");
    EXPECT_EQ (processor->getParameterDefaultValue (kMix), 1.0f);
    EXPECT_EQ (processor->getParameterDefaultValue (kDecay), 0.5f);
    EXPECT_EQ (processor->getParameterDefaultValue (kType), 1.0f / 24.0f);
    EXPECT_EQ (processor->getParameterText (kType), "Chrome");
    EXPECT_EQ (processor->presetName, "Default");
    EXPECT_EQ (processor->uiWidth, 825);
    EXPECT_EQ (processor->uiHeight, 435);
    EXPECT_FALSE (processor->mixLock);
}

TEST_F (ProcessorParameters, DisplayTexts)
{
    struct Row { int index; float plain; const char* text; };
    const Row rows[] = {
        { kMix, 100.0f, "100.0 % " },
        { kMix, 0.0f, "0.0 % " },
        { kPreDelay, 100.0f, "100.0 ms " },
        { kDecay, 3.0f, "3.0 s " },
        { kSize, 50.0f, "50.0 % " },
        { kWidth, 200.0f, "200.0 % " },
        { kModRate, 0.5f, "0.50 Hz " },
        { kModDepth, 25.0f, "25.0 % " },
        { kLowEqFreq, 700.0f, "700 Hz" },
        { kLowEqFreq, 704.0f, "700 Hz" },
        { kLowEqFreq, 715.0f, "720 Hz" },
        { kLowEqFreq, 725.0f, "720 Hz" }, // 72.5 rounds to the even 72
        { kLowEqGain, -12.0f, "-12.0 dB " },
        { kHighEqFreq, 10000.0f, "10000 Hz" },
        { kHighEqGain, 6.0f, "6.0 dB " },
    };
    // Calling the formatter directly avoids a trip through 0..1, whose rounding could push a value
    // off an exact tie. Both 715 and 725 are ties in tens: 71.5 and 72.5 each go to the even 72,
    // giving 720 Hz.
    for (const auto& r : rows)
    {
        // The readout is a pure function of the plain value.
        EXPECT_EQ (parameterDisplayText (r.index, r.plain), r.text) << r.index << " at " << r.plain;
    }

    // Plate k sits at (k + 1) / 24, so the first is at 1/24, the default.
    for (int k = 0; k < kNumPlateTypes; ++k)
    {
        processor->setParameter (kType, (float) (k + 1) / 24.0f);
        EXPECT_EQ (processor->getParameterText (kType), plateTypeName (k));
    }
    // Plain 13 selects no plate of its own and falls back to Chrome; 3/24 then shows that a normal
    // choice still works afterwards.
    EXPECT_EQ (textForPlain (kType, 13.0f), "Chrome");
    processor->setParameter (kType, 3.0f / 24.0f);
    EXPECT_EQ (processor->getParameterText (kType), "Cobalt");
}

TEST_F (ProcessorParameters, TypedText)
{
    const auto& engine = processor->engine;
    struct Row { int index; const char* text; float plain; };
    const Row rows[] = {
        { kPreDelay, "250 ms", 250.0f },
        { kPreDelay, "900", 500.0f },            // clamped
        { kDecay, "+ 3", 3.0f },
        { kDecay, "  ++3 s", 3.0f },
        { kDecay, "\t\r\n 4.5 s", 4.5f },
        { kDecay, "abc", 0.5f },                  // letters only read as 0, clamped to the minimum
        { kMix, "50 %", 50.0f },
        { kMix, "-20", 0.0f },
        { kLowEqGain, "-6 dB", -6.0f },
        { kHighEqFreq, "2k5 Hz", 200.0f },        // reads 25, below the minimum
        { kModRate, "1.25 Hz", 1.25f },
        { kSize, "1e3", 13.0f },                  // the letter is dropped, leaving 13
        { kType, "7", 7.0f },
    };
    // Expected values pass through the same conversion, so only the text parsing and clamping are
    // under test.
    for (const auto& r : rows)
        EXPECT_NEAR (processor->getParameterValueForText (r.index, r.text),
                     engine.toNormalised (r.index, r.plain), 1e-6f)
            << r.index << " '" << r.text << "'";

    // The suffix is matched exactly: with a different case it stays and its letters drop.
    EXPECT_NEAR (processor->getParameterValueForText (kPreDelay, "120 MS"),
                 engine.toNormalised (kPreDelay, 120.0f), 1e-6f);
}

TEST_F (ProcessorParameters, HostilesNeverReachTheEngine)
{
    const float hostile[] = { std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              -0.5f, 1.5f, 1.0e30f, -1.0e30f,
                              std::numeric_limits<float>::denorm_min() };
    // Values are sent in turn to one processor, so after a dropped NaN the checks see the value
    // held before it. A stored NaN would fail too, since its comparisons are false.
    for (int i = 0; i < 12; ++i)
        for (float x : hostile)
        {
            processor->setParameter (i, x);
            const float n = processor->getParameter (i);
            EXPECT_TRUE (n >= 0.0f && n <= 1.0f) << i << " after " << x;
            const auto& param = processor->engine.params[i];
            EXPECT_TRUE (param.value >= param.min && param.value <= param.max) << i << " after " << x;
            EXPECT_TRUE (processor->getParameterText (i).isNotEmpty());
        }

    // Non-finite values are dropped, not clamped.
    processor->setParameter (kSize, 0.25f);
    // Starting from 0.25 tells a dropped value from one clamped to either end.
    processor->setParameter (kSize, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (processor->getParameter (kSize), 0.25f);
    processor->setParameter (kSize, 7.0f);
    EXPECT_EQ (processor->getParameter (kSize), 1.0f);

    // Indices the host should never send are ignored.
    processor->setParameter (-1, 0.5f);
    processor->setParameter (12, 0.5f);
    EXPECT_EQ (processor->getParameter (12), 0.0f);
}

// The editor polls the change count: it moves for real changes only.
TEST_F (ProcessorParameters, TheChangeCountMovesOnlyForRealChanges)
{
    // Counts are compared with this starting point, so changes made during construction do not
    // matter.
    const auto start = processor->changeCount();
    processor->setParameter (kMix, 0.3f);
    EXPECT_EQ (processor->changeCount(), start + 1);

    processor->setParameter (kMix, 0.3f); // unchanged
    processor->setParameter (kMix, std::numeric_limits<float>::quiet_NaN());
    processor->setParameter (12, 0.5f);
    EXPECT_EQ (processor->changeCount(), start + 1);

    // From 0.3 this is stored as 1, one real change; the next call matches the stored value and
    // adds none.
    processor->setParameter (kMix, 9.0f);  // clamped to 1
    processor->setParameter (kMix, 1.0f);  // same as the clamped value
    EXPECT_EQ (processor->changeCount(), start + 2);
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE

// A minimal VST 2 host: loads the shared object the way a DAW does and checks what it sees
// through the binary interface alone.
#define FST_DONT_DEPRECATE_UNKNOWN 1
#include <pluginterfaces/fst/fst.h>

#include <gtest/gtest.h>

#ifdef _WIN32
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace
{
#ifdef _WIN32
// The little of dlfcn this host uses, on LoadLibrary.
constexpr int RTLD_NOW = 0, RTLD_LOCAL = 0;
void* dlopen (const char* path, int) { return reinterpret_cast<void*> (LoadLibraryA (path)); }
void* dlsym (void* library, const char* name)
{
    return reinterpret_cast<void*> (GetProcAddress (static_cast<HMODULE> (library), name));
}
std::string dlerror() { return "LoadLibrary error " + std::to_string (GetLastError()); }
#endif

VstIntPtr hostCallback (AEffect*, int opcode, int, VstIntPtr, void* const, float)
{
    switch (opcode)
    {
        case audioMasterVersion:    return 2400;
        case audioMasterGetSampleRate: return 48000;
        case audioMasterGetBlockSize:  return 512;
        default:                    return 0;
    }
}

using EntryPoint = AEffect* (*) (audioMasterCallback);

// The installer's test points the same checks at the installed library.
const char* pluginPath()
{
    const char* installed = std::getenv ("CORVANE_VST2_PLUGIN");
    return installed != nullptr && *installed != 0 ? installed : CORVANE_VST2_PLUGIN;
}

AEffect* openEffect()
{
    void* library = dlopen (pluginPath(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        ADD_FAILURE() << dlerror();
        return nullptr;
    }
    auto entry = reinterpret_cast<EntryPoint> (dlsym (library, "VSTPluginMain"));
    if (entry == nullptr)
    {
        ADD_FAILURE() << "VSTPluginMain is not exported";
        return nullptr;
    }
    return entry (reinterpret_cast<audioMasterCallback> (&hostCallback));
}

struct Vst2Host : ::testing::Test
{
    AEffect* effect = nullptr;

    void SetUp() override
    {
        effect = openEffect();
        ASSERT_NE (effect, nullptr);
        dispatch (effOpen);
        dispatch (effSetSampleRate, 0, 0, nullptr, 48000.0f);
        dispatch (effSetBlockSize, 0, 512);
    }

    void TearDown() override
    {
        if (effect != nullptr)
            dispatch (effClose);
        // JUCE keeps process-wide singletons alive; unloading would run their destructors twice.
    }

    VstIntPtr dispatch (int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return effect->dispatcher (effect, opcode, index, value, ptr, opt);
    }

    std::string text (int opcode, int index = 0)
    {
        char buffer[512] = {};
        dispatch (opcode, index, 0, buffer);
        return buffer;
    }
};
} // namespace

TEST_F (Vst2Host, Identity)
{
    EXPECT_EQ (effect->magic, kEffectMagic);
    EXPECT_EQ (effect->uniqueID, CCONST ('C', 'r', 'v', 'p'));
    EXPECT_EQ (effect->numParams, 12);
    EXPECT_EQ (effect->numInputs, 2);
    EXPECT_EQ (effect->numOutputs, 2);
    EXPECT_EQ (effect->numPrograms, 1);
    EXPECT_EQ (effect->version, 0x10603);

    EXPECT_TRUE (effect->flags & effFlagsHasEditor);
    EXPECT_TRUE (effect->flags & effFlagsCanReplacing);
    EXPECT_TRUE (effect->flags & effFlagsProgramChunks);
    // A reverb has a tail: hosts must keep calling it after the transport stops.
    EXPECT_FALSE (effect->flags & effFlagsNoSoundInStop);
    EXPECT_FALSE (effect->flags & effFlagsIsSynth);
    EXPECT_FALSE (effect->flags & effFlagsCanDoubleReplacing);

    EXPECT_EQ (text (effGetEffectName), "Corvane");
    EXPECT_EQ (text (effGetProductString), "Corvane");
    EXPECT_EQ (text (effGetVendorString), "Orrery Audio");
    EXPECT_EQ (dispatch (effGetVendorVersion), 0x10603);
    EXPECT_EQ (dispatch (effGetPlugCategory), kPlugCategEffect);
}

TEST_F (Vst2Host, ParametersNamesAndTexts)
{
    const char* names[] = { "Mix", "PreDelay", "Decay", "Size", "Width", "ModRate", "ModDepth",
                            "LowEQFreq", "LowEQGain", "HighEQFreq", "HighEQGain", "Type" };
    const char* defaults[] = { "100.0 % ", "0.0 ms ", "3.0 s ", "100.0 % ", "100.0 % ", "0.50 Hz ",
                               "0.0 % ", "700 Hz", "0.0 dB ", "10000 Hz", "0.0 dB ", "Chrome" };
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ (text (effGetParamName, i), names[i]);
        EXPECT_EQ (text (effGetParamDisplay, i), defaults[i]) << names[i];
        EXPECT_EQ (text (effGetParamLabel, i), "") << names[i];
    }

    EXPECT_FLOAT_EQ (effect->getParameter (effect, 0), 1.0f);
    effect->setParameter (effect, 0, 0.5f);
    EXPECT_FLOAT_EQ (effect->getParameter (effect, 0), 0.5f);
    EXPECT_EQ (text (effGetParamDisplay, 0), "50.0 % ");

    effect->setParameter (effect, 11, 3.0f / 24.0f);
    EXPECT_EQ (text (effGetParamDisplay, 11), "Cobalt");

    // Hostile automation values leave the parameter in range.
    effect->setParameter (effect, 2, NAN);
    effect->setParameter (effect, 2, 7.0f);
    EXPECT_FLOAT_EQ (effect->getParameter (effect, 2), 1.0f);
}

// Hosts ask how long to keep calling the plug-in after its input ends, in samples at the rate
// they set: opcode 52 by the VST 2 documentation (fst names it with a placeholder).
TEST_F (Vst2Host, AnswersTheTailSizeInSamplesAtTheHostsRate)
{
    constexpr int kGetTailSize = 52;
    const VstIntPtr at48k = dispatch (kGetTailSize);
    EXPECT_GT (at48k, 3 * 48000); // at least the Decay, 3 s by default
    EXPECT_LT (at48k, 60 * 48000);

    dispatch (effSetSampleRate, 0, 0, nullptr, 96000.0f);
    EXPECT_NEAR ((double) dispatch (kGetTailSize), 2.0 * (double) at48k, 2.0);

    dispatch (effSetSampleRate, 0, 0, nullptr, 48000.0f);
    effect->setParameter (effect, 2, 1.0f); // Decay 30 s
    EXPECT_GT (dispatch (kGetTailSize), 30 * 48000);
}

// The chunk itself: StateChunkRoundTrip.
TEST_F (Vst2Host, ProcessingAtMixZeroIsTheDryBlock)
{
    // With Mix at 0 the dry path is all that is heard: the block must come back unchanged.
    effect->setParameter (effect, 0, 0.0f);
    dispatch (effMainsChanged, 0, 1);

    const int n = 512;
    std::vector<float> inL (n), inR (n), outL (n, 9.0f), outR (n, 9.0f);
    for (int i = 0; i < n; ++i)
    {
        inL[i] = std::sin (0.05f * (float) i);
        inR[i] = 0.5f * std::cos (0.03f * (float) i);
    }
    float* ins[] = { inL.data(), inR.data() };
    float* outs[] = { outL.data(), outR.data() };
    effect->processReplacing (effect, ins, outs, n);

    for (int i = 0; i < n; ++i)
    {
        ASSERT_EQ (outL[i], inL[i]) << i;
        ASSERT_EQ (outR[i], inR[i]) << i;
    }

    dispatch (effMainsChanged, 0, 0);
}

TEST_F (Vst2Host, StateChunkRoundTrip)
{
    // What a host keeps with its project: the settings document in JUCE's binary form.
    effect->setParameter (effect, 3, 0.25f);
    void* chunk = nullptr;
    const VstIntPtr size = dispatch (effGetChunk, 0, 0, &chunk);
    ASSERT_GT (size, 8);
    ASSERT_NE (chunk, nullptr);
    EXPECT_EQ (std::memcmp (chunk, "VC2!", 4), 0);
    std::vector<char> saved (static_cast<char*> (chunk), static_cast<char*> (chunk) + size);
    EXPECT_NE (std::string (saved.begin(), saved.end()).find ("Size=\"0.25\""), std::string::npos);

    effect->setParameter (effect, 3, 0.75f);
    dispatch (effSetChunk, 0, (VstIntPtr) saved.size(), saved.data());
    EXPECT_FLOAT_EQ (effect->getParameter (effect, 3), 0.25f);

    // A chunk from elsewhere changes nothing.
    std::vector<char> foreign (64, 'x');
    dispatch (effSetChunk, 0, (VstIntPtr) foreign.size(), foreign.data());
    EXPECT_FLOAT_EQ (effect->getParameter (effect, 3), 0.25f);
}

namespace
{
// What a host does to an instance before the block that is compared, and on which thread.
enum class Turn { suspended, resumed, processingThread, otherThread };

struct RateChange
{
    const char* name;
    Turn turn;
};
void PrintTo (const RateChange& c, std::ostream* os) { *os << c.name; }

constexpr int kBlock = 512, kBlocks = 94; // a second at 48 kHz

float testInput (int channel, int i)
{
    // A short burst with silence after it, so the plate's decay is in the render.
    if (i >= 2400)
        return 0.0f;
    const unsigned h = (unsigned) i * 2654435761u + (unsigned) channel * 40503u;
    return ((float) (h >> 8) / 16777216.0f - 0.5f) * 0.5f;
}

void processBlocks (AEffect* e, int blocks, bool withInput, std::vector<float>* out)
{
    std::vector<float> inL (kBlock), inR (kBlock), outL (kBlock), outR (kBlock);
    float* ins[] = { inL.data(), inR.data() };
    float* outs[] = { outL.data(), outR.data() };
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < kBlock; ++i)
        {
            inL[i] = withInput ? testInput (0, b * kBlock + i) : 0.0f;
            inR[i] = withInput ? testInput (1, b * kBlock + i) : 0.0f;
        }
        e->processReplacing (e, ins, outs, kBlock);
        if (out != nullptr)
            for (int i = 0; i < kBlock; ++i)
            {
                out->push_back (outL[i]);
                out->push_back (outR[i]);
            }
    }
}

// Non-default settings whose delays and decay all depend on the rate.
void applySettings (AEffect* e)
{
    e->setParameter (e, 1, 0.2f);        // PreDelay
    e->setParameter (e, 2, 0.3f);        // Decay
    e->setParameter (e, 3, 0.6f);        // Size
    e->setParameter (e, 11, 4.5f / 24.0f);
}

std::vector<float> render (float rate, Turn turn)
{
    AEffect* e = openEffect();
    if (e == nullptr)
        return {};
    auto dispatch = [e] (int opcode, VstIntPtr value, float opt) { return e->dispatcher (e, opcode, 0, value, nullptr, opt); };
    dispatch (effOpen, 0, 0.0f);
    dispatch (effSetBlockSize, kBlock, 0.0f);
    applySettings (e);
    switch (turn)
    {
        case Turn::suspended:
            dispatch (effSetSampleRate, 0, rate);
            dispatch (effMainsChanged, 1, 0.0f);
            break;
        case Turn::resumed:
            // Audacity's order: opened and resumed at 44.1 kHz, then told its project's rate.
            dispatch (effSetSampleRate, 0, 44100.0f);
            dispatch (effMainsChanged, 1, 0.0f);
            dispatch (effSetSampleRate, 0, rate);
            break;
        case Turn::processingThread:
        case Turn::otherThread:
            // Running at 44.1 kHz (silence, so the plate rests), then the rate changes between
            // two blocks: from the thread that processes, or from another while it does.
            dispatch (effSetSampleRate, 0, 44100.0f);
            dispatch (effMainsChanged, 1, 0.0f);
            processBlocks (e, 4, false, nullptr);
            if (turn == Turn::processingThread)
                dispatch (effSetSampleRate, 0, rate);
            else
                std::thread ([&] { dispatch (effSetSampleRate, 0, rate); }).join();
            break;
    }
    std::vector<float> out;
    processBlocks (e, kBlocks, true, &out);
    dispatch (effMainsChanged, 0, 0.0f);
    dispatch (effClose, 0, 0.0f);
    return out;
}

float peakDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    float peak = a.size() == b.size() ? 0.0f : INFINITY;
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        peak = std::max (peak, std::abs (a[i] - b[i]));
    return peak;
}

class Vst2RateChange : public ::testing::TestWithParam<RateChange> {};
} // namespace

// A rate that arrives while the plug-in is resumed holds from the next block: the render nulls
// against one prepared at that rate from the start.
TEST_P (Vst2RateChange, NextBlockRunsAtTheNewRate)
{
    const auto reference = render (48000.0f, Turn::suspended);
    ASSERT_EQ (reference.size(), (size_t) (2 * kBlock * kBlocks));
    // The same samples at 44.1 kHz are another sound, so a null says which rate ran.
    ASSERT_GT (peakDifference (reference, render (44100.0f, Turn::suspended)), 0.01f);

    EXPECT_EQ (peakDifference (render (48000.0f, GetParam().turn), reference), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (HostOrders, Vst2RateChange,
    ::testing::Values (RateChange { "AfterResume", Turn::resumed },
                       RateChange { "FromTheProcessingThread", Turn::processingThread },
                       RateChange { "FromAnotherThreadWhileProcessing", Turn::otherThread }),
    [] (const auto& info) { return std::string (info.param.name); });

#ifdef CORVANE_VST2_PRESETS
namespace
{
std::string readFile (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

std::uint32_t bigEndianAt (const std::string& data, size_t offset)
{
    std::uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v = (v << 8) | (unsigned char) data.at (offset + i);
    return v;
}
} // namespace

// Every factory preset as a program file a host imports: the header names this plug-in, and
// its chunk, handed over as a host hands it, sets the preset's values.
TEST_F (Vst2Host, FactoryProgramFilesLoadTheirPresets)
{
    const std::filesystem::path factory (CORVANE_FACTORY_PRESETS), programs (CORVANE_VST2_PRESETS);
    int count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator (factory))
    {
        if (entry.path().extension() != ".opreset")
            continue;
        ++count;
        const auto relative = std::filesystem::relative (entry.path(), factory);
        const auto fxp = readFile ((programs / relative).replace_extension (".fxp"));
        SCOPED_TRACE (relative.string());
        ASSERT_GT (fxp.size(), 60u);
        EXPECT_EQ (fxp.substr (0, 4), "CcnK");
        EXPECT_EQ (bigEndianAt (fxp, 4), fxp.size() - 8);
        EXPECT_EQ (fxp.substr (8, 4), "FPCh");
        EXPECT_EQ ((VstInt32) bigEndianAt (fxp, 16), effect->uniqueID);
        EXPECT_EQ ((VstInt32) bigEndianAt (fxp, 20), effect->version);
        EXPECT_EQ ((VstInt32) bigEndianAt (fxp, 24), effect->numParams);
        const std::string name = relative.stem().string().substr (0, 27);
        EXPECT_EQ (std::string (fxp.c_str() + 28), name);
        const auto size = bigEndianAt (fxp, 56);
        ASSERT_EQ (size, fxp.size() - 60);

        // From defaults, so a value the chunk did not set would show.
        for (int i = 0; i < effect->numParams; ++i)
            effect->setParameter (effect, i, i == 0 ? 0.0f : 0.5f);
        std::vector<char> chunk (fxp.begin() + 60, fxp.end());
        dispatch (effSetChunk, 1, (VstIntPtr) chunk.size(), chunk.data());

        const std::string document = readFile (entry.path());
        std::map<std::string, float> values;
        const std::regex attribute (R"re((\w+)="([-0-9.eE]+)")re");
        for (std::sregex_iterator m (document.begin(), document.end(), attribute), end; m != end; ++m)
            values[(*m)[1]] = std::stof ((*m)[2]);
        for (int i = 0; i < effect->numParams; ++i)
        {
            const std::string param = text (effGetParamName, i);
            ASSERT_EQ (values.count (param), 1u) << param;
            EXPECT_NEAR (effect->getParameter (effect, i), values[param], 1e-6f) << param;
        }
    }
    EXPECT_GT (count, 0);
}
#endif

// Renders the same signal through a VST 2 library with each plate type and writes every
// output sample, so the Linux and Windows builds can be compared bit for bit. Built natively
// and for Windows from this one file. Usage: corvane-vst2-render PLUGIN OUTPUT.raw
#define FST_DONT_DEPRECATE_UNKNOWN 1
#include <pluginterfaces/fst/fst.h>

#ifdef _WIN32
 #define NOMINMAX
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{
constexpr int kBlock = 300; // not a power of two, so block edges land anywhere
constexpr int kTypes = 12;
constexpr int kRate = 44100;
constexpr int kLength = 2 * kRate;

VstIntPtr hostCallback (AEffect*, int opcode, int, VstIntPtr, void*, float)
{
    switch (opcode)
    {
        case audioMasterVersion:       return 2400;
        case audioMasterGetSampleRate: return 44100;
        case audioMasterGetBlockSize:  return kBlock;
        default:                       return 0;
    }
}

using EntryPoint = AEffect* (*) (audioMasterCallback);

EntryPoint loadEntry (const char* path)
{
#ifdef _WIN32
    HMODULE library = LoadLibraryA (path);
    return library ? reinterpret_cast<EntryPoint> (GetProcAddress (library, "VSTPluginMain")) : nullptr;
#else
    void* library = dlopen (path, RTLD_NOW | RTLD_LOCAL);
    return library ? reinterpret_cast<EntryPoint> (dlsym (library, "VSTPluginMain")) : nullptr;
#endif
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s PLUGIN OUTPUT.raw\n", argv[0]);
        return 2;
    }
    const EntryPoint entry = loadEntry (argv[1]);
    AEffect* effect = entry ? entry (reinterpret_cast<audioMasterCallback> (&hostCallback)) : nullptr;
    if (effect == nullptr)
    {
        std::fprintf (stderr, "cannot load %s\n", argv[1]);
        return 1;
    }
    std::FILE* out = std::fopen (argv[2], "wb");
    if (out == nullptr)
        return 1;

    auto dispatch = [effect] (int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f) {
        return effect->dispatcher (effect, opcode, index, value, ptr, opt);
    };
    dispatch (effOpen);
    dispatch (effSetSampleRate, 0, 0, nullptr, (float) kRate);
    dispatch (effSetBlockSize, 0, kBlock);

    // A second of seeded noise, then the tail.
    std::vector<float> inL (kLength, 0.0f), inR (kLength, 0.0f);
    std::uint32_t seed = 12345u;
    for (int i = 0; i < kRate; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        inL[i] = ((float) (seed >> 8) / 16777216.0f - 0.5f);
        seed = seed * 1664525u + 1013904223u;
        inR[i] = ((float) (seed >> 8) / 16777216.0f - 0.5f) * 0.5f;
    }
    std::vector<float> outL (kLength), outR (kLength);

    // Away from the defaults: modulated, pre-delayed, tilted, narrower, half wet.
    const float settings[] = { 0.5f, 0.2f, 0.4f, 0.7f, 0.35f, 0.6f, 0.45f, 0.3f, 0.65f, 0.55f, 0.4f };
    for (int type = 0; type < kTypes; ++type)
    {
        dispatch (effMainsChanged, 0, 0);
        for (int p = 0; p < 11; ++p)
            effect->setParameter (effect, p, settings[p]);
        effect->setParameter (effect, 11, (2.0f * (float) type + 1.0f) / 24.0f);
        dispatch (effMainsChanged, 0, 1);
        for (int start = 0; start < kLength; start += kBlock)
        {
            const int n = kLength - start < kBlock ? kLength - start : kBlock;
            float* inputs[2] = { inL.data() + start, inR.data() + start };
            float* outputs[2] = { outL.data() + start, outR.data() + start };
            effect->processReplacing (effect, inputs, outputs, n);
        }
        for (int i = 0; i < kLength; ++i)
        {
            std::fwrite (&outL[i], sizeof (float), 1, out);
            std::fwrite (&outR[i], sizeof (float), 1, out);
        }
    }
    dispatch (effMainsChanged, 0, 0);
    dispatch (effClose);
    return std::fclose (out) == 0 ? 0 : 1;
}

#pragma once

namespace corvane
{

// Which wider instruction sets this CPU runs, asked once when the library loads, never on the
// audio path. The AVX, AVX2 and AVX-512 paths use no FMA and give the same bits as the SSE2
// ones; tests turn them off to check exactly that. The AVX-512 paths also need `avx2`, so
// turning that off leaves the narrow paths alone.
struct CpuFeatures
{
    bool avx = false;
    bool avx2 = false;
    bool avx512 = false; // AVX-512F
};

extern CpuFeatures detectedCpuFeatures;

inline CpuFeatures& cpuFeatures()
{
    return detectedCpuFeatures;
}

} // namespace corvane

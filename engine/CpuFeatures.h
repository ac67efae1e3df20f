#pragma once

namespace corvane
{

// Which wider instruction sets this CPU runs, asked once when the library loads, never on the
// audio path. The AVX and AVX2 paths use no FMA and give the same bits as the SSE2 ones; tests
// turn them off to check exactly that.
struct CpuFeatures
{
    bool avx = false;
    bool avx2 = false;
};

extern CpuFeatures detectedCpuFeatures;

inline CpuFeatures& cpuFeatures()
{
    return detectedCpuFeatures;
}

} // namespace corvane

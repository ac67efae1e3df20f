#pragma once

namespace corvane
{

// Which wider instruction sets this CPU runs, asked once when the library loads, never on the
// audio path. The AVX, AVX2 and AVX-512 paths use no FMA and give the same bits as the SSE2
// ones; tests turn them off to check exactly that.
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

// Whether the AVX-512 paths run: only with AVX and AVX2 on too, so turning either off leaves
// the narrower paths alone.
inline bool avx512Paths()
{
    const CpuFeatures& f = cpuFeatures();
    return f.avx512 && f.avx2 && f.avx;
}

} // namespace corvane

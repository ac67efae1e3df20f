/*
 * Fills the shared flags by dynamic initialisation; another file's earlier initialiser would still
 * read them as false.
 */
#include "CpuFeatures.h"

namespace corvane
{

namespace
{
CpuFeatures detect()
{
    // Stays all false on other targets.
    CpuFeatures f;
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();
    f.avx = __builtin_cpu_supports ("avx");
    f.avx2 = __builtin_cpu_supports ("avx2");
    f.avx512 = __builtin_cpu_supports ("avx512f");
#endif
    return f;
}
} // namespace

CpuFeatures detectedCpuFeatures = detect();

} // namespace corvane

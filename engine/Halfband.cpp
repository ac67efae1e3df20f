#include "Halfband.h"

namespace corvane
{

namespace
{
constexpr float kBranchA[4] = { 0.035832789f, 0.27204013f, 0.57205719f, 0.82712477f };
constexpr float kBranchB[4] = { 0.13409014f, 0.42432487f, 0.70629215f, 0.94150311f };
} // namespace

HalfbandBase::HalfbandBase()
{
    for (int i = 0; i < kStages; ++i)
    {
        sections[i].coef = kBranchA[i];
        sections[6 + i].coef = kBranchB[i];
    }
}

void HalfbandBase::clear()
{
    for (auto& s : sections)
        s.w1 = 0.0f;
    previous = 0.0f;
    scratchA.zero();
    scratchB.zero();
}

void HalfbandBase::runBranch (int first, float* x, int n)
{
    // Sample by sample through all four sections: the four recursions overlap in the pipeline
    // instead of waiting for each other block by block. Same arithmetic as section by section.
    AllpassSection* s = sections + first;
    float c0 = s[0].coef, c1 = s[1].coef, c2 = s[2].coef, c3 = s[3].coef;
    float d0 = s[0].dn, d1 = s[1].dn, d2 = s[2].dn, d3 = s[3].dn;
    float z0 = s[0].w1, z1 = s[1].w1, z2 = s[2].w1, z3 = s[3].w1;
    for (int i = 0; i < n; ++i)
    {
        float v = x[i];
        float w = v + d0 - c0 * z0; v = c0 * w + z0; z0 = w;
        w = v + d1 - c1 * z1; v = c1 * w + z1; z1 = w;
        w = v + d2 - c2 * z2; v = c2 * w + z2; z2 = w;
        w = v + d3 - c3 * z3; v = c3 * w + z3; z3 = w;
        x[i] = v;
    }
    s[0].w1 = z0; s[1].w1 = z1; s[2].w1 = z2; s[3].w1 = z3;
    s[0].dn = -d0; s[1].dn = -d1; s[2].dn = -d2; s[3].dn = -d3;
}

void HalfbandDecimator::run (const float* in, float* out, int n)
{
    float* a = scratchA.data();
    float* b = scratchB.data();
    b[0] = previous;
    for (int k = 0; k < n; ++k)
        a[k] = in[2 * k];
    for (int k = 1; k < n; ++k)
        b[k] = in[2 * k - 1];
    previous = in[2 * n - 1];
    runBranch (0, a, n);
    runBranch (6, b, n);
    for (int k = 0; k < n; ++k)
        out[k] = 0.5f * (a[k] + b[k]);
}

void HalfbandInterpolator::run (const float* in, float* out, int n)
{
    float* a = scratchA.data();
    float* b = scratchB.data();
    for (int k = 0; k < n; ++k)
        a[k] = b[k] = in[k];
    runBranch (0, a, n);
    runBranch (6, b, n);
    for (int k = 0; k < n; ++k)
    {
        out[2 * k] = a[k];
        out[2 * k + 1] = b[k];
    }
}

} // namespace corvane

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

void HalfbandBase::runBranches (float* a, float* b, int n)
{
    // Sample by sample through both branches: their eight recursions overlap in the pipeline
    // instead of waiting for each other. Same arithmetic as section by section.
    AllpassSection* sa = sections;
    AllpassSection* sb = sections + 6;
    const float ca0 = sa[0].coef, ca1 = sa[1].coef, ca2 = sa[2].coef, ca3 = sa[3].coef;
    const float cb0 = sb[0].coef, cb1 = sb[1].coef, cb2 = sb[2].coef, cb3 = sb[3].coef;
    const float da0 = sa[0].dn, da1 = sa[1].dn, da2 = sa[2].dn, da3 = sa[3].dn;
    const float db0 = sb[0].dn, db1 = sb[1].dn, db2 = sb[2].dn, db3 = sb[3].dn;
    float za0 = sa[0].w1, za1 = sa[1].w1, za2 = sa[2].w1, za3 = sa[3].w1;
    float zb0 = sb[0].w1, zb1 = sb[1].w1, zb2 = sb[2].w1, zb3 = sb[3].w1;
    for (int i = 0; i < n; ++i)
    {
        float u = a[i];
        float v = b[i];
        float w = u + da0 - ca0 * za0; u = ca0 * w + za0; za0 = w;
        float x = v + db0 - cb0 * zb0; v = cb0 * x + zb0; zb0 = x;
        w = u + da1 - ca1 * za1; u = ca1 * w + za1; za1 = w;
        x = v + db1 - cb1 * zb1; v = cb1 * x + zb1; zb1 = x;
        w = u + da2 - ca2 * za2; u = ca2 * w + za2; za2 = w;
        x = v + db2 - cb2 * zb2; v = cb2 * x + zb2; zb2 = x;
        w = u + da3 - ca3 * za3; u = ca3 * w + za3; za3 = w;
        x = v + db3 - cb3 * zb3; v = cb3 * x + zb3; zb3 = x;
        a[i] = u;
        b[i] = v;
    }
    sa[0].w1 = za0; sa[1].w1 = za1; sa[2].w1 = za2; sa[3].w1 = za3;
    sb[0].w1 = zb0; sb[1].w1 = zb1; sb[2].w1 = zb2; sb[3].w1 = zb3;
    sa[0].dn = -da0; sa[1].dn = -da1; sa[2].dn = -da2; sa[3].dn = -da3;
    sb[0].dn = -db0; sb[1].dn = -db1; sb[2].dn = -db2; sb[3].dn = -db3;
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
    runBranches (a, b, n);
    for (int k = 0; k < n; ++k)
        out[k] = 0.5f * (a[k] + b[k]);
}

void HalfbandInterpolator::run (const float* in, float* out, int n)
{
    float* a = scratchA.data();
    float* b = scratchB.data();
    for (int k = 0; k < n; ++k)
        a[k] = b[k] = in[k];
    runBranches (a, b, n);
    for (int k = 0; k < n; ++k)
    {
        out[2 * k] = a[k];
        out[2 * k + 1] = b[k];
    }
}

} // namespace corvane

#pragma once

namespace corvane
{

// p = cs u + sn v; q = ms u + cs v, element-wise (a rotation by theta when cs = cos theta,
// sn = sin theta, ms = -sin theta).
inline void runBlockRotation (const float* u, const float* v, float* p, float* q, int n,
                              float cs, float sn, float ms)
{
    for (int i = 0; i < n; ++i)
    {
        const float a = u[i], b = v[i];
        p[i] = cs * a + sn * b;
        q[i] = ms * a + cs * b;
    }
}

} // namespace corvane

#pragma once

namespace corvane
{

// x / sqrt(1 + x^2) with one Newton step on the reciprocal square root, times `scale`;
// |out| <= |scale|. Inputs are limited to +-1e15 first so x^2 + 1 stays finite (an infinite
// square would turn the Newton step into NaN); NaN becomes 1e15 and so 1.
void softClip (const float* in, float* out, int n, float scale = 1.0f);

} // namespace corvane

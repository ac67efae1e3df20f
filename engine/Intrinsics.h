#pragma once

// The x86 vector intrinsics. GCC 12's AVX-512 headers warn about their own "undefined"
// placeholder vectors wherever a shuffle or broadcast is inlined (fixed in GCC 13); the
// warnings are about the header, never about our code.
#if defined(__GNUC__) && ! defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#else
#include <immintrin.h>
#endif

// The replaced global allocation functions behind CountedAllocations. Plain C++, so it links
// into the engine's JUCE-free tests as well as the clang/libFuzzer targets.

#include "AllocationCounter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#ifdef _WIN32
 #include <malloc.h>
#endif

namespace
{
// Process-wide state shared by every CountedAllocations, so keep one alive at a time: a second
// would zero the first one's count, and whichever is destroyed first stops the counting for both.
std::atomic<bool> gCounting { false };
std::atomic<bool> gAllThreads { true };
std::atomic<long> gAllocations { 0 };
// One flag per thread, read only when gAllThreads is false. It marks the thread that ran the
// constructor.
thread_local bool tCounted = false;

void* allocate (std::size_t size, std::size_t alignment)
{
    // The count goes up before memory is requested, so a request that then fails is counted too.
    // Relaxed order is enough because the counter guards no other data.
    if (gCounting.load (std::memory_order_relaxed) && (gAllThreads.load (std::memory_order_relaxed) || tCounted))
        gAllocations.fetch_add (1, std::memory_order_relaxed);
    // malloc (0) may return null, which allocateOrThrow would turn into bad_alloc, while operator
    // new must give a real pointer for zero bytes.
    if (size == 0)
        size = 1;
    void* p = nullptr;
#ifdef _WIN32
    // The CRT frees over-aligned blocks with a function of their own, so every block is one.
    p = _aligned_malloc (size, alignment < alignof (std::max_align_t) ? alignof (std::max_align_t) : alignment);
#else
    // malloc already meets alignments up to max_align_t. Blocks from posix_memalign also go back
    // through free, so release needs no alignment.
    if (alignment <= alignof (std::max_align_t))
        p = std::malloc (size);
    else if (posix_memalign (&p, alignment, size) != 0)
        p = nullptr;
#endif
    return p;
}

void release (void* p) noexcept
{
#ifdef _WIN32
    _aligned_free (p);
#else
    std::free (p);
#endif
}

void* allocateOrThrow (std::size_t size, std::size_t alignment)
{
    if (void* p = allocate (size, alignment))
        return p;
    throw std::bad_alloc();
}
} // namespace

namespace corvane::test
{
CountedAllocations::CountedAllocations (Threads threads)
{
    // gCounting is set last, so the arming thread counts nothing until the count is zero and the
    // scope is chosen.
    gAllocations = 0;
    gAllThreads = threads == Threads::all;
    tCounted = true;
    gCounting = true;
}

CountedAllocations::~CountedAllocations()
{
    gCounting = false;
    // This clears the flag of the thread running the destructor, so destroy the object on the
    // thread that made it.
    tCounted = false;
}

long CountedAllocations::count() const { return gAllocations.load(); }
} // namespace corvane::test

// <new> declares the sized forms only under -fsized-deallocation; declaring them here keeps
// -Wmissing-prototypes quiet either way.
void operator delete (void* p, std::size_t) noexcept;
void operator delete[] (void* p, std::size_t) noexcept;
void operator delete (void* p, std::size_t, std::align_val_t) noexcept;
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept;

void* operator new (std::size_t n) { return allocateOrThrow (n, alignof (std::max_align_t)); }
void* operator new[] (std::size_t n) { return allocateOrThrow (n, alignof (std::max_align_t)); }
void* operator new (std::size_t n, std::align_val_t a) { return allocateOrThrow (n, (std::size_t) a); }
void* operator new[] (std::size_t n, std::align_val_t a) { return allocateOrThrow (n, (std::size_t) a); }
// The nothrow forms skip allocateOrThrow and pass on null when memory runs out.
void* operator new (std::size_t n, const std::nothrow_t&) noexcept { return allocate (n, alignof (std::max_align_t)); }
void* operator new[] (std::size_t n, const std::nothrow_t&) noexcept { return allocate (n, alignof (std::max_align_t)); }
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }

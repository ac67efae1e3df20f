#pragma once

// Counts calls to the global allocation functions while a CountedAllocations is alive.
// A binary that uses it links AllocationCounter.cpp, which replaces operator new and
// delete for the whole binary (so once per binary, and never beside another replacement).
// A host that exports them (-rdynamic) also counts what the plug-ins it loads allocate.

namespace corvane::test
{
class CountedAllocations
{
public:
    // thisOne counts only the arming thread: a host's audio thread, while its message thread
    // and the plug-in's own threads may allocate as they like.
    enum class Threads { all, thisOne };

    explicit CountedAllocations (Threads threads = Threads::all); // zeroes the count and arms it
    ~CountedAllocations(); // disarms
    CountedAllocations (const CountedAllocations&) = delete;
    CountedAllocations& operator= (const CountedAllocations&) = delete;

    long count() const;
};
} // namespace corvane::test

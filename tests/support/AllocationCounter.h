#pragma once

// Counts calls to the global allocation functions while a CountedAllocations is alive.
// A binary that uses it links AllocationCounter.cpp, which replaces operator new and
// delete for the whole binary (so once per binary, and never beside another replacement).

namespace corvane::test
{
class CountedAllocations
{
public:
    CountedAllocations();  // zeroes the count and arms it
    ~CountedAllocations(); // disarms
    CountedAllocations (const CountedAllocations&) = delete;
    CountedAllocations& operator= (const CountedAllocations&) = delete;

    long count() const;
};
} // namespace corvane::test

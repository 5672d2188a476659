#pragma once

#include <cstdint>

namespace vell::testing
{

// Counts every call of the global operator new in this test binary (the replacement operators
// live in AllocationCounter.cpp; link that file into a test target to use this).
std::int64_t allocationsSoFar() noexcept;

// Allocations made since construction.
class AllocationCounter
{
public:
    AllocationCounter() noexcept : start (allocationsSoFar()) {}

    std::int64_t allocations() const noexcept { return allocationsSoFar() - start; }

private:
    std::int64_t start;
};

} // namespace vell::testing

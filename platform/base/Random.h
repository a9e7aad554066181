#pragma once
#include <cstdint>

namespace platform::base {

// The process's pseudo-random source (thread-safe). Seeded from the machine at start;
// a test may seed it to get a repeatable sequence (UUIDs included).
class Random {
public:
    static void seed(std::uint64_t seed);
    static std::uint64_t next64();
    // Uniform in [0, bound); 0 when bound is 0.
    static std::uint64_t below(std::uint64_t bound);
};

}  // namespace platform::base

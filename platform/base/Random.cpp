#include "platform/base/Random.h"

#include <mutex>
#include <random>

#include "platform/base/ProcessWide.h"

namespace platform::base {

namespace {
struct Source {
    std::mutex mutex;
    std::mt19937_64 engine{std::random_device{}()};
};
// Never reset: a run that needs a known sequence seeds it, any other takes
// what comes.
Source& source() {
    return sharedNeverReset<Source>([] { return new Source(); });
}
}  // namespace

void Random::seed(std::uint64_t seed) {
    auto& s = source();
    std::lock_guard lock(s.mutex);
    s.engine.seed(seed);
}

std::uint64_t Random::next64() {
    auto& s = source();
    std::lock_guard lock(s.mutex);
    return s.engine();
}

std::uint64_t Random::below(std::uint64_t bound) {
    if (bound == 0) return 0;
    auto& s = source();
    std::lock_guard lock(s.mutex);
    return std::uniform_int_distribution<std::uint64_t>(0, bound - 1)(s.engine);
}

}  // namespace platform::base

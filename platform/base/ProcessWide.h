#pragma once
#include <memory>

namespace platform::base {

// A process-wide object: made on first use (thread-safe), never destroyed.
template <typename T>
std::shared_ptr<T> processWide() {
    static auto* instance = new std::shared_ptr<T>(std::make_shared<T>());
    return *instance;
}

}  // namespace platform::base

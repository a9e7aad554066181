#pragma once
#include <cstdint>
#include <string>

namespace platform::base {

// Counts as outstanding asynchronous work while alive: the virtual clock does
// not move until every such token is gone. A token with a bound is waited for
// at most that many real seconds from its making; then the run loop logs it
// and lets time move on, as for the run loop's own cap.
class WorkToken {
public:
    WorkToken() = default;
    explicit WorkToken(std::string what, double boundSeconds = 0);
    WorkToken(WorkToken&& other) noexcept;
    WorkToken& operator=(WorkToken&& other) noexcept;
    WorkToken(const WorkToken&) = delete;
    WorkToken& operator=(const WorkToken&) = delete;
    ~WorkToken();
    void release();
    explicit operator bool() const { return _id != 0; }

private:
    std::uint64_t _id = 0;
};

}  // namespace platform::base

#pragma once
#include <cstdint>
#include <string>

namespace platform::base {

// Counts as outstanding asynchronous work while alive: the virtual clock does
// not move until every such token is gone.
class WorkToken {
public:
    WorkToken() = default;
    explicit WorkToken(std::string what);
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

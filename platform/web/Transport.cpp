#include "platform/web/Transport.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace platform::web {

Reply Transport::call(const std::string& method, json::Object params, const std::string& sessionId, double seconds) {
    struct Slot {
        std::mutex mutex;
        std::condition_variable cv;
        std::optional<Reply> reply;
    };
    auto slot = std::make_shared<Slot>();
    send(method, std::move(params), sessionId, [slot](Reply reply) {
        std::lock_guard lock(slot->mutex);
        slot->reply = std::move(reply);
        slot->cv.notify_all();
    });
    std::unique_lock lock(slot->mutex);
    if (!slot->cv.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return slot->reply.has_value(); }))
        return Reply{{}, WebError::of(WebError::Code::TimedOut)};
    return std::move(*slot->reply);
}

}  // namespace platform::web

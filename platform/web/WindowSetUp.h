#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/web/WebError.h"

namespace platform::web {

class Session;

// Makes the session a window of its own and attaches to it; `done` hears no
// failure once attached, or why not. Each step answers only while the
// session lives.
void openWindow(const std::shared_ptr<Session>& session, std::function<void(std::optional<WebError>)> done);

// Sets up an attached window for a page: what the engine tells and asks,
// the page's scripts, and the requests it pauses. `done` hears the window's
// first, empty history entry once every command has answered.
void setUpWindow(const std::shared_ptr<Session>& session, std::function<void(std::int64_t blankEntry)> done);

}  // namespace platform::web

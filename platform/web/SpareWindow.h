#pragma once
#include <memory>

namespace platform::web {

class Session;
class Transport;

// A window made and set up before a page asks for one. Making a window and
// setting it up is half of a new view's first page, so once a page has
// loaded, one more is made on the engine's own time (nothing waits for it),
// and the next page that opens takes it. The transport keeps it; main thread
// only.
class SpareWindow {
public:
    // Makes one unless the transport keeps one ready or on its way (or keeps none).
    static void make(Transport& transport);
    // The window kept ready or on its way, which the caller now owns; none
    // when there is none of this run, or it could not be made.
    static std::shared_ptr<Session> take(Transport& transport);

private:
    // The session answers while its owner lives: this window, until a page takes it.
    std::shared_ptr<Session> _session;
};

}  // namespace platform::web

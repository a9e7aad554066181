/*
 * Keeps one assertion handler per thread in a thread-local pointer, made on first use, so neither
 * looking it up nor replacing it needs a lock.
 */
#include "platform/base/AssertionHandler.h"

#include "platform/base/Exception.h"
#include "platform/base/Log.h"
#include "platform/base/ResetRegistry.h"

namespace platform::base {

namespace {
thread_local std::shared_ptr<AssertionHandler> tHandler;
// Resets run on the main thread: its handler goes back to the default.
[[maybe_unused]] const bool kReset =
    ResetRegistry::add(ResetLayer::Base, "assertion handler", [] { tHandler.reset(); });
}  // namespace

void AssertionHandler::handleFailure(const std::string& method, const void* /*object*/, const std::string& file,
                                     int line, const std::string& description) {
    logf("*** Assertion failure in %s, %s:%d", method, file, line);
    throw Exception::internalInconsistency(description);
}

AssertionHandler& AssertionHandler::current() {
    // An empty pointer, whether from setCurrent(nullptr), a reset or a new thread, is filled with
    // a fresh default here, so the reference always has a target.
    if (!tHandler) tHandler = std::make_shared<AssertionHandler>();
    return *tHandler;
}

void AssertionHandler::setCurrent(std::shared_ptr<AssertionHandler> handler) {
    tHandler = std::move(handler);
}

}  // namespace platform::base

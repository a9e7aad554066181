/*
 * Hands out one shared reachability object, kept process-wide under the System reset layer; the
 * host name is dropped and starting the notifier succeeds at once.
 */
#include "platform/system/Reachability.h"

#include "platform/base/ProcessWide.h"

namespace platform::system {

std::shared_ptr<Reachability> Reachability::shared() {
    return base::processWide<Reachability>(base::ResetLayer::System, "reachability",
                                           [] { return std::make_shared<Reachability>(); });
}

void Reachability::setHostName(const std::string&) {}

bool Reachability::startNotifier() { return true; }

}  // namespace platform::system

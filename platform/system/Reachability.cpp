#include "platform/system/Reachability.h"

#include "platform/base/ProcessWide.h"

namespace platform::system {

std::shared_ptr<Reachability> Reachability::shared() { return base::processWide<Reachability>(); }

void Reachability::setHostName(const std::string& host) {
    std::lock_guard lock(_mutex);
    _host = host;
}

std::string Reachability::hostName() const {
    std::lock_guard lock(_mutex);
    return _host;
}

bool Reachability::startNotifier() {
    std::lock_guard lock(_mutex);
    _notifying = true;
    return true;
}

void Reachability::stopNotifier() {
    std::lock_guard lock(_mutex);
    _notifying = false;
}

bool Reachability::isNotifying() const {
    std::lock_guard lock(_mutex);
    return _notifying;
}

}  // namespace platform::system

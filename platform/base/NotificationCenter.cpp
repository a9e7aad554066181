/*
 * Keeps one mutex-guarded list of shared entries and delivers notices from it. Removal takes
 * entries off the list and sets their removed flag; a post copies the matching entries and reads
 * that flag again before each call, so a post already under way notices the removal. Handlers run
 * outside the mutex, which is not recursive, because their code may come back to this object.
 */
#include "platform/base/NotificationCenter.h"

#include <algorithm>

#include "platform/base/ProcessWide.h"

namespace platform::base {

NotificationCenter& NotificationCenter::defaultCenter() {
    // Observers remove themselves (or are held weakly and dropped once gone),
    // so a run leaves nothing in it for the next.
    return sharedNeverReset<NotificationCenter>([] { return new NotificationCenter(); });
}

void NotificationCenter::add(std::shared_ptr<Entry> entry) {
    std::lock_guard lock(_mutex);
    _entries.push_back(std::move(entry));
}

void NotificationCenter::addObserver(const void* observer, const std::string& name, Handler handler) {
    auto entry = std::make_shared<Entry>();
    entry->observer = observer;
    entry->name = name;
    entry->handler = std::move(handler);
    add(std::move(entry));
}

void NotificationCenter::removeObserver(const void* observer) {
    std::vector<std::shared_ptr<Entry>> gone;  // handlers die outside the lock
    std::lock_guard lock(_mutex);
    // The partition must be stable: the entries kept stay in the order they were added, which is
    // the order of delivery.
    auto it = std::stable_partition(_entries.begin(), _entries.end(),
                                    [&](const auto& e) { return e->observer != observer; });
    // A running post may hold this entry in its own copy, which the erase below does not touch;
    // the flag stops the call.
    for (auto i = it; i != _entries.end(); ++i) (*i)->removed = true;
    gone.assign(std::make_move_iterator(it), std::make_move_iterator(_entries.end()));
    _entries.erase(it, _entries.end());
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name) {
    std::vector<std::shared_ptr<Entry>> gone;
    std::lock_guard lock(_mutex);
    auto it = std::stable_partition(_entries.begin(), _entries.end(),
                                    [&](const auto& e) { return e->observer != observer || e->name != name; });
    for (auto i = it; i != _entries.end(); ++i) (*i)->removed = true;
    gone.assign(std::make_move_iterator(it), std::make_move_iterator(_entries.end()));
    _entries.erase(it, _entries.end());
}

void NotificationCenter::post(const std::string& name, std::any object, Dictionary userInfo) {
    post(Notification{name, std::move(object), std::move(userInfo)});
}

void NotificationCenter::post(const Notification& notification) {
    // Declared outside the locked block, so a dropped handler and its captures are destroyed only
    // after the mutex is free.
    std::vector<std::shared_ptr<Entry>> targets, gone;
    {
        std::lock_guard lock(_mutex);
        // Drop registrations whose weakly held observer is gone.
        std::erase_if(_entries, [&](const auto& e) {
            if (e->alive && !e->alive()) {
                e->removed = true;
                gone.push_back(e);
                return true;
            }
            return false;
        });
        for (const auto& e : _entries)
            if (e->name == notification.name) targets.push_back(e);
    }
    for (const auto& e : targets) {
        {
            // Taken afresh for each entry, since an earlier handler may have removed it, and let
            // go before the call.
            std::lock_guard lock(_mutex);
            if (e->removed) continue;
        }
        e->handler(notification);
    }
}

std::size_t NotificationCenter::observerCount(const std::string& name) const {
    std::lock_guard lock(_mutex);
    return static_cast<std::size_t>(std::count_if(_entries.begin(), _entries.end(), [&](const auto& e) {
        // Entries whose observer is gone stay listed until the next post, so the count leaves them
        // out itself.
        return e->name == name && !(e->alive && !e->alive());
    }));
}

}  // namespace platform::base

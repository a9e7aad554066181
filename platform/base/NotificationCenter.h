#pragma once
#include <any>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/Value.h"

namespace platform::base {

// One notice: its name, the object that sent it (may be empty) and user info.
struct Notification {
    std::string name;
    std::any object;
    Dictionary userInfo;
};

// Synchronous notices: post calls every observer of the name, from any sender, on the
// posting thread, in the order they were added, before it returns. Observers added
// while a post runs do not get that notice; observers removed while it runs are no
// longer called. Thread-safe.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // `observer` is only a key for removeObserver; it must be removed before it goes.
    void addObserver(const void* observer, const std::string& name, Handler handler);
    // Held weakly: the handler is skipped (and dropped) once the observer is gone.
    template <typename T>
    void addObserver(const std::shared_ptr<T>& observer, const std::string& name,
                     std::function<void(T&, const Notification&)> handler);
    // Every registration of the observer / of the observer for one name.
    void removeObserver(const void* observer);
    void removeObserver(const void* observer, const std::string& name);

    void post(const Notification& notification);
    void post(const std::string& name, std::any object = {}, Dictionary userInfo = {});

    std::size_t observerCount(const std::string& name) const;

private:
    struct Entry {
        const void* observer;
        std::string name;
        Handler handler;
        std::function<bool()> alive;  // empty: always alive
        bool removed = false;
    };
    mutable std::mutex _mutex;
    std::vector<std::shared_ptr<Entry>> _entries;
    void add(std::shared_ptr<Entry> entry);
};

template <typename T>
void NotificationCenter::addObserver(const std::shared_ptr<T>& observer, const std::string& name,
                                     std::function<void(T&, const Notification&)> handler) {
    std::weak_ptr<T> weak = observer;
    auto entry = std::make_shared<Entry>();
    entry->observer = observer.get();
    entry->name = name;
    entry->handler = [weak, handler = std::move(handler)](const Notification& n) {
        if (auto strong = weak.lock()) handler(*strong, n);
    };
    entry->alive = [weak] { return !weak.expired(); };
    add(std::move(entry));
}

}  // namespace platform::base

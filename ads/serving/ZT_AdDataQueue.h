#pragma once
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class ZT_AdData;

// The candidates of the ad answers not yet tried, first in, first out.
class ZT_AdDataQueue {
public:
    bool isEmpty() const;
    void clear();
    // The first candidate, taken out; none when the queue is empty.
    std::shared_ptr<ZT_AdData> popFirst();
    // Each in order; a nil list fails the argument check "dataList" before
    // anything is added.
    void pushBackList(const std::optional<std::vector<std::shared_ptr<ZT_AdData>>>& dataList);
    // A nil candidate fails the argument check "data".
    void pushBack(const std::shared_ptr<ZT_AdData>& data);
    std::size_t count() const;

private:
    mutable std::recursive_mutex _mutex;
    std::deque<std::shared_ptr<ZT_AdData>> _adDataList;
};

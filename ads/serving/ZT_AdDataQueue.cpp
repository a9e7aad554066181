/*
 * Guards a deque of candidate ads with one recursive lock, adding at the back and taking from the
 * front. A count or isEmpty answer may be out of date at once, so consumers should rely on
 * popFirst returning null.
 */
#include "ads/serving/ZT_AdDataQueue.h"

#include "ads/serving/ZT_AdData.h"
#include "ads/serving/ZT_AssertUtils.h"

bool ZT_AdDataQueue::isEmpty() const {
    std::lock_guard lock(_mutex);
    return _adDataList.empty();
}

std::size_t ZT_AdDataQueue::count() const {
    std::lock_guard lock(_mutex);
    return _adDataList.size();
}

void ZT_AdDataQueue::clear() {
    std::lock_guard lock(_mutex);
    _adDataList.clear();
}

std::shared_ptr<ZT_AdData> ZT_AdDataQueue::popFirst() {
    std::lock_guard lock(_mutex);
    if (_adDataList.empty()) return nullptr;
    auto first = std::move(_adDataList.front());
    _adDataList.pop_front();
    return first;
}

void ZT_AdDataQueue::pushBackList(const std::optional<std::vector<std::shared_ptr<ZT_AdData>>>& dataList) {
    ZT_AssertUtils::notNilArgumentWithValueAndName(dataList, "dataList");
    std::lock_guard lock(_mutex);
    // pushBack takes the same lock again, which needs the recursive mutex; holding it throughout
    // keeps the list's ads together.
    for (const auto& data : *dataList) pushBack(data);
}

void ZT_AdDataQueue::pushBack(const std::shared_ptr<ZT_AdData>& data) {
    ZT_AssertUtils::notNilArgumentWithValueAndName(data, "data");
    std::lock_guard lock(_mutex);
    _adDataList.push_back(data);
}

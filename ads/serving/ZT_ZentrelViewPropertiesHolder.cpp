/*
 * Keeps the map from a banner's address to its record, in one instance shared by the process.
 * Looking a record up makes one on a miss, so hasPropertiesForView is the way to ask without
 * creating anything. An entry stays until it is removed, which has to happen before the banner's
 * address can be reused.
 */
#include "ads/serving/ZT_ZentrelViewPropertiesHolder.h"

#include "platform/base/ProcessWide.h"

#include "ads/serving/ZT_AssertUtils.h"
#include "ads/serving/ZT_ZentrelViewProperties.h"

std::shared_ptr<ZT_ZentrelViewPropertiesHolder> ZT_ZentrelViewPropertiesHolder::current() {
    return platform::base::processWide<ZT_ZentrelViewPropertiesHolder>(
        platform::base::ResetLayer::Subsystem, "banner records",
        [] { return std::shared_ptr<ZT_ZentrelViewPropertiesHolder>(new ZT_ZentrelViewPropertiesHolder()); });
}

bool ZT_ZentrelViewPropertiesHolder::hasPropertiesForView(const ZentrelView* view) const {
    return _properties.count(view) != 0;
}

void ZT_ZentrelViewPropertiesHolder::removePropertiesOfView(const ZentrelView* view) {
    auto it = _properties.find(view);
    if (it == _properties.end()) return;
    // The record goes after it has left the map: its controller may call back.
    auto record = std::move(it->second);
    _properties.erase(it);
}

std::shared_ptr<ZT_ZentrelViewProperties> ZT_ZentrelViewPropertiesHolder::getPropertiesForView(
    const std::shared_ptr<ZentrelView>& view) {
    ZT_AssertUtils::notNilArgumentWithValueAndName(view, "view");
    auto it = _properties.find(view.get());
    if (it != _properties.end()) return it->second;
    return createPropertiesForView(view);
}

std::shared_ptr<ZT_ZentrelViewProperties> ZT_ZentrelViewPropertiesHolder::createPropertiesForView(
    const std::shared_ptr<ZentrelView>& view) {
    ZT_AssertUtils::notNilArgumentWithValueAndName(view, "view");
    auto record = std::make_shared<ZT_ZentrelViewProperties>(view);
    // The old record is moved out so that it is destroyed on return, when the map already holds
    // the new one. With no earlier record, operator[] inserts an empty entry and old is null.
    auto old = std::move(_properties[view.get()]);
    _properties[view.get()] = record;
    return record;
}


#pragma once
#include <map>
#include <memory>

class ZentrelView;
class ZT_ZentrelViewProperties;

// The process-wide registry of banners: one record per banner, keyed by the
// banner's identity. Main thread only.
class ZT_ZentrelViewPropertiesHolder {
public:
    static std::shared_ptr<ZT_ZentrelViewPropertiesHolder> current();

    bool hasPropertiesForView(const ZentrelView* view) const;
    void removePropertiesOfView(const ZentrelView* view);
    // The banner's record, made when it has none. A nil banner fails the
    // argument check "view".
    std::shared_ptr<ZT_ZentrelViewProperties> getPropertiesForView(const std::shared_ptr<ZentrelView>& view);
    // A new record (and controller) in place of any earlier one.
    std::shared_ptr<ZT_ZentrelViewProperties> createPropertiesForView(const std::shared_ptr<ZentrelView>& view);

    std::size_t count() const { return _properties.size(); }

private:
    ZT_ZentrelViewPropertiesHolder() = default;
    std::map<const ZentrelView*, std::shared_ptr<ZT_ZentrelViewProperties>> _properties;
};

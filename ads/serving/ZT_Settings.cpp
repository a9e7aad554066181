/*
 * Keeps the client's configuration in one process-wide object. The constructor reads the three
 * server bases from the platform settings, and the other values keep their defaults until a setter
 * changes them. One macro writes the getters and setters, so they all lock the same mutex.
 */
#include "ads/serving/ZT_Settings.h"

#include "platform/base/ProcessWide.h"
#include "platform/system/Settings.h"

using platform::system::Settings;

// Made again after a reset, so that it reads the settings of that time.
std::shared_ptr<ZT_Settings> ZT_Settings::current() {
    return platform::base::processWide<ZT_Settings>(platform::base::ResetLayer::Subsystem, "ad settings", [] {
        return std::shared_ptr<ZT_Settings>(new ZT_Settings());
    });
}

// The settings are read only here, so a later change to them is not seen by an object already
// made. The icon base stays text because ZT_ResourcesManager appends a file name before parsing
// it.
ZT_Settings::ZT_Settings()
    : _serverDomainBase(platform::net::Url::parse(Settings::get("ads.server"))),
      _imagesUrlBase(Settings::get("ads.icons")),
      _inappUrlBase(Settings::get("store.server")) {}

// Getters return copies made under the lock, so a value stays valid while another thread sets a
// new one. Each call locks by itself: two getters in a row may straddle a change.
#define ZT_SETTINGS_FIELD(Type, getter, setter, field)          \
    Type ZT_Settings::getter() const {                          \
        std::lock_guard lock(_mutex);                           \
        return field;                                           \
    }                                                           \
    void ZT_Settings::setter(Type value) {                      \
        std::lock_guard lock(_mutex);                           \
        field = std::move(value);                               \
    }

ZT_SETTINGS_FIELD(std::optional<platform::net::Url>, serverDomainBase, setServerDomainBase, _serverDomainBase)
ZT_SETTINGS_FIELD(std::string, imagesUrlBase, setImagesUrlBase, _imagesUrlBase)
ZT_SETTINGS_FIELD(std::string, inappUrlBase, setInappUrlBase, _inappUrlBase)
ZT_SETTINGS_FIELD(double, minimumIntervalBetweenRequests, setMinimumIntervalBetweenRequests,
                  _minimumIntervalBetweenRequests)
ZT_SETTINGS_FIELD(double, webBrowserAnimationDuration, setWebBrowserAnimationDuration, _webBrowserAnimationDuration)
ZT_SETTINGS_FIELD(float, iconSize, setIconSize, _iconSize)
ZT_SETTINGS_FIELD(float, iconPadding, setIconPadding, _iconPadding)
ZT_SETTINGS_FIELD(float, labelPadding, setLabelPadding, _labelPadding)
ZT_SETTINGS_FIELD(std::int32_t, maximumNumberOfLogRecords, setMaximumNumberOfLogRecords, _maximumNumberOfLogRecords)

#undef ZT_SETTINGS_FIELD

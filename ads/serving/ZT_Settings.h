#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/net/Url.h"

// The client's fixed configuration. The three server bases come from the
// settings "ads.server", "ads.icons" and "store.server" when the object is
// made; the setters exist for hosts and tests.
class ZT_Settings {
public:
    static std::shared_ptr<ZT_Settings> current();

    // None when the "ads.server" setting is no URL.
    std::optional<platform::net::Url> serverDomainBase() const;
    std::string imagesUrlBase() const;
    std::string inappUrlBase() const;
    double minimumIntervalBetweenRequests() const;
    double webBrowserAnimationDuration() const;
    float iconSize() const;
    float iconPadding() const;
    float labelPadding() const;
    std::int32_t maximumNumberOfLogRecords() const;

    void setServerDomainBase(std::optional<platform::net::Url> url);
    void setImagesUrlBase(std::string base);
    void setInappUrlBase(std::string base);
    void setMinimumIntervalBetweenRequests(double seconds);
    void setWebBrowserAnimationDuration(double seconds);
    void setIconSize(float size);
    void setIconPadding(float padding);
    void setLabelPadding(float padding);
    void setMaximumNumberOfLogRecords(std::int32_t count);

private:
    ZT_Settings();

    mutable std::mutex _mutex;
    std::optional<platform::net::Url> _serverDomainBase;
    std::string _imagesUrlBase;
    std::string _inappUrlBase;
    double _minimumIntervalBetweenRequests = 2.0;
    double _webBrowserAnimationDuration = 1.0;
    float _iconSize = 32;
    float _iconPadding = 8;
    float _labelPadding = 10;
    std::int32_t _maximumNumberOfLogRecords = 3;
};

#include "ads/serving/ZT_ResourcesManager.h"

#include "ads/serving/ZT_AssertUtils.h"
#include "ads/serving/ZT_Settings.h"
#include "platform/base/ResetRegistry.h"
#include "platform/net/UrlLoader.h"

using platform::graphics::Image;

std::shared_ptr<ZT_ResourcesManager> ZT_ResourcesManager::current() {
    static auto* instance = new platform::base::ResettableInstance<ZT_ResourcesManager>(
        platform::base::ResetLayer::Subsystem, "ad images",
        [] { return std::shared_ptr<ZT_ResourcesManager>(new ZT_ResourcesManager()); });
    return instance->get();
}

ZT_ResourcesManager::ImagePtr ZT_ResourcesManager::cached(ImagePtr ZT_ResourcesManager::*field, const char* fileName) {
    {
        std::lock_guard lock(_mutex);
        if (this->*field) return this->*field;
    }
    // No lock over the fetch: two first uses may both fetch; one result stays.
    ImagePtr image = loadImageFromServer(std::string(fileName));
    if (!image) return nullptr;
    std::lock_guard lock(_mutex);
    if (!(this->*field)) this->*field = image;
    return this->*field;
}

#define ZT_IMAGE(getter, file) \
    ZT_ResourcesManager::ImagePtr ZT_ResourcesManager::getter() { return cached(&ZT_ResourcesManager::_##getter, file); }

ZT_IMAGE(forwardButtonImage, "forward.png")
ZT_IMAGE(forwardDisabledButtonImage, "forward_disabled.png")
ZT_IMAGE(backwardButtonImage, "backward.png")
ZT_IMAGE(backwardDisabledButtonImage, "backward_disabled.png")
ZT_IMAGE(destinationUnknownIcon, "dest_unknown.gif")
ZT_IMAGE(destinationWebSiteIcon, "dest_website.png")
ZT_IMAGE(destinationAppStoreIcon, "dest_appstore.png")
ZT_IMAGE(destinationVideoIcon, "dest_video.png")
ZT_IMAGE(destinationAudioIcon, "dest_audio.png")
ZT_IMAGE(destinationCallIcon, "dest_call.png")
ZT_IMAGE(destinationITunesIcon, "dest_itunes.png")
ZT_IMAGE(destinationTwitterIcon, "dest_twitter.png")
ZT_IMAGE(destinationRSSIcon, "dest_rss.png")
ZT_IMAGE(destinationInAppPurchaseIcon, "dest_inapp.png")
ZT_IMAGE(downloadsImage, "downloads.png")

#undef ZT_IMAGE

ZT_ResourcesManager::ImagePtr ZT_ResourcesManager::loadImageFromServer(const std::optional<std::string>& relativeUrl) {
    ZT_AssertUtils::notNilArgumentWithValueAndName(relativeUrl, "relativeUrl");
    auto url = platform::net::Url::parse(ZT_Settings::current()->imagesUrlBase() + *relativeUrl);
    if (!url) return nullptr;  // a name that makes no address cannot load
    return loadImageByUrl(url);
}

ZT_ResourcesManager::ImagePtr ZT_ResourcesManager::loadImageByUrl(const std::optional<platform::net::Url>& imageUrl) {
    ZT_AssertUtils::notNilArgumentWithValueAndName(imageUrl, "imageUrl");
    auto bytes = platform::net::UrlLoader::dataWithContentsOfUrl(*imageUrl);
    if (!bytes) return nullptr;
    return Image::decode(*bytes);
}

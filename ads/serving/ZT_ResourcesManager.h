#pragma once
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/graphics/Image.h"
#include "platform/net/Url.h"

// Loads the images the client does not ship from the icon server, each once:
// a failed load is tried again at the next use, a successful one is kept.
// Loading blocks the calling thread.
class ZT_ResourcesManager {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;

    static std::shared_ptr<ZT_ResourcesManager> current();

    ImagePtr forwardButtonImage();
    ImagePtr forwardDisabledButtonImage();
    ImagePtr backwardButtonImage();
    ImagePtr backwardDisabledButtonImage();
    ImagePtr destinationUnknownIcon();
    ImagePtr destinationWebSiteIcon();
    ImagePtr destinationAppStoreIcon();
    ImagePtr destinationVideoIcon();
    ImagePtr destinationAudioIcon();
    ImagePtr destinationCallIcon();
    ImagePtr destinationITunesIcon();
    ImagePtr destinationTwitterIcon();
    ImagePtr destinationRSSIcon();
    ImagePtr destinationInAppPurchaseIcon();
    ImagePtr downloadsImage();

    // A file of the icon server ("imagesUrlBase" followed by the name).
    ImagePtr loadImageFromServer(const std::optional<std::string>& relativeUrl);
    // Any image by its address; none on any failure.
    ImagePtr loadImageByUrl(const std::optional<platform::net::Url>& imageUrl);

private:
    ZT_ResourcesManager() = default;
    ImagePtr cached(ImagePtr ZT_ResourcesManager::*field, const char* fileName);

    std::mutex _mutex;
    ImagePtr _forwardButtonImage;
    ImagePtr _forwardDisabledButtonImage;
    ImagePtr _backwardButtonImage;
    ImagePtr _backwardDisabledButtonImage;
    ImagePtr _destinationUnknownIcon;
    ImagePtr _destinationWebSiteIcon;
    ImagePtr _destinationAppStoreIcon;
    ImagePtr _destinationVideoIcon;
    ImagePtr _destinationAudioIcon;
    ImagePtr _destinationCallIcon;
    ImagePtr _destinationITunesIcon;
    ImagePtr _destinationTwitterIcon;
    ImagePtr _destinationRSSIcon;
    ImagePtr _destinationInAppPurchaseIcon;
    ImagePtr _downloadsImage;
};

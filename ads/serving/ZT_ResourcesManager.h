#pragma once
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/net/Url.h"

// Loads the images the client does not ship from the icon server, each once:
// a failed load is tried again at the next use, a successful one is kept.
// The getters and loads block the calling thread; the background forms do
// not, and views on the main thread use those.
class ZT_ResourcesManager : public std::enable_shared_from_this<ZT_ResourcesManager> {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using ImageGetter = ImagePtr (ZT_ResourcesManager::*)();
    // Called on the main thread with the image, or none on any failure.
    using Completion = std::function<void(ImagePtr)>;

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

    // The getter's image without waiting for the icon server: at once when it
    // is held already, else after one fetch shared by everyone who asks
    // meanwhile. A failed fetch is tried again at the next call. Main thread.
    void imageInBackground(ImageGetter getter, Completion completion);
    // Any image by its address, fetched without blocking; main thread.
    void loadImageByUrlInBackground(const platform::net::Url& imageUrl, Completion completion);

private:
    ZT_ResourcesManager() = default;
    ImagePtr cached(ImagePtr ZT_ResourcesManager::*field, const char* fileName);
    struct Named {
        ImageGetter getter;
        ImagePtr ZT_ResourcesManager::*field;
        const char* fileName;
    };
    static const std::vector<Named>& named();

    std::mutex _mutex;
    // Completions waiting for a fetch in flight, by file name.
    std::map<std::string, std::vector<Completion>> _waiting;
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

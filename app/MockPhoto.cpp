/*
 * Stores the data of one picture and answers the address for a requested version. The shorter
 * constructor delegates to the longer one, which keeps the small address twice, so versions 3 and
 * 4 give the same text.
 */
#include "app/MockPhoto.h"

using platform::toolkit::PhotoVersionLarge;
using platform::toolkit::PhotoVersionMedium;
using platform::toolkit::PhotoVersionSmall;
using platform::toolkit::PhotoVersionThumbnail;

MockPhoto::MockPhoto(const std::string& URL, const std::string& smallURL, platform::graphics::Size size)
    : MockPhoto(URL, smallURL, size, std::nullopt) {}

MockPhoto::MockPhoto(const std::string& URL, const std::string& smallURL, platform::graphics::Size size,
                     const std::optional<std::string>& caption)
    : _thumbURL(smallURL), _smallURL(smallURL), _URL(URL), _size(size), _caption(caption) {}

std::optional<std::string> MockPhoto::URLForVersion(int version) const {
    switch (version) {
        // There is no address of its own for the medium version, so it falls through to the large
        // one.
        case PhotoVersionLarge:
        case PhotoVersionMedium:
            return _URL;
        case PhotoVersionSmall:
            return _smallURL;
        case PhotoVersionThumbnail:
            return _thumbURL;
        default:
            return std::nullopt;
    }
}

#pragma once
#include <climits>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Geometry.h"
#include "platform/toolkit/Model.h"

namespace platform::toolkit {

// The sizes a photo may offer.
enum PhotoVersion : int {
    PhotoVersionNone = 0,
    PhotoVersionLarge = 1,
    PhotoVersionMedium = 2,
    PhotoVersionSmall = 3,
    PhotoVersionThumbnail = 4,
};

// The index of a photo that no source has placed.
inline constexpr int kPhotoNoIndex = INT_MAX;

class PhotoSource;

// One picture with the addresses of its versions.
class Photo {
public:
    virtual ~Photo() = default;
    // The address of a version, none when the photo has no such version.
    virtual std::optional<std::string> URLForVersion(int version) const = 0;
    virtual std::optional<std::string> caption() const = 0;
    virtual void setCaption(const std::optional<std::string>& caption) = 0;
    virtual int index() const = 0;
    virtual void setIndex(int index) = 0;
    virtual graphics::Size size() const = 0;
    virtual void setSize(graphics::Size size) = 0;
    // The source that holds the photo; not retained.
    virtual std::shared_ptr<PhotoSource> photoSource() const = 0;
    virtual void setPhotoSource(const std::shared_ptr<PhotoSource>& source) = 0;
};

// An ordered collection of photos that loads like any model.
class PhotoSource : public virtual Model {
public:
    virtual std::string title() const = 0;
    virtual void setTitle(const std::string& title) = 0;
    virtual int numberOfPhotos() const = 0;
    // The highest index loaded so far; -1 when none is.
    virtual int maxPhotoIndex() const = 0;
    virtual std::shared_ptr<Photo> photoAtIndex(int index) const = 0;
};

}  // namespace platform::toolkit

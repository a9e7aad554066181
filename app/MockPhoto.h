#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/toolkit/Photo.h"

// One picture of a collection: the addresses of its full and small versions
// (the small one doubles as thumbnail), its size and its place in a source.
class MockPhoto : public platform::toolkit::Photo {
public:
    // initWithURL:smallURL:size: and initWithURL:smallURL:size:caption:
    MockPhoto(const std::string& URL, const std::string& smallURL, platform::graphics::Size size);
    MockPhoto(const std::string& URL, const std::string& smallURL, platform::graphics::Size size,
              const std::optional<std::string>& caption);

    // 1 and 2: the full picture, 3: the small one, 4: the thumbnail; none otherwise.
    std::optional<std::string> URLForVersion(int version) const override;
    std::optional<std::string> caption() const override { return _caption; }
    void setCaption(const std::optional<std::string>& caption) override { _caption = caption; }
    int index() const override { return _index; }
    void setIndex(int index) override { _index = index; }
    platform::graphics::Size size() const override { return _size; }
    void setSize(platform::graphics::Size size) override { _size = size; }
    // Not retained: the source owns its photos.
    std::shared_ptr<platform::toolkit::PhotoSource> photoSource() const override { return _photoSource.lock(); }
    void setPhotoSource(const std::shared_ptr<platform::toolkit::PhotoSource>& source) override {
        _photoSource = source;
    }

private:
    std::weak_ptr<platform::toolkit::PhotoSource> _photoSource;
    std::string _thumbURL;
    std::string _smallURL;
    std::string _URL;
    platform::graphics::Size _size;
    int _index = platform::toolkit::kPhotoNoIndex;
    std::optional<std::string> _caption;
};

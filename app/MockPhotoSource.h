#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/RunLoop.h"
#include "platform/toolkit/Model.h"
#include "platform/toolkit/Photo.h"

// An ordered list of photos with a title that behaves like a model that
// loads: a load from the network drops the list and completes 2.0 s later.
// A null element is an empty slot (a placeholder).
class MockPhotoSource : public platform::toolkit::URLRequestModel, public platform::toolkit::PhotoSource {
public:
    using PhotoList = std::vector<std::shared_ptr<platform::toolkit::Photo>>;

    // Behaviour bits of the type.
    enum : int {
        MockPhotoSourceNormal = 0,
        MockPhotoSourceDelayed = 1,        // creation does not complete the first load
        MockPhotoSourceVariableCount = 2,  // only loaded photos are counted
        MockPhotoSourceLoadError = 4,      // every simulated load fails
    };
    static constexpr double kFakeLoadDelay = 2.0;

    // initWithType:title:photos:photos2:. With a second list the first is
    // loaded and the second waits; with none the first waits and, unless bit
    // 1 is set, is loaded at once.
    static std::shared_ptr<MockPhotoSource> initWithTypeTitlePhotosPhotos2(int type,
                                                                           const std::optional<std::string>& title,
                                                                           const std::optional<PhotoList>& photos,
                                                                           const std::optional<PhotoList>& photos2);
    // init: type 0, no title, no lists.
    static std::shared_ptr<MockPhotoSource> init();
    ~MockPhotoSource() override;

    bool isLoading() const override;
    bool isLoaded() const override;
    // Starts a simulated load when the policy has bit 4; `more` is not looked at.
    void load(int cachePolicy, bool more) override;
    // Stops a pending load without telling the observers.
    void cancel() override;

    std::string title() const override { return _title.value_or(""); }
    void setTitle(const std::string& title) override { _title = title; }
    int numberOfPhotos() const override;
    int maxPhotoIndex() const override;
    std::shared_ptr<platform::toolkit::Photo> photoAtIndex(int index) const override;

    int type() const { return _type; }

    // Use the factories: creation places the photos in this source.
    MockPhotoSource(int type, const std::optional<std::string>& title);

private:
    void create(const std::optional<PhotoList>& photos, const std::optional<PhotoList>& photos2);
    void fakeLoadReady(const platform::base::Timer* timer);
    void placePhotos();
    void stopTimers();

    int _type = 0;
    std::optional<std::string> _title;
    std::optional<PhotoList> _photos;
    std::optional<PhotoList> _tempPhotos;
    // The newest pending load; the run loop keeps it alive.
    std::shared_ptr<platform::base::Timer> _fakeLoadTimer;
    // Loads started before the newest one and not yet ended: each still ends
    // with its own notice.
    std::vector<std::shared_ptr<platform::base::Timer>> _earlierLoadTimers;
};

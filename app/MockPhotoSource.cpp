/*
 * Simulates a photo collection that loads over time, with no real transfer. Lookups read the
 * loaded list; a waiting list is appended to it by a completed load and then cleared. load() drops
 * the loaded list and starts a one-shot timer that runs fakeLoadReady(), while creation may run
 * that step directly without a timer. When photos enter the loaded list, placePhotos() writes
 * their source and index again, so that both match the list.
 */
#include "app/MockPhotoSource.h"

#include <algorithm>

using platform::base::Timer;
using platform::toolkit::CachePolicyNetwork;

MockPhotoSource::MockPhotoSource(int type, const std::optional<std::string>& title) : _type(type), _title(title) {}

std::shared_ptr<MockPhotoSource> MockPhotoSource::initWithTypeTitlePhotosPhotos2(
    int type, const std::optional<std::string>& title, const std::optional<PhotoList>& photos,
    const std::optional<PhotoList>& photos2) {
    // Placing needs a shared pointer that already owns the source, which is not so inside the
    // constructor, so the lists are handed over in a second step.
    auto source = std::make_shared<MockPhotoSource>(type, title);
    source->create(photos, photos2);
    return source;
}

std::shared_ptr<MockPhotoSource> MockPhotoSource::init() {
    return initWithTypeTitlePhotosPhotos2(MockPhotoSourceNormal, std::nullopt, std::nullopt, std::nullopt);
}

void MockPhotoSource::create(const std::optional<PhotoList>& photos, const std::optional<PhotoList>& photos2) {
    if (photos2) {
        _photos = photos;  // no first list: nothing loaded
        _tempPhotos = photos2;
    } else {
        // Empty, not absent: isLoaded() is then true even while the photos wait or after the first
        // load has failed.
        _photos = PhotoList{};
        _tempPhotos = photos;
    }
    placePhotos();
    // No observer can be registered yet, so this first load is silent.
    if (!(_type & MockPhotoSourceDelayed) && !photos2) fakeLoadReady(nullptr);
}

MockPhotoSource::~MockPhotoSource() { stopTimers(); }

void MockPhotoSource::stopTimers() {
    if (_fakeLoadTimer) _fakeLoadTimer->invalidate();
    _fakeLoadTimer.reset();
    for (auto& timer : _earlierLoadTimers) timer->invalidate();
    _earlierLoadTimers.clear();
}

bool MockPhotoSource::isLoading() const { return _fakeLoadTimer != nullptr; }

bool MockPhotoSource::isLoaded() const { return _photos.has_value(); }

void MockPhotoSource::load(int cachePolicy, bool more) {
    (void)more;
    if (!(cachePolicy & CachePolicyNetwork)) return;
    didStartLoad();
    _photos.reset();
    // A pending load is kept, not replaced: loads started at 0 and 1 s end at 2 and 3 s.
    if (_fakeLoadTimer) _earlierLoadTimers.push_back(_fakeLoadTimer);
    // The timer keeps the source alive until it fires or is stopped.
    auto self = std::dynamic_pointer_cast<MockPhotoSource>(shared_from_this());
    _fakeLoadTimer = Timer::schedule(kFakeLoadDelay, false, [self](Timer& timer) { self->fakeLoadReady(&timer); });
}

void MockPhotoSource::cancel() { stopTimers(); }

void MockPhotoSource::fakeLoadReady(const Timer* timer) {
    // A null timer marks the call from create(). The timer is forgotten before the notice goes
    // out, so isLoading() no longer reports this load by then.
    if (timer && _fakeLoadTimer.get() == timer) {
        _fakeLoadTimer.reset();
    } else if (timer) {
        std::erase_if(_earlierLoadTimers, [timer](const std::shared_ptr<Timer>& t) { return t.get() == timer; });
    }
    // A failure leaves the waiting list untouched, so a later load starts from the same photos.
    if (_type & MockPhotoSourceLoadError) {
        didFailLoadWithError(nullptr);
        return;
    }
    // Empty slots are dropped from the loaded list but kept when they come from the waiting one.
    // If two loads overlap, the first may bring {a, null, b}; the second then leaves {a, b}, and b
    // moves from index 2 to 1.
    PhotoList loaded;
    if (_photos)
        std::copy_if(_photos->begin(), _photos->end(), std::back_inserter(loaded),
                     [](const auto& photo) { return photo != nullptr; });
    if (_tempPhotos) loaded.insert(loaded.end(), _tempPhotos->begin(), _tempPhotos->end());
    _tempPhotos.reset();
    _photos = std::move(loaded);
    placePhotos();
    didFinishLoad();
}

void MockPhotoSource::placePhotos() {
    if (!_photos) return;
    // Gives null instead of throwing when no shared pointer owns the source.
    auto self = std::dynamic_pointer_cast<PhotoSource>(weak_from_this().lock());
    for (std::size_t i = 0; i < _photos->size(); ++i) {
        auto& photo = (*_photos)[i];
        if (!photo) continue;
        photo->setPhotoSource(self);
        photo->setIndex(static_cast<int>(i));
    }
}

int MockPhotoSource::numberOfPhotos() const {
    int loaded = _photos ? static_cast<int>(_photos->size()) : 0;
    if (_tempPhotos && !(_type & MockPhotoSourceVariableCount)) return loaded + static_cast<int>(_tempPhotos->size());
    return loaded;
}

// An empty list gives 0 - 1 = -1, the same answer as no list.
int MockPhotoSource::maxPhotoIndex() const { return _photos ? static_cast<int>(_photos->size()) - 1 : -1; }

std::shared_ptr<platform::toolkit::Photo> MockPhotoSource::photoAtIndex(int index) const {
    // Taken as unsigned, every negative index is out of range.
    if (!_photos || static_cast<unsigned>(index) >= _photos->size()) return nullptr;
    return (*_photos)[static_cast<std::size_t>(index)];
}

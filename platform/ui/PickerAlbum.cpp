/*
 * Lists the pictures of an album, newest first, and makes small thumbnails of them without holding
 * up the main thread. reload starts a thread that sorts the files, reads their headers and passes
 * batches through a Reading to arrived; thumbnail queues a file in a Decoding, whose thread passes
 * the finished images to decoded. The list and the thumbnail cache have no lock, so reload and
 * thumbnail belong on the main thread, where the posted tasks run. A reload puts a new Reading and
 * Decoding in place, and whatever an older thread still delivers no longer matches and is dropped.
 */
#include "platform/ui/PickerAlbum.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <fstream>
#include <mutex>
#include <system_error>

#include "platform/base/OperationQueue.h"
#include "platform/base/RunLoop.h"
#include "platform/graphics/DrawingContext.h"
#include "platform/graphics/Image.h"
#include "platform/system/Files.h"
#include "platform/system/Settings.h"
#include "platform/ui/PhotoAlbum.h"

namespace platform::ui {

namespace fs = std::filesystem;

namespace {

constexpr float kThumbnailPoints = 48;
constexpr float kThumbnailScale = 2;

fs::path home() {
    const char* h = std::getenv("HOME");
    return h && *h ? fs::path(h) : fs::path();
}

// XDG_PICTURES_DIR="$HOME/Pictures" in user-dirs.dirs: a path in quotes,
// absolute or starting with $HOME.
std::optional<fs::path> picturesFromUserDirs() {
    fs::path config;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x && fs::path(x).is_absolute())
        config = x;
    else if (!home().empty())
        config = home() / ".config";
    else
        return std::nullopt;
    std::ifstream in(config / "user-dirs.dirs");
    if (!in) return std::nullopt;
    for (std::string line; std::getline(in, line);) {
        const std::string key = "XDG_PICTURES_DIR=\"";
        if (line.rfind(key, 0) != 0) continue;
        auto close = line.find('"', key.size());
        if (close == std::string::npos) continue;
        std::string value = line.substr(key.size(), close - key.size());
        if (value.rfind("$HOME", 0) == 0) {
            // The leading slashes have to go, because joining a path with an absolute one drops
            // the left side. $HOME/Pictures leaves /Pictures, then Pictures, which is joined to
            // the home folder.
            std::string rest = value.substr(5);
            while (!rest.empty() && rest.front() == '/') rest.erase(rest.begin());
            // A folder that is the home folder itself means none.
            if (rest.empty() || home().empty()) return std::nullopt;
            return home() / rest;
        }
        if (fs::path(value).is_absolute()) return fs::path(value);
    }
    return std::nullopt;
}

std::vector<fs::path> picturesOfFolder() {
    std::vector<fs::path> out;
    std::error_code ec;
    for (auto it = fs::directory_iterator(picturesFolder(), ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        // A separate code, so an entry whose type cannot be read is skipped without ending the
        // walk.
        std::error_code typeError;
        if (it->is_regular_file(typeError) && hasPictureExtension(it->path())) out.push_back(it->path());
    }
    return out;
}

// A picture 48 points on its longer side: small pictures keep their own
// pixels, larger ones are drawn down to twice that many.
std::shared_ptr<graphics::Image> thumbnailOf(const graphics::Image& picture) {
    float side = float(std::max(picture.pixelWidth(), picture.pixelHeight()));
    // A picture of 30 by 60 pixels gets the scale 60 / 48 = 1.25 and so measures 24 by 48 points.
    // The lower bound of 1 keeps the scale above zero.
    if (side <= kThumbnailPoints * kThumbnailScale) return picture.withScale(std::max(1.0f, side) / kThumbnailPoints);
    float w = picture.pixelWidth() * kThumbnailPoints / side, h = picture.pixelHeight() * kThumbnailPoints / side;
    // 4000 by 3000 pixels become 48 by 36 points, drawn as 96 by 72 pixels. A very thin picture
    // would come out under one point wide or high, so the canvas is at least one point each way.
    auto ctx = graphics::DrawingContext::forSize({std::max(1.0f, w), std::max(1.0f, h)}, kThumbnailScale);
    ctx->drawImage(picture, {0, 0, w, h});
    return ctx->makeImage();
}

}  // namespace

// The first choice that is not empty wins: the setting, the environment, the user-dirs file, then
// Pictures under home. With none of them the path is empty, and listing it finds nothing.
fs::path picturesFolder() {
    if (auto set = system::Settings::find("picker.folder"); set && !set->empty()) return *set;
    if (const char* x = std::getenv("XDG_PICTURES_DIR"); x && *x) return x;
    if (auto named = picturesFromUserDirs()) return *named;
    return home().empty() ? fs::path() : home() / "Pictures";
}

// One pass over the album's files on a thread of its own; what it found
// waits here for the main thread.
struct PickerAlbum::Reading {
    std::mutex mutex;
    std::vector<Picture> found;  // since the last hand-over
    bool done = false;
    // Set while a hand-over is on its way to the main thread; later finds join that batch instead
    // of posting again.
    bool posted = false;
    bool handedOnce = false;  // main thread only
};

// The thumbnails asked for, decoded one after the other on a thread that runs
// while any are wanted; the last asked for first.
struct PickerAlbum::Decoding {
    std::mutex mutex;
    std::deque<fs::path> wanted;
    std::vector<std::pair<fs::path, ImageRef>> done;
    bool running = false;
    bool posted = false;
};

PickerAlbum::PickerAlbum(std::string name, Lister lister)
    : _name(std::move(name)), _lister(std::move(lister)), _decoding(std::make_shared<Decoding>()) {}

std::shared_ptr<PickerAlbum> PickerAlbum::savedPhotos() {
    return std::make_shared<PickerAlbum>("Saved Photos", [] { return ui::savedPhotos(); });
}

std::shared_ptr<PickerAlbum> PickerAlbum::pictures() {
    return std::make_shared<PickerAlbum>("Pictures", picturesOfFolder);
}

// The list of the last pass stays in place until the first batch arrives. The album must be owned
// by a shared_ptr, because the threads hold only a weak reference and their results are dropped
// once it is gone.
void PickerAlbum::reload(std::function<void()> changed, std::function<void()> thumbnailsArrived) {
    auto reading = std::make_shared<Reading>();
    _reading = reading;
    _loading = true;
    _thumbnailsArrived = thumbnailsArrived ? std::move(thumbnailsArrived) : changed;
    // A file may have changed since: its thumbnail is decoded anew when asked.
    _thumbnails.clear();
    {
        std::lock_guard lock(_decoding->mutex);
        _decoding->wanted.clear();
        _decoding->done.clear();
    }
    // The old thread keeps its own Decoding, finds the queue empty and ends after the file at
    // hand; the new one keeps its late result apart.
    _decoding = std::make_shared<Decoding>();
    std::weak_ptr<PickerAlbum> weak = weak_from_this();
    // Hands what was found to the main thread, once per batch.
    auto hand = [reading, weak, changed] {
        {
            std::lock_guard lock(reading->mutex);
            if (reading->posted) return;
            reading->posted = true;
        }
        base::RunLoop::main().post([reading, weak, changed] {
            auto self = weak.lock();
            // A later reload has put another Reading in place, so this batch is dropped. posted
            // then stays set, and the older thread posts no more.
            if (!self || self->_reading != reading) return;
            self->arrived(reading);
            if (changed) changed();
        });
    };
    base::detachThread(
        [reading, lister = _lister, hand] {
            std::vector<std::pair<fs::file_time_type, fs::path>> files;
            for (auto& file : lister()) {
                std::error_code ec;
                auto time = fs::last_write_time(file, ec);
                files.push_back({ec ? fs::file_time_type::min() : time, file});
            }
            // Newest first; the same time by name, the later name first.
            std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
                return a.first != b.first ? a.first > b.first : a.second > b.second;
            });
            for (auto& [time, file] : files) {
                std::error_code ec;
                auto bytes = fs::file_size(file, ec);
                if (ec || bytes > kMaxPickedFileBytes) continue;
                auto header = graphics::Image::headerOfFile(file);
                if (!header) continue;
                {
                    std::lock_guard lock(reading->mutex);
                    reading->found.push_back({file, header->pixelWidth, header->pixelHeight});
                }
                // Called after the lock is released, since hand takes the same mutex.
                hand();
            }
            {
                std::lock_guard lock(reading->mutex);
                reading->done = true;
            }
            // Needed even when nothing was found: it clears the old list and ends the loading
            // state. If a batch is still waiting, that one picks up done instead.
            hand();
        },
        "picture-album");
}

void PickerAlbum::arrived(const std::shared_ptr<Reading>& reading) {
    std::lock_guard lock(reading->mutex);
    // The first batch of a reading replaces the list the last one read.
    if (!reading->handedOnce) _pictures.clear();
    reading->handedOnce = true;
    std::move(reading->found.begin(), reading->found.end(), std::back_inserter(_pictures));
    reading->found.clear();
    _loading = !reading->done;
    reading->posted = false;
}

// Answers from the cache, or queues the file and answers null; the callback then tells the caller
// to ask again. A file that failed is cached as null, so it is not decoded on every call.
ImageRef PickerAlbum::thumbnail(std::size_t index) {
    if (index >= _pictures.size()) return nullptr;
    const fs::path& file = _pictures[index].file;
    if (auto it = _thumbnails.find(file); it != _thumbnails.end()) {
        it->second.used = ++_uses;
        return it->second.image;
    }
    auto decoding = _decoding;
    bool start = false;
    {
        std::lock_guard lock(decoding->mutex);
        if (std::find(decoding->wanted.begin(), decoding->wanted.end(), file) != decoding->wanted.end()) return nullptr;
        decoding->wanted.push_front(file);
        // Rows scrolled past long ago are wanted no more.
        if (decoding->wanted.size() > kKeptThumbnails) decoding->wanted.pop_back();
        // Decided under the same lock in which the thread clears running, so a request is not left
        // to a thread that is about to stop, and two never run for one Decoding.
        start = !decoding->running;
        decoding->running = true;
    }
    if (!start) return nullptr;
    std::weak_ptr<PickerAlbum> weak = weak_from_this();
    base::detachThread(
        [decoding, weak] {
            for (;;) {
                fs::path file;
                {
                    std::lock_guard lock(decoding->mutex);
                    if (decoding->wanted.empty()) {
                        decoding->running = false;
                        return;
                    }
                    file = decoding->wanted.front();
                    decoding->wanted.pop_front();
                }
                ImageRef thumb;
                // The size limit is applied again, as the file may have grown since it was listed.
                auto read = system::Files::readOwnFile(file.string(), kMaxPickedFileBytes);
                if (read.state == system::Files::OwnFile::State::Read) {
                    if (auto picture = graphics::Image::decode(read.bytes)) {
                        auto made = thumbnailOf(*picture);
                        made->setSource(file.string());
                        thumb = std::move(made);
                    }
                }
                bool post = false;
                {
                    std::lock_guard lock(decoding->mutex);
                    decoding->done.push_back({file, std::move(thumb)});
                    post = !decoding->posted;
                    decoding->posted = true;
                }
                if (!post) continue;
                base::RunLoop::main().post([decoding, weak] {
                    auto self = weak.lock();
                    if (self && self->_decoding == decoding) self->decoded();
                });
            }
        },
        "picture-thumbnails");
    return nullptr;
}

void PickerAlbum::decoded() {
    std::vector<std::pair<fs::path, ImageRef>> done;
    {
        std::lock_guard lock(_decoding->mutex);
        // Taken out under the lock so that the rest runs without it: the callback may call
        // thumbnail, which takes the same mutex.
        done.swap(_decoding->done);
        _decoding->posted = false;
    }
    // A new thumbnail counts as just used, so a fresh batch is not the first to be dropped.
    for (auto& [file, image] : done) _thumbnails[file] = Kept{std::move(image), ++_uses};
    // The ones asked for longest ago go first.
    while (_thumbnails.size() > kKeptThumbnails) {
        auto oldest = std::min_element(_thumbnails.begin(), _thumbnails.end(),
                                       [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
        _thumbnails.erase(oldest);
    }
    if (_thumbnailsArrived) _thumbnailsArrived();
}

}  // namespace platform::ui

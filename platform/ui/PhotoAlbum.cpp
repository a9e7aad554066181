#include "platform/ui/PhotoAlbum.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <system_error>

#include "platform/base/Format.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/RunLoop.h"
#include "platform/system/Home.h"

namespace platform::ui {

namespace fs = std::filesystem;

namespace {
struct AlbumState {
    std::mutex mutex;
    std::optional<fs::path> folder;
    double delay = 0;
    std::uint64_t counter = 0;
};
AlbumState& album() {
    static auto* s =
        base::withReset(new AlbumState(), base::ResetLayer::Ui, "photo album", [](AlbumState&) { resetPhotoAlbum(); });
    return *s;
}

bool isPicture(const fs::path& p) {
    auto ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg";
}
}  // namespace

fs::path photoAlbumFolder() {
    {
        std::lock_guard lock(album().mutex);
        if (album().folder) return *album().folder;
    }
    return fs::path(system::Home::photoAlbum());
}

void setPhotoAlbumFolder(fs::path folder) {
    std::lock_guard lock(album().mutex);
    album().folder = std::move(folder);
}

void setPhotoAlbumCompletionDelay(double seconds) {
    std::lock_guard lock(album().mutex);
    album().delay = std::max(0.0, seconds);
}

void writeImageToSavedPhotosAlbum(ImageRef image, PhotoAlbumCompletion completion) {
    std::optional<Error> error;
    if (!image) {
        error = Error{"PhotoAlbum", 1, "There is no picture to save."};
    } else {
        fs::path folder = photoAlbumFolder();
        std::error_code ec;
        fs::create_directories(folder, ec);
        std::uint64_t n;
        {
            std::lock_guard lock(album().mutex);
            n = ++album().counter;
        }
        // Names sort in saving order and never overwrite an earlier picture.
        fs::path file;
        for (int attempt = 0; attempt < 1000; ++attempt) {
            file = folder / base::format("IMG_%06d.png", int(n + attempt));
            if (!fs::exists(file, ec)) break;
        }
        if (!image->writePNG(file)) error = Error{"PhotoAlbum", 2, "The picture could not be written to the album."};
    }
    if (!completion) return;
    double delay;
    {
        std::lock_guard lock(album().mutex);
        delay = album().delay;
    }
    base::RunLoop::main().performAfter(delay, [completion = std::move(completion), image, error] { completion(image, error); });
}

std::vector<fs::path> savedPhotos() {
    std::vector<fs::path> out;
    std::error_code ec;
    for (auto& entry : fs::directory_iterator(photoAlbumFolder(), ec))
        if (entry.is_regular_file(ec) && isPicture(entry.path())) out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
}

void resetPhotoAlbum() {
    std::lock_guard lock(album().mutex);
    album().folder.reset();
    album().delay = 0;
}

}  // namespace platform::ui

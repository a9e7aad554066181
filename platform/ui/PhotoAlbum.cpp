#include "platform/ui/PhotoAlbum.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>
#include <string_view>
#include <system_error>

#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Strings.h"
#include "platform/system/Files.h"
#include "platform/system/Home.h"

namespace platform::ui {

namespace fs = std::filesystem;

namespace {
struct AlbumState {
    std::mutex mutex;
    std::optional<fs::path> folder;
    double delay = 0;
};
AlbumState& album() {
    // A reset forgets the folder and delay a run set.
    static auto* s = base::withReset(new AlbumState(), base::ResetLayer::Ui, "photo album", [](AlbumState& s) {
        std::lock_guard lock(s.mutex);
        s.folder.reset();
        s.delay = 0;
    });
    return *s;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The number of a saved picture's name ("IMG_001234.png" is 1234).
std::optional<std::uint64_t> savedNumber(std::string_view name) {
    if (!name.starts_with("IMG_")) return std::nullopt;
    name.remove_prefix(4);
    std::uint64_t n = 0;
    std::size_t i = 0;
    for (; i < name.size() && isDigit(name[i]); ++i) {
        // Every number up to the largest, none past it.
        std::uint64_t digit = std::uint64_t(name[i] - '0');
        if (n > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
        n = n * 10 + digit;
    }
    if (i == 0 || (i < name.size() && name[i] != '.')) return std::nullopt;
    return n;
}

// Names in the order a person reads them: runs of digits by their value, so
// "IMG_1000000" follows "IMG_999999" and the album stays in saving order.
bool readingOrder(const fs::path& a, const fs::path& b) {
    std::string x = a.filename().string(), y = b.filename().string();
    std::size_t i = 0, j = 0;
    while (i < x.size() && j < y.size()) {
        if (isDigit(x[i]) && isDigit(y[j])) {
            std::size_t i0 = i, j0 = j;
            while (i0 < x.size() && x[i0] == '0') ++i0;
            while (j0 < y.size() && y[j0] == '0') ++j0;
            std::size_t i1 = i0, j1 = j0;
            while (i1 < x.size() && isDigit(x[i1])) ++i1;
            while (j1 < y.size() && isDigit(y[j1])) ++j1;
            if (i1 - i0 != j1 - j0) return i1 - i0 < j1 - j0;
            if (int c = x.compare(i0, i1 - i0, y, j0, j1 - j0); c != 0) return c < 0;
            i = i1, j = j1;
        } else {
            if (x[i] != y[j]) return static_cast<unsigned char>(x[i]) < static_cast<unsigned char>(y[j]);
            ++i, ++j;
        }
    }
    if ((x.size() - i) != (y.size() - j)) return x.size() - i < y.size() - j;
    return a < b;
}

// Writes the picture under the first free name after every saved one (past
// the largest name, under the lowest free one), whole or not at all: a save
// never replaces a file, however many there are. Answers why it could not, if
// it could not.
std::optional<std::string> saveNew(const fs::path& folder, const std::vector<uint8_t>& png) {
    if (png.empty()) return "the picture cannot be encoded";
    std::error_code ec;
    if (!fs::create_directories(folder, ec) && ec) return ec.message();
    std::set<std::uint64_t> used;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (auto n = savedNumber(it->path().filename().string())) used.insert(*n);
    if (ec) return ec.message();
    auto lowestFree = [&] {
        std::uint64_t n = 1;
        for (auto u = used.lower_bound(1); u != used.end() && *u == n; ++u) ++n;
        return n;
    };
    auto after = [&](std::uint64_t n) { return n == std::numeric_limits<std::uint64_t>::max() ? lowestFree() : n + 1; };
    std::string_view bytes(reinterpret_cast<const char*>(png.data()), png.size());
    for (std::uint64_t next = after(used.empty() ? 0 : *used.rbegin());;) {
        fs::path file = folder / base::format("IMG_%06llu.png", static_cast<unsigned long long>(next));
        auto written = system::Files::writeNew(file.string(), bytes);
        if (written == system::Files::NewFile::Written) return std::nullopt;
        if (written == system::Files::NewFile::Failed) return std::string(std::strerror(errno));
        // Saved by someone else meanwhile: the next name.
        used.insert(next);
        next = after(next);
    }
}
}  // namespace

std::size_t removeUnfinishedSaves() {
    return system::Files::removeUnfinishedWrites(photoAlbumFolder().string(), [](std::string_view name) {
        return savedNumber(name).has_value() && hasPictureExtension(fs::path(std::string(name)));
    });
}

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
    fs::path folder = photoAlbumFolder();
    // Callers show nothing when a save fails: the log says why.
    if (!image) {
        error = Error{"PhotoAlbum", 1, "There is no picture to save."};
        base::logf("cannot save the picture to %s: there is no picture", folder.string());
    } else if (auto why = saveNew(folder, image->encodePNG())) {
        error = Error{"PhotoAlbum", 2, "The picture could not be written to the album."};
        base::logf("cannot save the picture to %s: %s", folder.string(), *why);
    }
    if (!completion) return;
    double delay;
    {
        std::lock_guard lock(album().mutex);
        delay = album().delay;
    }
    base::RunLoop::main().performAfter(delay, [completion = std::move(completion), image, error] { completion(image, error); });
}

bool hasPictureExtension(const fs::path& file) {
    auto ext = base::toLower(file.extension().string());
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".gif";
}

std::vector<fs::path> savedPhotos() {
    std::vector<fs::path> out;
    std::error_code ec;
    for (auto& entry : fs::directory_iterator(photoAlbumFolder(), ec))
        if (entry.is_regular_file(ec) && hasPictureExtension(entry.path())) out.push_back(entry.path());
    std::sort(out.begin(), out.end(), readingOrder);
    return out;
}

}  // namespace platform::ui

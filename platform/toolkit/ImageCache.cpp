/*
 * Looks pictures up by URL, first in memory and then in a file, and keeps what it decodes in
 * memory. The map of entries, the list in order of use and the running total describe the same set
 * of pictures, so they change together under one lock. Storing a picture adds to all three and
 * then evicts from the old end of the list until the total fits. Downloaded bytes go to disk by a
 * separate call and are decoded only when a later lookup misses in memory. The folder overrides
 * for local URLs have their own lock.
 */
#include "platform/toolkit/ImageCache.h"

#include <cstdint>
#include <fstream>
#include <vector>

#include "platform/base/Format.h"
#include "platform/base/MainThread.h"
#include "platform/base/ResetRegistry.h"
#include "platform/system/Files.h"
#include "platform/toolkit/ToolkitPaths.h"

namespace platform::toolkit {

namespace fs = std::filesystem;

namespace {
constexpr const char* kBundleScheme = "bundle://";
constexpr const char* kDocumentsScheme = "documents://";
// 25,165,824 bytes: a 320 x 480 picture costs 614,400, so 40 of them fit.
constexpr std::size_t kDefaultMaxBytes = 24u * 1024u * 1024u;

// Where "bundle://" and "documents://" resolve, when a test or the host says.
struct Folders {
    std::mutex mutex;
    // Unset means the default folders; a list that is set but empty means that nothing is
    // searched.
    std::optional<std::vector<fs::path>> bundle;
    std::optional<fs::path> documents;
};
Folders& folders() {
    // The object is created once and stays; a reset only empties the overrides in place, so
    // references to it remain valid.
    static auto* f = base::withReset(new Folders(), base::ResetLayer::Toolkit, "image folders", [](Folders& f) {
        std::lock_guard lock(f.mutex);
        f.bundle.reset();
        f.documents.reset();
    });
    return *f;
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A relative name that stays inside its folder: no "..", no absolute path.
std::optional<fs::path> safeRelative(const std::string& name) {
    // An empty name would resolve to the folder itself.
    if (name.empty()) return std::nullopt;
    fs::path p(name);
    // On Windows a path such as "C:x" or "\x" is not absolute yet still leaves the folder when
    // joined, hence the two extra tests.
    if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return std::nullopt;
    // Whole components are compared: "a..b.png" passes, while "a/../b.png" is refused even though
    // it would stay inside.
    for (auto& part : p)
        if (part == "..") return std::nullopt;
    return p;
}

// Decodes once from left to right: "a%20b" becomes "a b", and "%252e" becomes "%2e", not a dot. A
// percent sign without two hex digits after it is copied as it is, so stoi never sees text it
// would throw on.
std::string percentDecoded(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// Names the disk files, so the result must stay the same from run to run; with other constants,
// files already on disk would no longer be found. Overflow simply wraps, and reading bytes as
// unsigned gives one result whether or not char is signed.
std::uint64_t fnv1a(const std::string& s) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}
}  // namespace

ImageCache& ImageCache::shared() {
    static auto* cache = base::withReset(new ImageCache(), base::ResetLayer::Toolkit, "image cache", [](ImageCache& c) {
        // Files on disk survive a reset; only memory, the budget and the folder setting go back to
        // their defaults.
        c.removeAll(false);
        std::lock_guard lock(c._mutex);
        c._max = kDefaultMaxBytes;
        c._diskPath.clear();
        c._diskPathSet = false;
    });
    return *cache;
}

ImageCache::ImageCache() : _max(kDefaultMaxBytes) {}

std::size_t ImageCache::costOf(const graphics::Image& image) {
    // Widened before multiplying, so the product is not computed in int. A 100 x 100 picture costs
    // 40,000.
    return static_cast<std::size_t>(image.pixelWidth()) * static_cast<std::size_t>(image.pixelHeight()) * 4u;
}

bool ImageCache::isBundleURL(const std::string& url) { return startsWith(url, kBundleScheme); }
bool ImageCache::isDocumentsURL(const std::string& url) { return startsWith(url, kDocumentsScheme); }
bool ImageCache::isHTTPURL(const std::string& url) { return startsWith(url, "http://") || startsWith(url, "https://"); }

void ImageCache::setBundleFolders(std::vector<fs::path> bundleFolders) {
    auto& f = folders();
    std::lock_guard lock(f.mutex);
    f.bundle = std::move(bundleFolders);
}

void ImageCache::setDocumentsFolder(fs::path folder) {
    auto& f = folders();
    std::lock_guard lock(f.mutex);
    f.documents = std::move(folder);
}

// The folder list is copied under the lock and searched after it is released, so slow file checks
// do not hold up the setters.
std::optional<fs::path> ImageCache::filePathForURL(const std::string& url) {
    std::vector<fs::path> searched;
    std::string name;
    {
        auto& f = folders();
        std::lock_guard lock(f.mutex);
        if (isBundleURL(url)) {
            name = url.substr(std::char_traits<char>::length(kBundleScheme));
            searched = f.bundle ? *f.bundle : defaultBundleImageFolders();
        } else if (isDocumentsURL(url)) {
            name = url.substr(std::char_traits<char>::length(kDocumentsScheme));
            searched = {f.documents ? *f.documents : defaultDocumentsFolder()};
        } else {
            return std::nullopt;
        }
    }
    // The order matters. The query goes first, so an encoded "%3F" stays part of the name;
    // decoding comes before the check, so "%2e%2e/x.png" is seen as "../x.png" and refused.
    auto rel = safeRelative(percentDecoded(URLWithoutQuery(name)));
    if (!rel) return std::nullopt;
    for (auto& folder : searched) {
        // Joined to an empty folder, the name would be looked up in the working directory.
        if (folder.empty()) continue;
        fs::path candidate = folder / *rel;
        std::error_code ec;
        // The first folder that holds the file wins. An error while checking counts as not found
        // and does not throw.
        if (fs::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

// The fromDisk flag matters only for HTTP; bundle and documents files are read either way. URLs of
// other kinds are answered from memory alone.
ImageRef ImageCache::imageForURL(const std::string& url, bool fromDisk) {
    VORL_MAIN_THREAD_ONLY();
    {
        std::lock_guard lock(_mutex);
        auto it = _entries.find(url);
        if (it != _entries.end()) {
            touch(url);
            return it->second.image;
        }
    }
    std::shared_ptr<graphics::Image> image;
    if (isBundleURL(url) || isDocumentsURL(url)) {
        if (auto path = filePathForURL(url)) image = graphics::Image::fromFile(*path);
    } else if (fromDisk && isHTTPURL(url)) {
        auto path = diskPathForURL(url);
        if (!path.empty()) {
            // No larger than a picture may be, so a stray file cannot fill memory.
            auto file = system::Files::readOwnFile(path.string(), graphics::Image::maxFileBytes());
            if (file.state == system::Files::OwnFile::State::Read) image = graphics::Image::decode(file.bytes);
        }
    }
    // A failure is not remembered, so the next call tries the file again.
    if (!image) return nullptr;
    // The source is set while the picture is still writable here; from then on it is shared as
    // const.
    if (image->source().empty()) image->setSource(url);
    ImageRef ref = image;
    storeImage(ref, url);
    return ref;
}

bool ImageCache::hasImageForURL(const std::string& url, bool fromDisk) {
    {
        // Only asks, so the order of use does not change.
        std::lock_guard lock(_mutex);
        if (_entries.count(url)) return true;
    }
    // A file of the bundle or the Documents folder counts once it was read.
    if (isBundleURL(url) || isDocumentsURL(url)) return false;
    if (fromDisk && isHTTPURL(url)) {
        auto path = diskPathForURL(url);
        std::error_code ec;
        // Checks that a file exists, not that it decodes.
        return !path.empty() && fs::is_regular_file(path, ec);
    }
    return false;
}

void ImageCache::storeImage(const ImageRef& image, const std::string& url) {
    VORL_MAIN_THREAD_ONLY();
    if (!image || url.empty()) return;
    std::lock_guard lock(_mutex);
    // The old entry goes first, so its cost leaves the total and the URL never stands in the list
    // twice.
    if (auto it = _entries.find(url); it != _entries.end()) forget(it);
    std::size_t cost = costOf(*image);
    // The list node must exist before the entry, which keeps an iterator to it.
    _lru.push_front(url);
    _entries[url] = Entry{image, cost, _lru.begin()};
    _total += cost;
    evict();
}

void ImageCache::storeData(const std::string& bytes, const std::string& url) {
    VORL_MAIN_THREAD_ONLY();
    auto path = diskPathForURL(url);
    if (path.empty() || bytes.empty()) return;
    // An error here is not checked; if the folder is missing, opening the file below fails and
    // nothing is stored.
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    // Written aside, then renamed: a reader never sees half a picture.
    fs::path temp = path;
    // In the same folder, so the rename stays within one file system and can replace an earlier
    // file in one step.
    temp += ".part";
    {
        // The inner block closes the stream before the rename.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            out.close();
            fs::remove(temp, ec);
            return;
        }
    }
    fs::rename(temp, path, ec);
    if (ec) fs::remove(temp, ec);
}

void ImageCache::removeURL(const std::string& url, bool fromDisk) {
    VORL_MAIN_THREAD_ONLY();
    {
        std::lock_guard lock(_mutex);
        if (auto it = _entries.find(url); it != _entries.end()) forget(it);
    }
    // The path is derived from the URL's hash in the cache folder, so the file behind a bundle or
    // documents URL is not touched.
    if (fromDisk) {
        auto path = diskPathForURL(url);
        std::error_code ec;
        if (!path.empty()) fs::remove(path, ec);
    }
}

void ImageCache::removeAll(bool fromDisk) {
    VORL_MAIN_THREAD_ONLY();
    {
        std::lock_guard lock(_mutex);
        _entries.clear();
        _lru.clear();
        _total = 0;
    }
    if (fromDisk) {
        auto folder = diskCachePath();
        std::error_code ec;
        // Removes the folder with everything in it, so the cache needs a folder of its own.
        // storeData creates it again.
        if (!folder.empty()) fs::remove_all(folder, ec);
    }
}

void ImageCache::setMaxBytes(std::size_t bytes) {
    std::lock_guard lock(_mutex);
    _max = bytes;
    evict();
}

std::size_t ImageCache::maxBytes() const {
    std::lock_guard lock(_mutex);
    return _max;
}

std::size_t ImageCache::totalBytes() const {
    std::lock_guard lock(_mutex);
    return _total;
}

std::size_t ImageCache::count() const {
    std::lock_guard lock(_mutex);
    return _entries.size();
}

bool ImageCache::inMemory(const std::string& url) const {
    std::lock_guard lock(_mutex);
    return _entries.count(url) > 0;
}

void ImageCache::setDiskCachePath(const fs::path& folder) {
    std::lock_guard lock(_mutex);
    _diskPath = folder;
    _diskPathSet = true;
}

fs::path ImageCache::diskCachePath() const {
    std::lock_guard lock(_mutex);
    // The flag tells a folder deliberately set to empty from one that was never set.
    return _diskPathSet ? _diskPath : defaultImageCacheFolder();
}

fs::path ImageCache::diskPathForURL(const std::string& url) const {
    auto folder = diskCachePath();
    if (folder.empty()) return {};
    // Sixteen hex digits, zero-filled, so no character of the URL reaches the file name.
    return folder / base::format("%016llx", static_cast<unsigned long long>(fnv1a(url)));
}

void ImageCache::touch(const std::string& url) {
    auto it = _entries.find(url);
    if (it == _entries.end()) return;
    // Splicing moves the node without copying it, so the iterator kept in the entry stays valid.
    _lru.splice(_lru.begin(), _lru, it->second.lru);
}

// The newest picture stays even when it alone is over the budget, so that
// what was just asked for can be shown.
void ImageCache::evict() {
    while (_total > _max && _lru.size() > 1) forget(_entries.find(_lru.back()));
}

// The entry is erased last because its cost and list position are needed before that.
void ImageCache::forget(std::unordered_map<std::string, Entry>::iterator entry) {
    _total -= entry->second.cost;
    _lru.erase(entry->second.lru);
    _entries.erase(entry);
}

}  // namespace platform::toolkit

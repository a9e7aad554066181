#pragma once
#include <cstddef>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/graphics/Image.h"

namespace platform::toolkit {

using ImageRef = std::shared_ptr<const graphics::Image>;

// The process-wide image cache: a memory cache with a byte budget (the least
// recently used pictures leave first) and, for HTTP pictures, a disk cache in
// the data folder. "bundle://NAME" names an application resource (or a picture
// of the toolkit bundle's images folder), "documents://NAME" a file of the
// Documents folder; both are read from disk when first asked for. HTTP
// pictures come only through the request queue (`ImageLoader`). Main thread.
class ImageCache {
public:
    static ImageCache& shared();

    // The picture for the URL from memory; a bundle or documents URL is read
    // from its file on a miss, an HTTP URL from the disk cache when `fromDisk`.
    // None when it is not there or not a picture.
    ImageRef imageForURL(const std::string& url, bool fromDisk = true);
    // Whether the picture is cached: in memory, or for HTTP on disk when
    // `fromDisk`. Bundle and documents files count once they were read.
    bool hasImageForURL(const std::string& url, bool fromDisk = true);
    // Keeps a picture in memory under the URL (the newest use).
    void storeImage(const ImageRef& image, const std::string& url);
    // Keeps the bytes of an HTTP picture on disk.
    void storeData(const std::string& bytes, const std::string& url);

    void removeURL(const std::string& url, bool fromDisk = false);
    void removeAll(bool fromDisk = false);

    // Memory budget in bytes of decoded pixels (width * height * 4 each).
    void setMaxBytes(std::size_t bytes);
    std::size_t maxBytes() const;
    std::size_t totalBytes() const;
    std::size_t count() const;
    bool inMemory(const std::string& url) const;

    // Where HTTP pictures are kept; empty turns the disk cache off.
    void setDiskCachePath(const std::filesystem::path& folder);
    std::filesystem::path diskCachePath() const;
    std::filesystem::path diskPathForURL(const std::string& url) const;

    static bool isBundleURL(const std::string& url);
    static bool isDocumentsURL(const std::string& url);
    static bool isHTTPURL(const std::string& url);
    // The file a bundle or documents URL names; none for other URLs, a name
    // that climbs out of its folder, or a missing file.
    static std::optional<std::filesystem::path> filePathForURL(const std::string& url);

    // Folders that "bundle://" and "documents://" resolve in (set by tests and
    // the host; by default the application's bundle and Documents folder).
    static void setBundleFolders(std::vector<std::filesystem::path> folders);
    static void setDocumentsFolder(std::filesystem::path folder);

    static std::size_t costOf(const graphics::Image& image);

private:
    ImageCache();
    struct Entry {
        ImageRef image;
        std::size_t cost;
        std::list<std::string>::iterator lru;
    };
    // The caller holds the lock.
    void touch(const std::string& url);
    void evict();
    void forget(std::unordered_map<std::string, Entry>::iterator entry);

    mutable std::recursive_mutex _mutex;
    std::unordered_map<std::string, Entry> _entries;
    std::list<std::string> _lru;  // front: most recently used
    std::size_t _total = 0;
    std::size_t _max;
    std::filesystem::path _diskPath;
    bool _diskPathSet = false;
};

}  // namespace platform::toolkit

#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/UITypes.h"

namespace platform::ui {

// The user's pictures folder that the photo picker offers: the setting
// "picker.folder", else $XDG_PICTURES_DIR, else what the user's
// user-dirs.dirs names, else ~/Pictures.
std::filesystem::path picturesFolder();

// Files larger than this are no pictures the picker offers.
inline constexpr std::size_t kMaxPickedFileBytes = 32 * 1024 * 1024;

// One album of the photo picker: the pictures of a folder that can be read,
// newest first, each with a thumbnail 48 points on its longer side. Reading
// and thumbnails happen off the main thread; what is read so far is there to
// show, and a file that is not a picture, too large or unreadable is left out.
// Main thread only, apart from the reading it starts.
class PickerAlbum : public std::enable_shared_from_this<PickerAlbum> {
public:
    struct Picture {
        std::filesystem::path file;
        ImageRef thumbnail;
    };
    // The files an album looks at, in any order (called off the main thread).
    using Lister = std::function<std::vector<std::filesystem::path>()>;

    PickerAlbum(std::string name, Lister lister);
    // "Saved Photos": the photo album of the phone's home folder.
    static std::shared_ptr<PickerAlbum> savedPhotos();
    // "Pictures": the PNG, JPEG and GIF files of picturesFolder(), not its subfolders.
    static std::shared_ptr<PickerAlbum> pictures();

    const std::string& name() const { return _name; }
    const std::vector<Picture>& pictureList() const { return _pictures; }
    bool isLoading() const { return _loading; }

    // Reads the album again; `changed` runs on the main thread whenever
    // pictures have arrived and once at the end.
    void reload(std::function<void()> changed);

private:
    struct Reading;
    void arrived(const std::shared_ptr<Reading>& reading);

    std::string _name;
    Lister _lister;
    std::vector<Picture> _pictures;
    bool _loading = false;
    std::shared_ptr<Reading> _reading;
};

}  // namespace platform::ui

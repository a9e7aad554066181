#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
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

// One album of the photo picker: the pictures of a folder, newest first, as
// their headers tell them (a file whose header is no PNG, JPEG or GIF, that is
// too large or unreadable is left out), and a thumbnail 48 points on its
// longer side for each picture shown. The list is read off the main thread
// from each file's header only, and a thumbnail is decoded, off the main
// thread too, only when it is asked for; only the ones asked for last are
// kept, so a large folder costs no more memory than a small one. What is read
// so far is there to show. Main thread only, apart from the reading it starts.
class PickerAlbum : public std::enable_shared_from_this<PickerAlbum> {
public:
    struct Picture {
        std::filesystem::path file;
        int pixelWidth = 0, pixelHeight = 0;  // as its header says
    };
    // How many thumbnails are kept at most: a few screens of rows.
    static constexpr std::size_t kKeptThumbnails = 64;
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
    // pictures have arrived and once at the end of the list, and
    // `thumbnailsArrived` whenever thumbnails have (`changed` without it).
    // Both are kept until the next reload.
    void reload(std::function<void()> changed, std::function<void()> thumbnailsArrived = nullptr);

    // The thumbnail of the picture at `index` once it is decoded. Until then
    // none, and it is decoded (`changed` runs when it is there); none too for
    // a picture that does not decode.
    ImageRef thumbnail(std::size_t index);
    std::size_t thumbnailsKept() const { return _thumbnails.size(); }

private:
    struct Reading;
    struct Decoding;
    struct Kept {
        ImageRef image;
        std::uint64_t used = 0;
    };
    void arrived(const std::shared_ptr<Reading>& reading);
    void decoded();

    std::string _name;
    Lister _lister;
    std::vector<Picture> _pictures;
    bool _loading = false;
    std::shared_ptr<Reading> _reading;
    std::function<void()> _thumbnailsArrived;
    std::shared_ptr<Decoding> _decoding;
    std::map<std::filesystem::path, Kept> _thumbnails;
    std::uint64_t _uses = 0;
};

}  // namespace platform::ui

#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "platform/ui/UITypes.h"

namespace platform::ui {

// The phone's photo album: where pictures are saved, one PNG file each. The
// picker reads it as one of its albums (PickerAlbum::savedPhotos).

// The folder of the photo album: the one of the phone's home folder unless a
// test or the host set another.
std::filesystem::path photoAlbumFolder();
void setPhotoAlbumFolder(std::filesystem::path folder);

using PhotoAlbumCompletion = std::function<void(ImageRef image, std::optional<Error> error)>;
// Stores the picture as a new PNG file in the album folder, named after the
// last saved one ("IMG_001001.png" after "IMG_001000.png"; past the largest
// number, the lowest free one), written under a temporary name and renamed
// into place, never over a file; the completion (if any) runs on the main thread afterwards, with an
// error when there was no picture or it could not be written. Such a save is
// logged as "cannot save the picture to FOLDER: REASON".
void writeImageToSavedPhotosAlbum(ImageRef image, PhotoAlbumCompletion completion = {});
// Pictures in the album, oldest first (numbers in names by their value).
std::vector<std::filesystem::path> savedPhotos();
// Whether a file's name marks a picture an album lists: PNG, JPEG or GIF, the
// extension in any letter case.
bool hasPictureExtension(const std::filesystem::path& file);
// Removes the temporary copies of saves killed midway from the album folder;
// answers how many went. At a start, while nothing saves.
std::size_t removeUnfinishedSaves();
// Seconds between the write and its completion call (0 by default: the next turn).
void setPhotoAlbumCompletionDelay(double seconds);

}  // namespace platform::ui

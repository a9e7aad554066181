#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/NavigationController.h"
#include "platform/ui/UITypes.h"

namespace platform::ui {

// --- Photo album -----------------------------------------------------------

// The folder of the photo album: the one of the phone's home folder unless a
// test or the host set another.
std::filesystem::path photoAlbumFolder();
void setPhotoAlbumFolder(std::filesystem::path folder);

using PhotoAlbumCompletion = std::function<void(ImageRef image, std::optional<Error> error)>;
// Stores the picture as a new PNG file in the album folder; the completion
// (if any) runs on the main thread afterwards, with an error when there was
// no picture or it could not be written.
void writeImageToSavedPhotosAlbum(ImageRef image, PhotoAlbumCompletion completion = {});
// Pictures in the album, oldest first.
std::vector<std::filesystem::path> savedPhotos();
// Seconds between the write and its completion call (0 by default: the next turn).
void setPhotoAlbumCompletionDelay(double seconds);

// --- Image picker -------------------------------------------------------------

class ImagePickerController;

enum class ImagePickerSourceType : int { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };

class ImagePickerControllerDelegate : public NavigationControllerDelegate {
public:
    virtual void imagePickerControllerDidFinishPickingImageEditingInfo(ImagePickerController&, ImageRef /*image*/,
                                                                     const std::map<std::string, std::string>&) {}
    // The default closes the picker, as the platform does for a delegate that
    // does not answer.
    virtual void imagePickerControllerDidCancel(ImagePickerController& picker);
};

// Shows the pictures of the photo album as a list; a tap picks one.
class ImagePickerController : public NavigationController {
public:
    ImagePickerController();
    std::string className() const override { return "ImagePickerController"; }

    ImagePickerSourceType sourceType() const { return _sourceType; }
    void setSourceType(ImagePickerSourceType type) { _sourceType = type; }
    static bool isSourceTypeAvailable(ImagePickerSourceType type);
    bool allowsImageEditing() const { return _allowsEditing; }
    void setAllowsImageEditing(bool allows) { _allowsEditing = allows; }
    void setDelegate(WeakRef<ImagePickerControllerDelegate> delegate) { _pickerDelegate = std::move(delegate); }
    std::shared_ptr<ImagePickerControllerDelegate> pickerDelegate() const { return _pickerDelegate.lock(); }

    // The pictures offered.
    std::vector<std::filesystem::path> pictures() const;
    // Picks the picture in the file (any readable PNG or JPEG); false when it
    // cannot be read.
    bool pickImageAtPath(const std::filesystem::path& file);
    // The Cancel button.
    void cancel();
    // The picker on screen (presented and not dismissed), none when none is.
    static std::shared_ptr<ImagePickerController> current();

private:
    ImagePickerSourceType _sourceType = ImagePickerSourceType::PhotoLibrary;
    bool _allowsEditing = false;
    WeakRef<ImagePickerControllerDelegate> _pickerDelegate;
};

// --- System sounds ----------------------------------------------------------------

using SystemSoundID = std::uint32_t;
inline constexpr SystemSoundID kSystemSoundIDVibrate = 4095;
// Results of creating a sound.
inline constexpr int kSystemSoundNoError = 0;
inline constexpr int kSystemSoundErrorFileUnreadable = -43;
inline constexpr int kSystemSoundErrorUnsupportedFile = -1500;

// Makes a sound of a RIFF/WAVE file; answers an error code (and no id) for a
// file that cannot be read or is not RIFF/WAVE.
int createSystemSoundID(const std::filesystem::path& file, SystemSoundID* outSoundID);
// Plays without waiting; 4095 vibrates. Unknown ids play nothing.
void playSystemSound(SystemSoundID soundID);
int disposeSystemSoundID(SystemSoundID soundID);

struct SoundRecord {
    SystemSoundID id = 0;
    std::string path;  // empty for the vibration
    double time = 0;   // monotonic seconds
};
// What was made, played and disposed of, in order.
std::vector<SoundRecord> createdSounds();
std::vector<SoundRecord> playedSounds();
std::vector<SystemSoundID> disposedSounds();
// The host plays the bytes of each played sound (a window with audio).
void setSoundOutput(std::function<void(const std::string& path, const std::vector<std::uint8_t>& wav)> output);

// --- Movie player -------------------------------------------------------------------

enum class MovieScalingMode : int { None = 0, AspectFit = 1, AspectFill = 2, Fill = 3 };
enum class MovieControlMode : int { Default = 0, VolumeOnly = 1, Hidden = 2 };

inline constexpr const char* kMoviePlayerPlaybackDidFinishNotification = "MoviePlayerPlaybackDidFinish";
inline constexpr const char* kMoviePlayerContentPreloadDidFinishNotification = "MoviePlayerContentPreloadDidFinish";
inline constexpr const char* kMoviePlayerScalingModeDidChangeNotification = "MoviePlayerScalingModeDidChange";

// Plays a video or audio address full screen: records what it was asked and,
// while it plays, covers the screen with a black window naming the address
// and a Done button that ends the playback.
class MoviePlayerController : public std::enable_shared_from_this<MoviePlayerController> {
public:
    // None for an address that is not an absolute URL.
    static std::shared_ptr<MoviePlayerController> create(const std::string& contentURL);
    explicit MoviePlayerController(std::string contentURL);

    const std::string& contentURL() const { return _url; }
    int scalingMode() const { return _scalingMode; }
    void setScalingMode(int mode);
    int movieControlMode() const { return _controlMode; }
    void setMovieControlMode(int mode) { _controlMode = mode; }
    const Color& backgroundColor() const { return _background; }
    void setBackgroundColor(const Color& color) { _background = color; }
    double initialPlaybackTime() const { return _initialTime; }
    void setInitialPlaybackTime(double seconds) { _initialTime = seconds; }
    void play();
    void stop();
    bool isPlaying() const { return _playing; }
    // The end of playback: the player stops and the finish notice goes to
    // every observer.
    void finishPlayback();

    // Notices go through the default notification center (object: the player).
    // Players that were asked to play, in order.
    static std::vector<std::shared_ptr<MoviePlayerController>> playedPlayers();
    // The one playing now, none when none plays.
    static std::shared_ptr<MoviePlayerController> current();

private:
    std::string _url;
    int _scalingMode = 0;
    int _controlMode = 0;
    Color _background = Color::black();
    double _initialTime = 0;
    bool _playing = false;
    std::shared_ptr<Window> _window;
    std::weak_ptr<Window> _previousKey;
};

// Forgets album delay, sounds and players (between tests).
void resetMedia();

}  // namespace platform::ui

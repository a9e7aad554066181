#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UITypes.h"

namespace platform::media {
struct AudioBlock;
class Playback;
}

namespace platform::ui {

class Label;
class ProgressView;
class Button;
class View;

enum class MovieScalingMode : int { None = 0, AspectFit = 1, AspectFill = 2, Fill = 3 };
enum class MovieControlMode : int { Default = 0, VolumeOnly = 1, Hidden = 2 };

inline constexpr const char* kMoviePlayerPlaybackDidFinishNotification = "MoviePlayerPlaybackDidFinish";
inline constexpr const char* kMoviePlayerContentPreloadDidFinishNotification = "MoviePlayerContentPreloadDidFinish";
inline constexpr const char* kMoviePlayerScalingModeDidChangeNotification = "MoviePlayerScalingModeDidChange";
// User info of the finish notice: why it ended (a MovieFinishReason) and, for
// an error, the error's text.
inline constexpr const char* kMoviePlayerPlaybackDidFinishReasonKey = "MoviePlayerPlaybackDidFinishReason";
inline constexpr const char* kMoviePlayerPlaybackErrorKey = "MoviePlayerPlaybackError";
enum class MovieFinishReason : int { PlaybackEnded = 0, PlaybackError = 1, UserExited = 2 };

// Plays a video or audio address (http, https or a file of the application's
// bundle) full screen in a window of its own: the frames drawn with the scaling
// mode over the background colour, the controls of the control mode, the sound
// through the host's sound output. Made and used on the main thread, which
// debug builds check.
class MoviePlayerController : public std::enable_shared_from_this<MoviePlayerController> {
public:
    // None for an address that is not an absolute URL.
    static std::shared_ptr<MoviePlayerController> create(const std::string& contentURL);
    explicit MoviePlayerController(std::string contentURL);
    ~MoviePlayerController();

    const std::string& contentURL() const { return _url; }
    // Aspect fit unless set: the whole picture as large as the screen allows.
    int scalingMode() const { return _scalingMode; }
    // The scaling-mode notice goes out when the mode changes.
    void setScalingMode(int mode);
    int movieControlMode() const { return _controlMode; }
    void setMovieControlMode(int mode) { _controlMode = mode; }
    const Color& backgroundColor() const { return _background; }
    void setBackgroundColor(const Color& color) { _background = color; }
    // Where the next play starts; past the end that playback ends at once.
    double initialPlaybackTime() const { return _initialTime; }
    void setInitialPlaybackTime(double seconds) { _initialTime = seconds; }
    void play();
    // Ends the playback without a notice.
    void stop();
    bool isPlaying() const { return _playing; }
    // The end of playback: the player stops and the finish notice goes to
    // every observer (as when the stream has played to its end).
    void finishPlayback();

    // Seconds into the stream, and its length once known (0 before).
    double currentPlaybackTime() const;
    double duration() const;
    bool isPaused() const;
    void setPaused(bool paused);
    // Sound level, 0 to 1 (1 by default).
    float volume() const { return _volume; }
    void setVolume(float volume);
    // The picture on screen now; none before the first frame and for sound.
    std::shared_ptr<const graphics::Image> currentFrame() const;

    // The players playing now, in the order they began. A player is held
    // while it plays, and afterwards only by whoever keeps it.
    static std::vector<std::shared_ptr<MoviePlayerController>> playingPlayers();
    // The one playing now, none when none plays.
    static std::shared_ptr<MoviePlayerController> current();

private:
    void finishWith(MovieFinishReason reason, const std::string& error);
    void buildWindow();
    void updateControls();
    void playSound(const media::AudioBlock& block);
    std::string _url;
    int _scalingMode = int(MovieScalingMode::AspectFit);
    int _controlMode = 0;
    Color _background = Color::black();
    double _initialTime = 0;
    float _volume = 1;
    bool _playing = false;
    std::shared_ptr<media::Playback> _playback;
    std::shared_ptr<Window> _window;
    std::shared_ptr<View> _movieView;
    std::shared_ptr<Label> _elapsed, _remaining;
    std::shared_ptr<ProgressView> _bar;
    std::shared_ptr<Button> _pause;
    std::shared_ptr<View> _volumeControl;
    std::weak_ptr<Window> _previousKey;
};

}  // namespace platform::ui

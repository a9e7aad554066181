#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UITypes.h"

namespace platform::ui {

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

// Forgets the players that played.
void resetMoviePlayers();

}  // namespace platform::ui

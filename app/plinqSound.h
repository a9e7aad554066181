#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/SystemSound.h"

// Plays a short sound file of the application's resources through the
// system sound services, and makes the device vibrate.
class plinqSound {
public:
    plinqSound() = default;
    // initWithFileName: the file that `play` plays, such as "beep.wav".
    explicit plinqSound(const std::string& fileName);
    ~plinqSound();
    plinqSound(const plinqSound&) = delete;
    plinqSound& operator=(const plinqSound&) = delete;

    // The file that `play` plays.
    std::optional<std::string> sndFileToPlay;
    void setSndFileToPlay(const std::optional<std::string>& name) { sndFileToPlay = name; }

    void play();
    // "name.type": the resource before the first dot, of the type after it.
    // A text without a dot, or starting with one, plays nothing.
    void playSound(const std::string& fileName);
    void playSound(const std::string& resourceName, const std::string& resourceType);
    void vibrate();

    // The last sound made; 0 before any.
    platform::ui::SystemSoundID soundID() const { return _soundID; }

private:
    platform::ui::SystemSoundID _soundID = 0;
    // Every sound made, disposed of with the player (disposing stops a sound,
    // so an earlier one is not cut off by the next).
    std::vector<platform::ui::SystemSoundID> _madeSounds;
};

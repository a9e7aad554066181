/*
 * Splits a file name into resource and type, looks it up in the main bundle, makes a new system
 * sound from the path and plays it. Every id made stays in one list until the destructor disposes
 * of it, so replaying a file adds another id each time.
 */
#include "app/plinqSound.h"

#include "platform/base/Log.h"
#include "platform/system/Bundle.h"

plinqSound::plinqSound(const std::string& fileName) : sndFileToPlay(fileName) {}

plinqSound::~plinqSound() {
    for (auto id : _madeSounds) platform::ui::disposeSystemSoundID(id);
}

void plinqSound::play() {
    if (sndFileToPlay) playSound(*sndFileToPlay);
}

void plinqSound::playSound(const std::string& fileName) {
    auto dot = fileName.find('.');
    if (dot == std::string::npos || dot == 0) return;
    playSound(fileName.substr(0, dot), fileName.substr(dot + 1));
}

void plinqSound::playSound(const std::string& resourceName, const std::string& resourceType) {
    auto bundle = platform::system::Bundle::main();
    auto path = bundle ? bundle->pathForResource(resourceName, resourceType) : std::nullopt;
    if (!path) return;
    platform::ui::SystemSoundID id = 0;
    int error = platform::ui::createSystemSoundID(*path, &id);
    if (error != platform::ui::kSystemSoundNoError) {
        platform::base::logf("Error %d loading sound at path: %@", error, resourceName);
        return;
    }
    // A failed load has returned by now, so soundID() keeps the last sound that was made.
    _soundID = id;
    _madeSounds.push_back(id);
    platform::ui::playSystemSound(_soundID);
}

void plinqSound::vibrate() { platform::ui::playSystemSound(platform::ui::kSystemSoundIDVibrate); }

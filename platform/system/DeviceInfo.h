#pragma once
#include <string>

namespace platform::system {

// Posted (object: none) when the orientation changes while notices are generated.
inline constexpr const char* kDeviceOrientationDidChangeNotification = "DeviceOrientationDidChange";

enum DeviceOrientation : int {
    DeviceOrientationUnknown = 0,
    DeviceOrientationPortrait = 1,
    DeviceOrientationPortraitUpsideDown = 2,
    DeviceOrientationLandscapeLeft = 3,
    DeviceOrientationLandscapeRight = 4,
    DeviceOrientationFaceUp = 5,
    DeviceOrientationFaceDown = 6,
};

// What the phone is (identifier, name, model, system version) and how it is held
// (orientation); not the host's scripted phone, which is host::Device.
class DeviceInfo {
public:
    // The `device.id` setting when not empty; else an identifier made once and kept in
    // <home>/Library/DeviceIdentifier (40 lower-case hex digits), or in memory for the
    // rest of the process when it cannot be stored there. A file there that is not an
    // identifier is moved aside as "DeviceIdentifier.bad".
    static std::string uniqueIdentifier();
    static std::string name();           // setting device.name (may hold & = ")
    static std::string model();          // setting device.model
    static std::string systemVersion();  // setting device.systemVersion

    // Portrait at start.
    static DeviceOrientation orientation();
    // Turns the device (host: rotate); values outside 0-6 are ignored. Posts the
    // did-change notice on the calling thread when the orientation changed and notices
    // are being generated.
    static void setOrientation(int orientation);
    // Nested: notices flow while begins outnumber ends.
    static void beginGeneratingOrientationNotifications();
    static void endGeneratingOrientationNotifications();
};

}  // namespace platform::system

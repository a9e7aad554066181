#pragma once

namespace platform::system {

// Notices of the application's state, posted by the application object (object: the
// application) through the default notification center on the main thread.
inline constexpr const char* kApplicationWillResignActiveNotification = "ApplicationWillResignActive";
inline constexpr const char* kApplicationDidBecomeActiveNotification = "ApplicationDidBecomeActive";
inline constexpr const char* kApplicationWillTerminateNotification = "ApplicationWillTerminate";

}  // namespace platform::system

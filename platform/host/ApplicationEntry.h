#pragma once

// The application's entry point, under a name the host's own `main` can call.
//
// The application library defines it: it starts the application framework
// with its delegate and returns the framework's result,
//
//     int vorlApplicationMain(int argc, char** argv) {
//         return platform::ui::applicationMain(argc, argv, [] { return std::make_shared<AppDelegate>(); });
//     }
//
// and marks its CMake target so that `vorl` links it and calls it:
//
//     set_property(TARGET app PROPERTY VORL_APPLICATION_MAIN ON)
//
// A plain function call keeps the linker from dropping the application out
// of its static library. Without a marked target, `vorl` runs a small demo.
int vorlApplicationMain(int argc, char** argv);

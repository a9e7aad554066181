/*
 * Hands the command line to the platform with a factory that makes the AppDelegate.
 */
#include <memory>

#include "app/AppDelegate.h"
#include "platform/host/ApplicationEntry.h"
#include "platform/ui/Application.h"

int vorlApplicationMain(int argc, char** argv) {
    return platform::ui::applicationMain(argc, argv, [] { return std::make_shared<AppDelegate>(); });
}

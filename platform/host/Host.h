#pragma once
#include "platform/ui/Application.h"

namespace platform::host {

// The process: reads the command line, prepares the phone (home folder,
// resources, settings) and runs the application in the desktop window or,
// with --headless, under a script on the virtual clock. Returns the exit
// status.
int runHost(int argc, char** argv, ui::DelegateFactory makeDelegate);

// Makes platform::ui::applicationMain run the host.
void installHost();

}  // namespace platform::host

#pragma once
#include <functional>
#include <string>

#include "platform/host/StoreEntry.h"
#include "platform/ui/Application.h"

namespace platform::host {

// What a program hands the host to run.
struct Program {
    // Makes the application's delegate; empty: an application without a delegate.
    ui::DelegateFactory makeDelegate;
    // The content store's entry of `store URL` and `store-screens`; empty: the
    // program has no store.
    StoreEntry store;
    // Whether a screen of the application answers a URL handed in (`open URL`);
    // empty: every URL is taken.
    std::function<bool(const std::string& url)> opensScreenFor;
};

// The process: reads the command line, prepares the phone (home folder,
// resources, settings) and runs the program's application in the desktop
// window or, with --headless, under a script on the virtual clock. Returns
// the exit status.
int runHost(int argc, char** argv, Program program);

}  // namespace platform::host

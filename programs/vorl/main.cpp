// The `vorl` program: the gallery application and the content store, run by
// the platform's host (the desktop window, or headless under a script).
#include <memory>

#include "app/AppDelegate.h"
#include "platform/host/Host.h"
#include "platform/toolkit/Navigator.h"
#include "programs/vorl/StoreAdapter.h"

int main(int argc, char** argv) {
    platform::host::Program program;
    program.makeDelegate = [] { return std::make_shared<AppDelegate>(); };
    program.store = vorl::storeEntry();
    program.opensScreenFor = [](const std::string& url) {
        return platform::toolkit::Navigator::shared()->opensScreenFor(url);
    };
    return platform::host::runHost(argc, argv, std::move(program));
}

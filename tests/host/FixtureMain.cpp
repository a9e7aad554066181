// The host (command line, window, headless driver) running the fixture application.
#include "FixtureApp.h"
#include "platform/host/Host.h"

int main(int argc, char** argv) {
    platform::host::installHost();
    return platform::ui::applicationMain(argc, argv, fixture::delegateFactory());
}

/*
 * Installs the host, sets the store entry if the build has one, then passes the command line to
 * the application's own main or, without one, to the demo delegate.
 */
#include "platform/host/Host.h"

#ifdef VORL_STORE_ENTRY
#include "platform/host/StoreEntry.h"
#endif

#ifdef VORL_APPLICATION_MAIN
#include "platform/host/ApplicationEntry.h"
#else
#include "platform/host/DemoDelegate.h"
#endif

int main(int argc, char** argv) {
    platform::host::installHost();
#ifdef VORL_STORE_ENTRY
    platform::host::setStoreEntry(vorlStoreEntry());
#endif
#ifdef VORL_APPLICATION_MAIN
    return vorlApplicationMain(argc, argv);
#else
    return platform::ui::applicationMain(argc, argv, platform::host::demoDelegateFactory());
#endif
}

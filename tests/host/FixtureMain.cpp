// The host (command line, window, headless driver) running the fixture application.
#include "FixtureApp.h"
#include "platform/host/Host.h"

int main(int argc, char** argv) { return platform::host::runHost(argc, argv, {fixture::delegateFactory(), {}, {}}); }

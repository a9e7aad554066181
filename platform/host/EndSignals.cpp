/*
 * Installing points three signals at one handler that stores the signal's number in a process-wide
 * variable; the run's loop polls it between steps, and nothing here sets it back to 0.
 */
#include "platform/host/EndSignals.h"

#include <signal.h>

#include <csignal>
#include <initializer_list>

namespace platform::host {

namespace {
// A handler may write this type in one piece; volatile makes each poll read it afresh.
volatile std::sig_atomic_t gReceived = 0;

void noteSignal(int signal) { gReceived = signal; }
}  // namespace

void EndSignals::install() {
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    // Calls under way go on; the default comes back for a second signal.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

int EndSignals::received() { return gReceived; }

const char* EndSignals::name(int signal) {
    switch (signal) {
        case SIGTERM: return "SIGTERM";
        case SIGINT: return "SIGINT";
        case SIGHUP: return "SIGHUP";
        default: return "a signal";
    }
}

}  // namespace platform::host

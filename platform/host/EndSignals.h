#pragma once

namespace platform::host {

// SIGTERM, SIGINT and SIGHUP end a run as a normal end does, in the window
// and headless alike: the handler only notes the signal, and the run's loop
// (the window's, the script's) ends at its next turn, so the application
// terminates (settings saved) and the engine ends (its profile removed). A
// second signal of the same kind, while the run ends, ends the program at once.
class EndSignals {
public:
    // Installs the handlers; the program's start, before the window's library
    // (which then keeps them).
    static void install();
    // The signal that asked to end; 0 while none did.
    static int received();
    // "SIGTERM", "SIGINT", "SIGHUP", or "a signal".
    static const char* name(int signal);
};

}  // namespace platform::host

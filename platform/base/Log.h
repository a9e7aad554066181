#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Format.h"

namespace platform::base {

// The system log: free-text lines, never shown to the user. Lines go to
// standard error (unless echo is off) and are kept so tests and the host can
// read them back. A message's control characters are escaped (a newline
// reads "\n", an escape "\x1b"), so one message is one line. A record longer
// than kMaxRecordBytes is cut there, saying its length; the log keeps at most
// kMaxKeptLines lines and kMaxKeptBytes bytes, the older half going first.
class Log {
public:
    static constexpr std::size_t kMaxRecordBytes = 8 * 1024;
    static constexpr std::size_t kMaxKeptLines = 100000;
    static constexpr std::size_t kMaxKeptBytes = 16 * 1024 * 1024;

    static void write(std::string_view message);
    static std::string escape(std::string_view text);
    static std::vector<std::string> lines();
    static void clear();
    static void setEcho(bool echo);
    // True when some kept line contains the text.
    static bool contains(std::string_view text);

    // Standard output, for the few texts the system prints there (no line break
    // added); what was printed is kept for tests and the host.
    static void printStdout(std::string_view text);
    static std::string stdoutText();
    static void clearStdout();
};

template <typename... Args>
void logf(std::string_view fmt, const Args&... args) {
    Log::write(format(fmt, args...));
}

inline void log(std::string_view line) { Log::write(line); }

}  // namespace platform::base

/*
 * Keeps the log and the text printed to standard output in one process-wide state under one mutex.
 * A message is escaped if it holds control characters, then cut to the record bound, then stored
 * and, with the echo on, written to standard error. Readers get copies or a yes or no, never a
 * reference into the state. The rewriting of format patterns is separate and shares nothing with
 * it.
 */
#include "platform/base/Log.h"

#include <cstdio>
#include <mutex>

#include "platform/base/ResetRegistry.h"

namespace platform::base {

namespace {
struct LogState {
    std::mutex mutex;
    std::vector<std::string> lines;
    // Must equal the summed sizes in lines, as the byte bound in write relies on it; change both
    // under the same lock.
    std::size_t bytes = 0;  // of the kept lines
    std::string out;
    bool echo = true;
};
LogState& state() {
    // The echo is the program's choice, not a test's state: it stays.
    static auto* s = withReset(new LogState(), ResetLayer::Base, "log", [](LogState& s) {
        std::lock_guard lock(s.mutex);
        s.lines.clear();
        s.bytes = 0;
        s.out.clear();
    });
    return *s;
}

// A record longer than the bound keeps its head and says how long it was; the
// cut never splits a character of UTF-8.
std::string bounded(std::string line) {
    if (line.size() <= Log::kMaxRecordBytes) return line;
    std::size_t total = line.size();
    // line[keep] is the first byte to go. If bytes 8191 and 8192 are C3 A9, the loop steps back to
    // 8191 and the whole character is dropped.
    std::size_t keep = Log::kMaxRecordBytes;
    while (keep > 0 && (static_cast<unsigned char>(line[keep]) & 0xc0) == 0x80) --keep;
    line.resize(keep);
    line += "... [cut: the record was " + std::to_string(total) + " bytes]";
    return line;
}

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }
// The C1 controls in UTF-8: C2 80 to C2 9F.
bool isC1At(std::string_view text, std::size_t i) {
    return static_cast<unsigned char>(text[i]) == 0xc2 && i + 1 < text.size() &&
           static_cast<unsigned char>(text[i + 1]) >= 0x80 && static_cast<unsigned char>(text[i + 1]) <= 0x9f;
}
}  // namespace

std::string Log::escape(std::string_view text) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (isControl(c)) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else if (isC1At(text, i)) {
            auto d = static_cast<unsigned char>(text[++i]);
            out += "\\u00";
            out += hex[d >> 4];
            out += hex[d & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void Log::write(std::string_view message) {
    // Whatever a message carries (a server's text included), it is one
    // record on one line: nobody can forge the next one.
    bool plain = true;
    for (std::size_t i = 0; i < message.size() && plain; ++i)
        plain = !isControl(static_cast<unsigned char>(message[i])) && !isC1At(message, i);
    std::string line = bounded(plain ? std::string(message) : escape(message));
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Past either bound the older half goes, by lines or by bytes.
    if (s.lines.size() >= kMaxKeptLines || s.bytes + line.size() > kMaxKeptBytes) {
        // At least half the lines go, and more while the rest plus the new line exceeds half the
        // byte bound. 100,000 short lines lose 50,000; dropping this much at once keeps the costly
        // erase at the front rare.
        std::size_t drop = 0, dropped = 0;
        while (drop < s.lines.size() &&
               (drop < s.lines.size() / 2 || s.bytes - dropped + line.size() > kMaxKeptBytes / 2))
            dropped += s.lines[drop++].size();
        s.lines.erase(s.lines.begin(), s.lines.begin() + std::ptrdiff_t(drop));
        s.bytes -= dropped;
    }
    // Echoing under the lock keeps standard error in the same order as the kept lines.
    if (s.echo) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    }
    s.bytes += line.size();
    s.lines.push_back(std::move(line));
}

std::vector<std::string> Log::lines() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.lines;
}

void Log::clear() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.lines.clear();
    s.bytes = 0;
}

void Log::setEcho(bool echo) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.echo = echo;
}

bool Log::contains(std::string_view text) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Searches lines as stored, escaped and cut, so a raw newline is not found.
    for (const auto& l : s.lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

void Log::printStdout(std::string_view text) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Trimming comes before the append, so the kept text can pass 1 MiB by the length of the last
    // one.
    if (s.out.size() > (1u << 20)) s.out.erase(0, s.out.size() / 2);
    s.out.append(text);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

std::string Log::stdoutText() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.out;
}

void Log::clearStdout() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.out.clear();
}

std::string printfPattern(std::string_view fmt) {
    std::string out;
    out.reserve(fmt.size());
    for (std::size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] == '%' && i + 1 < fmt.size()) {
            if (fmt[i + 1] == '@') {
                out += "%s";
                ++i;
                continue;
            }
            // Copies the pair whole, so in "%%@" the second percent sign is not taken as the start
            // of "%@".
            if (fmt[i + 1] == '%') {
                out += "%%";
                ++i;
                continue;
            }
        }
        out += fmt[i];
    }
    return out;
}

}  // namespace platform::base

#include "platform/web/Engine.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/base/Log.h"
#include "platform/base/ProcessWide.h"
#include "platform/base/Strings.h"
#include "platform/json/Reader.h"
#include "platform/json/Writer.h"
#include "platform/system/Settings.h"

namespace platform::web {

namespace fs = std::filesystem;

namespace {

bool isExecutable(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

Reply endedReply() { return Reply{{}, WebError::of(WebError::Code::EngineEnded)}; }

// Every process of the machine that has not ended, with its parent.
std::map<pid_t, pid_t> liveParents() {
    std::map<pid_t, pid_t> parents;
    std::error_code ec;
    for (auto& entry : fs::directory_iterator("/proc", ec)) {
        std::string name = entry.path().filename();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (state != 'Z') parents[pid_t(std::stol(name))] = ppid;
    }
    return parents;
}

}  // namespace

struct Engine::Impl {
    // Held through a start or a stop, so that one never meets the other half
    // done and the reader is joined by one of them only.
    std::mutex lifecycle;
    mutable std::mutex mutex;
    std::condition_variable ended;
    bool running = false;
    std::uint64_t runs = 0;  // starts so far
    pid_t pid = -1;
    int toEngine = -1;
    int fromEngine = -1;
    int errors = -1;
    std::string profile;
    std::thread reader;
    std::uint64_t nextId = 1;
    std::map<std::uint64_t, ReplyHandler> pending;
    std::map<std::string, EventHandler> listeners;
    std::mutex writeMutex;
    bool atExitRegistered = false;
    std::atomic<bool> exiting{false};
    // VORL_WEB_TRACE=1 prints the protocol's messages to stderr.
    bool trace = std::getenv("VORL_WEB_TRACE") != nullptr;
    static double traceSeconds() {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }

    void log(const std::string& line) {
        if (!exiting) base::log(line);
    }

    void writeMessage(const std::string& text) {
        if (trace) std::fprintf(stderr, "%.3f >> %.200s\n", traceSeconds(), text.c_str());
        std::lock_guard lock(writeMutex);
        int fd;
        {
            std::lock_guard l(mutex);
            fd = toEngine;
        }
        if (fd < 0) return;
        const char* p = text.c_str();
        std::size_t left = text.size() + 1;  // with its NUL
        while (left > 0) {
            ssize_t n = ::write(fd, p, left);
            if (n < 0) {
                if (errno == EINTR) continue;
                return;  // the reader sees the engine go
            }
            p += n;
            left -= std::size_t(n);
        }
    }

    void dispatch(std::string_view text) {
        if (trace)
            std::fprintf(stderr, "%.3f << %.*s\n", traceSeconds(), int(std::min<std::size_t>(text.size(), 200)), text.data());
        auto message = json::Reader::parse(text);
        if (!message || !message->isObject()) return;
        if (auto* id = message->member("id"); id && id->integer()) {
            ReplyHandler handler;
            {
                std::lock_guard lock(mutex);
                auto it = pending.find(std::uint64_t(*id->integer()));
                if (it == pending.end()) return;
                handler = std::move(it->second);
                pending.erase(it);
            }
            Reply reply;
            if (auto* error = message->member("error")) {
                auto* m = error->member("message");
                reply.error = WebError{WebError::Code::CommandFailed, m && m->string() ? *m->string() : "error"};
            } else if (auto* result = message->member("result")) {
                reply.result = std::move(*const_cast<json::Value*>(result));
            }
            if (handler) handler(std::move(reply));
            return;
        }
        auto* method = message->member("method");
        if (!method || !method->string()) return;
        std::string session;
        if (auto* s = message->member("sessionId"); s && s->string()) session = *s->string();
        EventHandler handler;
        {
            std::lock_guard lock(mutex);
            auto it = listeners.find(session);
            if (it == listeners.end()) return;
            handler = it->second;
        }
        Event event{*method->string(), {}};
        if (auto* params = message->member("params")) event.params = std::move(*const_cast<json::Value*>(params));
        handler(event);
    }

    // The engine's stderr: only its own error lines reach the log, a few at most.
    void logErrors(std::string& buffer, int& logged) {
        std::size_t nl;
        while ((nl = buffer.find('\n')) != std::string::npos) {
            std::string line = buffer.substr(0, nl);
            buffer.erase(0, nl + 1);
            if (logged < 20 && (line.find(":ERROR:") != std::string::npos || line.find(":FATAL:") != std::string::npos)) {
                ++logged;
                log("web engine: " + line.substr(0, 300));
            }
        }
        if (buffer.size() > 65536) buffer.clear();
    }

    void readLoop(int in, int err, pid_t child) {
        std::string buffer, errBuffer;
        int logged = 0;
        char chunk[65536];
        for (;;) {
            pollfd fds[2] = {{in, POLLIN, 0}, {err, POLLIN, 0}};
            int n = ::poll(fds, err >= 0 ? 2 : 1, -1);
            if (n < 0) {
                if (errno == EINTR) continue;
                break;
            }
            if (err >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
                ssize_t got = ::read(err, chunk, sizeof chunk);
                if (got <= 0) {
                    ::close(err);
                    err = -1;
                } else {
                    errBuffer.append(chunk, std::size_t(got));
                    logErrors(errBuffer, logged);
                }
            }
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                ssize_t got = ::read(in, chunk, sizeof chunk);
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) break;
                std::size_t from = buffer.size();
                buffer.append(chunk, std::size_t(got));
                std::size_t start = 0, zero;
                while ((zero = buffer.find('\0', from)) != std::string::npos) {
                    dispatch(std::string_view(buffer).substr(start, zero - start));
                    start = zero + 1;
                    from = start;
                }
                buffer.erase(0, start);
            }
        }
        if (err >= 0) ::close(err);
        finish(child);
    }

    // The engine went away (it ended, crashed, or was stopped): every waiting
    // caller hears so, and its processes and profile are cleaned up.
    void finish(pid_t child) {
        std::map<std::uint64_t, ReplyHandler> replies;
        std::map<std::string, EventHandler> sessions;
        std::string folder;
        {
            // No write may be under way on the pipe being closed (its number could be reused).
            std::lock_guard writing(writeMutex);
            std::lock_guard lock(mutex);
            running = false;
            replies.swap(pending);
            sessions.swap(listeners);
            if (toEngine >= 0) ::close(toEngine);
            if (fromEngine >= 0) ::close(fromEngine);
            toEngine = fromEngine = -1;
            folder = profile;
            profile.clear();
            pid = -1;
        }
        ::kill(child, SIGKILL);
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        // Its helpers end as their pipes to it close; give them a moment before the folder goes.
        for (int i = 0; i < 50 && hasChildrenOf(child); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::error_code ec;
        if (!folder.empty()) fs::remove_all(folder, ec);
        for (auto& [id, handler] : replies)
            if (handler) handler(endedReply());
        for (auto& [session, handler] : sessions)
            if (handler) handler(Event{"Engine.ended", {}});
        ended.notify_all();
    }

    static bool hasChildrenOf(pid_t parent) {
        for (auto& [pid, ppid] : liveParents())
            if (ppid == parent) return true;
        return false;
    }
};

Engine& Engine::shared() {
    return base::sharedNeverReset<Engine>([] { return new Engine(); });
}

Engine::Engine() : _impl(new Impl()) {}

std::string Engine::findProgram() {
    if (auto set = system::Settings::find("web.engine"); set && !set->empty())
        return isExecutable(*set) ? *set : std::string();
    // The packaged program itself: its wrapper script adds flags of its own.
    if (isExecutable("/usr/lib/chromium/chromium")) return "/usr/lib/chromium/chromium";
    if (const char* path = std::getenv("PATH")) {
        for (auto& dir : base::split(path, ":")) {
            std::string candidate = (dir.empty() ? "." : dir) + "/chromium";
            if (isExecutable(candidate)) return candidate;
        }
    }
    return {};
}

bool Engine::isRunning() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->running;
}

std::uint64_t Engine::run() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->running ? _impl->runs : 0;
}

std::optional<WebError> Engine::start() {
    std::lock_guard starting(_impl->lifecycle);
    std::unique_lock lock(_impl->mutex);
    if (_impl->running) return std::nullopt;
    if (_impl->reader.joinable()) {
        // The last engine has ended; its reader is finishing.
        lock.unlock();
        _impl->reader.join();
        lock.lock();
    }
    using Code = WebError::Code;
    std::string program = findProgram();
    if (program.empty()) return WebError::of(Code::EngineNotFound);
    std::string pattern = (fs::temp_directory_path() / "vorl-web-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return WebError{Code::EngineNotStarted, "The web engine's profile folder could not be made."};
    std::vector<std::string> args = {program,
                                     "--headless=new",
                                     "--remote-debugging-pipe",
                                     "--user-data-dir=" + pattern,
                                     "--no-first-run",
                                     "--no-default-browser-check",
                                     "--disable-extensions",
                                     "--disable-component-extensions-with-background-pages",
                                     "--disable-component-update",
                                     "--disable-background-networking",
                                     "--disable-sync",
                                     "--disable-default-apps",
                                     "--disable-domain-reliability",
                                     "--disable-client-side-phishing-detection",
                                     "--disable-breakpad",
                                     "--no-pings",
                                     "--deny-permission-prompts",
                                     "--disable-notifications",
                                     // Back and forward then load again, so each move is a load.
                                     "--disable-features=BackForwardCache,Translate,MediaRouter,OptimizationHints,"
                                     "DialMediaRouteProvider,InterestFeedContentSuggestions",
                                     "--password-store=basic",
                                     "--mute-audio",
                                     "--hide-scrollbars",
                                     "--log-level=3",
                                     "about:blank"};
    if (::geteuid() == 0) {
        args.push_back("--no-sandbox");
        _impl->log("web engine: running as root, so the engine's sandbox is off");
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int toEngine[2], fromEngine[2], errors[2];
    const WebError noPipes{Code::EngineNotStarted, "The web engine's pipes could not be made."};
    if (::pipe2(toEngine, O_CLOEXEC) != 0) return noPipes;
    if (::pipe2(fromEngine, O_CLOEXEC) != 0) {
        ::close(toEngine[0]);
        ::close(toEngine[1]);
        return noPipes;
    }
    if (::pipe2(errors, O_CLOEXEC) != 0) errors[0] = errors[1] = -1;
    int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    // A write to an engine that just died must not end the program.
    struct sigaction old {};
    if (::sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) ::signal(SIGPIPE, SIG_IGN);

    pid_t parent = ::getpid();
    pid_t child = ::fork();
    if (child == 0) {
        // Only async-signal-safe calls until exec.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
        int in = ::fcntl(toEngine[0], F_DUPFD, 10);
        int out = ::fcntl(fromEngine[1], F_DUPFD, 10);
        int err = errors[1] >= 0 ? ::fcntl(errors[1], F_DUPFD, 10) : devNull;
        ::dup2(devNull, 0);
        ::dup2(devNull, 1);
        ::dup2(err, 2);
        ::dup2(in, 3);
        ::dup2(out, 4);
        ::signal(SIGPIPE, SIG_DFL);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(toEngine[0]);
    ::close(fromEngine[1]);
    if (errors[1] >= 0) ::close(errors[1]);
    if (devNull >= 0) ::close(devNull);
    if (child < 0) {
        ::close(toEngine[1]);
        ::close(fromEngine[0]);
        if (errors[0] >= 0) ::close(errors[0]);
        std::error_code ec;
        fs::remove_all(pattern, ec);
        return WebError::of(Code::EngineNotStarted);
    }
    _impl->running = true;
    ++_impl->runs;
    _impl->pid = child;
    _impl->toEngine = toEngine[1];
    _impl->fromEngine = fromEngine[0];
    _impl->profile = pattern;
    _impl->reader = std::thread([impl = _impl, in = fromEngine[0], err = errors[0], child] {
        impl->readLoop(in, err, child);
    });
    if (!_impl->atExitRegistered) {
        _impl->atExitRegistered = true;
        std::atexit([] {
            auto& engine = Engine::shared();
            engine._impl->exiting = true;
            engine.stop();
        });
    }
    return std::nullopt;
}

void Engine::send(const std::string& method, json::Object params, const std::string& sessionId, ReplyHandler done) {
    std::uint64_t id;
    {
        std::lock_guard lock(_impl->mutex);
        if (!_impl->running) {
            if (done) done(endedReply());
            return;
        }
        id = _impl->nextId++;
        _impl->pending[id] = std::move(done);
    }
    json::Object message{{"id", json::Value(id)}, {"method", json::Value(method)}, {"params", json::Value(std::move(params))}};
    if (!sessionId.empty()) message.set("sessionId", json::Value(sessionId));
    auto text = json::Writer::write(json::Value(std::move(message)));
    if (!text) {
        ReplyHandler handler;
        {
            std::lock_guard lock(_impl->mutex);
            auto it = _impl->pending.find(id);
            if (it != _impl->pending.end()) {
                handler = std::move(it->second);
                _impl->pending.erase(it);
            }
        }
        if (handler) handler(Reply{{}, WebError::of(WebError::Code::CommandFailed)});
        return;
    }
    _impl->writeMessage(*text);
}

void Engine::listen(const std::string& sessionId, EventHandler handler) {
    std::lock_guard lock(_impl->mutex);
    _impl->listeners[sessionId] = std::move(handler);
}

void Engine::forget(const std::string& sessionId) {
    std::lock_guard lock(_impl->mutex);
    _impl->listeners.erase(sessionId);
}

void Engine::stop() {
    std::lock_guard stopping(_impl->lifecycle);
    pid_t child;
    {
        std::lock_guard writing(_impl->writeMutex);
        std::lock_guard lock(_impl->mutex);
        child = _impl->running ? _impl->pid : -1;
        // Closing its end of the pipe asks the engine to quit.
        if (_impl->toEngine >= 0) {
            ::close(_impl->toEngine);
            _impl->toEngine = -1;
        }
    }
    if (child > 0) {
        std::unique_lock lock(_impl->mutex);
        if (!_impl->ended.wait_for(lock, std::chrono::milliseconds(500), [&] { return !_impl->running; }))
            ::kill(child, SIGKILL);
    }
    if (_impl->reader.joinable()) _impl->reader.join();
}

std::optional<pid_t> Engine::mainProcess() const {
    std::lock_guard lock(_impl->mutex);
    if (!_impl->running) return std::nullopt;
    return _impl->pid;
}

std::vector<pid_t> Engine::processes() const {
    auto main = mainProcess();
    if (!main) return {};
    auto parents = liveParents();
    std::vector<pid_t> out = {*main};
    for (std::size_t i = 0; i < out.size(); ++i)
        for (auto& [pid, ppid] : parents)
            if (ppid == out[i]) out.push_back(pid);
    return out;
}

}  // namespace platform::web

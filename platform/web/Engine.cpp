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
#include <optional>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/ProcessWide.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/Strings.h"
#include "platform/json/Reader.h"
#include "platform/json/Writer.h"
#include "platform/system/Files.h"
#include "platform/system/Settings.h"
#include "platform/web/Profile.h"

namespace platform::web {

namespace fs = std::filesystem;

namespace {

bool isExecutable(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

Reply endedReply() { return Reply{{}, WebError::of(WebError::Code::EngineEnded)}; }

using Clock = std::chrono::steady_clock;

// The variables that name where a program keeps its files: the engine's all point into its profile.
constexpr const char* kHomeVariables[] = {"TMPDIR=", "HOME=", "XDG_CONFIG_HOME=", "XDG_CACHE_HOME=", "XDG_DATA_HOME=",
                                          "XDG_STATE_HOME=", "XDG_RUNTIME_DIR="};

// This program's environment with the engine's temporary, home, configuration,
// cache and data folders in its profile, so that it writes nothing of the
// user's (crash reports, its settings' store, its certificate database), and
// the profile's programs first on its search path.
std::vector<std::string> engineEnvironment(const profile::Folders& folders) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string_view entry(*e);
        bool home = false;
        for (auto* name : kHomeVariables) home = home || entry.rfind(name, 0) == 0;
        if (!home && entry.rfind("PATH=", 0) != 0) env.emplace_back(entry);
    }
    env.push_back("TMPDIR=" + folders.temporary);
    env.push_back("HOME=" + folders.home);
    env.push_back("XDG_CONFIG_HOME=" + folders.home + "/.config");
    env.push_back("XDG_CACHE_HOME=" + folders.home + "/.cache");
    env.push_back("XDG_DATA_HOME=" + folders.home + "/.local/share");
    env.push_back("XDG_STATE_HOME=" + folders.home + "/.local/state");
    env.push_back("XDG_RUNTIME_DIR=" + folders.runtime);
    const char* path = std::getenv("PATH");
    env.push_back("PATH=" + folders.programs + ":" + (path && *path ? path : "/usr/local/bin:/usr/bin:/bin"));
    return env;
}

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
    // Wakes the reader when a command begins to wait, so that its deadline counts from then.
    int wakeReader[2] = {-1, -1};
    Clock::time_point waitingSince;
    // The run's folder: the engine's profile, its temporary folder, our mark.
    std::unique_ptr<system::TemporaryFolder> profile;
    std::thread reader;
    // The deadline on the engine's answers: with a command waiting, an
    // engine silent for half of it is asked a small question; one that
    // answers nothing for the other half is taken for hung and ended.
    double answerSeconds = 10;
    Clock::time_point lastHeard;
    std::uint64_t probe = 0;  // the question's id, 0 when none is on its way
    Clock::time_point probeSent;
    bool heard = false;                 // anything came from this run
    std::optional<WebError> endReason;  // why this run is being ended, when we end it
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

    // Writes a whole message; with `mayWait` false, only when the pipe takes it at once.
    bool writeMessage(const std::string& text, bool mayWait = true) {
        if (trace) std::fprintf(stderr, "%.3f >> %.200s\n", traceSeconds(), text.c_str());
        std::unique_lock lock(writeMutex, std::defer_lock);
        if (mayWait) lock.lock();
        else if (!lock.try_lock()) return false;
        int fd;
        {
            std::lock_guard l(mutex);
            fd = toEngine;
        }
        if (fd < 0) return false;
        const char* p = text.c_str();
        std::size_t left = text.size() + 1;  // with its NUL
        if (!mayWait) {
            pollfd out{fd, POLLOUT, 0};
            if (::poll(&out, 1, 0) != 1 || !(out.revents & POLLOUT)) return false;
        }
        while (left > 0) {
            ssize_t n = ::write(fd, p, left);
            if (n < 0) {
                if (errno == EINTR) continue;
                return false;  // the reader sees the engine go
            }
            p += n;
            left -= std::size_t(n);
        }
        return true;
    }

    // How long the reader may wait for the engine before it looks again
    // (-1: for good), after asking its question or giving it up when due.
    int checkAnswers(pid_t child) {
        std::unique_lock lock(mutex);
        bool waiting = false;
        for (auto& [id, handler] : pending)
            if (id != probe) waiting = true;
        if (!waiting && !probe) return -1;
        auto now = Clock::now();
        auto half = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(answerSeconds / 2));
        auto ms = [](Clock::duration d) { return int(std::max<std::int64_t>(1, std::chrono::ceil<std::chrono::milliseconds>(d).count())); };
        if (probe) {
            if (now - probeSent < half) return ms(probeSent + half - now);
            if (endReason) return -1;
            endReason = WebError::of(WebError::Code::NotAnswering);
            lock.unlock();
            log(base::format("web engine: no answer for %g seconds; it is ended", answerSeconds));
            ::kill(child, SIGKILL);  // its pipes close, and the reader sees it go
            return -1;
        }
        auto quietSince = std::max(lastHeard, waitingSince);
        if (now - quietSince < half) return ms(quietSince + half - now);
        std::uint64_t id = nextId++;
        pending[id] = {};
        probe = id;
        probeSent = now;
        lock.unlock();
        json::Object question{{"id", json::Value(id)}, {"method", json::Value("Browser.getVersion")}, {"params", json::Value(json::Object{})}};
        // A pipe that takes nothing more is as silent as the engine.
        if (auto text = json::Writer::write(json::Value(std::move(question)))) writeMessage(*text, false);
        return ms(half);
    }

    void dispatch(std::string_view text) {
        if (trace)
            std::fprintf(stderr, "%.3f << %.*s\n", traceSeconds(), int(std::min<std::size_t>(text.size(), 1500)), text.data());
        auto message = json::Reader::parse(text);
        if (!message || !message->isObject()) return;
        if (auto* id = message->member("id"); id && id->integer()) {
            ReplyHandler handler;
            {
                std::lock_guard lock(mutex);
                auto it = pending.find(std::uint64_t(*id->integer()));
                if (it == pending.end()) return;
                if (it->first == probe) probe = 0;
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

    void readLoop(int in, int err, int wake, pid_t child) {
        std::string buffer, errBuffer;
        int logged = 0;
        char chunk[65536];
        for (;;) {
            pollfd fds[3] = {{in, POLLIN, 0}, {wake, POLLIN, 0}, {err, POLLIN, 0}};
            int n = ::poll(fds, err >= 0 ? 3 : 2, checkAnswers(child));
            if (n < 0) {
                if (errno == EINTR) continue;
                break;
            }
            if (n == 0) continue;
            if (fds[1].revents & POLLIN) {
                char drained[64];
                (void)!::read(wake, drained, sizeof drained);
            }
            if (err >= 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) {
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
                {
                    std::lock_guard lock(mutex);
                    lastHeard = Clock::now();
                    heard = true;
                }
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
        ::close(wake);
    }

    // The engine went away (it ended, crashed, or was stopped): every waiting
    // caller hears so, and its processes and profile are cleaned up.
    void finish(pid_t child) {
        std::map<std::uint64_t, ReplyHandler> replies;
        std::map<std::string, EventHandler> sessions;
        std::unique_ptr<system::TemporaryFolder> folder;
        std::optional<WebError> reason;
        bool anything;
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
            if (wakeReader[1] >= 0) ::close(wakeReader[1]);
            wakeReader[0] = wakeReader[1] = -1;
            folder = std::move(profile);
            pid = -1;
            probe = 0;
            reason = std::move(endReason);
            endReason.reset();
            anything = heard;
        }
        ::kill(child, SIGKILL);
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (!reason && !anything) {
            // It never said a word: it could not start (a wrong program, a missing library).
            std::string how = WIFEXITED(status) ? base::format("its exit status %d", WEXITSTATUS(status))
                                                : base::format("signal %d", WIFSIGNALED(status) ? WTERMSIG(status) : 0);
            reason = WebError{WebError::Code::EngineNotStarted, "the web engine ended as it started (" + how + ")"};
        }
        WebError why = reason.value_or(WebError::of(WebError::Code::EngineEnded));
        // Its helpers end as their pipes to it close; give them a moment before the folder goes.
        // They are no children of it by now (they went to another parent as it ended),
        // but each names the profile as its own. One still there after that is killed, since
        // it would write into the profile after it went and leave it behind for good.
        for (int i = 0; i < 100 && folder; ++i) {
            auto users = profile::usersOf(folder->path());
            if (users.empty()) break;
            if (i >= 50)
                for (pid_t user : users) ::kill(user, SIGKILL);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        folder.reset();
        for (auto& [id, handler] : replies)
            if (handler) handler(Reply{{}, why});
        json::Object params{{"code", json::Value(int(why.code))}, {"message", json::Value(why.message)}};
        for (auto& [session, handler] : sessions)
            if (handler) handler(Event{"Engine.ended", json::Value(params)});
        ended.notify_all();
    }
};

Engine& Engine::shared() {
    return base::sharedNeverReset<Engine>([] {
        auto* engine = new Engine();
        // The engine runs on from one start of the system's code to the next.
        // The window it keeps ready belongs to the pages, though: its answers
        // come through the run loop, which a reset empties, so a window taken
        // after a reset would never open. A reset forgets it.
        base::ResetRegistry::add(base::ResetLayer::Web, "web window kept ready",
                                 [engine] { engine->setSpareWindow(nullptr); });
        return engine;
    });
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
    std::error_code ec;
    fs::path temporaryRoot = fs::temp_directory_path(ec);
    if (ec || temporaryRoot.empty()) temporaryRoot = "/tmp";
    profile::removeLeftovers(temporaryRoot);
    std::unique_ptr<system::TemporaryFolder> folder = profile::make();
    if (!folder) return WebError{Code::EngineNotStarted, "the web engine's profile folder could not be made"};
    const std::string profileDir = folder->path();
    std::vector<std::string> environment = engineEnvironment(profile::foldersOf(*folder));
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {program,
                                     "--headless=new",
                                     "--remote-debugging-pipe",
                                     "--user-data-dir=" + profileDir,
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
                                     "--crash-dumps-dir=" + profileDir + "/crashes",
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
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        for (int fd : {toEngine[0], toEngine[1], fromEngine[0], fromEngine[1], errors[0], errors[1]})
            if (fd >= 0) ::close(fd);
        return noPipes;
    }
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
        // Only 3 and 4 lead to us: a copy left open would keep our reader from
        // seeing the engine end while anything the engine started holds it.
        ::close(in);
        ::close(out);
        if (err != devNull) ::close(err);
        ::signal(SIGPIPE, SIG_DFL);
        ::execve(argv[0], argv.data(), envp.data());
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
        ::close(wake[0]);
        ::close(wake[1]);
        return WebError::of(Code::EngineNotStarted);
    }
    _impl->running = true;
    ++_impl->runs;
    _impl->pid = child;
    _impl->toEngine = toEngine[1];
    _impl->fromEngine = fromEngine[0];
    _impl->profile = std::move(folder);
    _impl->answerSeconds = system::Settings::getDouble("web.answerTimeout");
    _impl->lastHeard = Clock::now();
    _impl->heard = false;
    _impl->probe = 0;
    _impl->endReason.reset();
    _impl->wakeReader[0] = wake[0];
    _impl->wakeReader[1] = wake[1];
    _impl->reader = std::thread([impl = _impl, in = fromEngine[0], err = errors[0], wake = wake[0], child] {
        impl->readLoop(in, err, wake, child);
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
    const double deadline = system::Settings::getDouble("web.answerTimeout");
    std::uint64_t id;
    {
        std::lock_guard lock(_impl->mutex);
        if (!_impl->running) {
            if (done) done(endedReply());
            return;
        }
        id = _impl->nextId++;
        _impl->answerSeconds = deadline;
        if (_impl->pending.empty()) {
            _impl->waitingSince = Clock::now();
            if (_impl->wakeReader[1] >= 0) (void)!::write(_impl->wakeReader[1], "", 1);
        }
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

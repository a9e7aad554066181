/*
 * Runs a real HTTP or HTTPS server on a loopback port, records each request its handler gets and
 * answers it from tables that the test fills. `start` sends the routed methods to `Impl::handle`,
 * which logs the request, asks `answerFor` for an `Answer` and turns its fields into delays,
 * partial bodies, slow bodies or broken connections. Handlers run on the library's threads, so the
 * tables, the log and the stop flag share one mutex. Waits inside an answer also watch the stop
 * flag, which lets the destructor end even answers that hang. Connections are broken by looking up
 * their sockets among the process's own descriptors.
 */
#include "tests/support/FakeServer.h"

#include <httplib.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/base/Clock.h"

namespace tests {

namespace {

bool sameName(std::string_view a, std::string_view b) {
    // The sizes are compared first because `std::equal` would otherwise read past a shorter `b`.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string percentDecode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            // A "%" without two hex digits after it is kept as it stands, so "100%" stays "100%"
            // and "%41" becomes "A".
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Calls visit(fd, local, peer) for each connected IPv4 socket of this
// process, until it answers true.
template <typename Visit>
void forEachConnection(Visit visit) {
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
        int fd = std::atoi(entry->d_name);
        // Also skips "." and "..", which `atoi` turns into 0.
        if (fd <= 2) continue;
        sockaddr_in local{}, peer{};
        socklen_t len = sizeof local;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0 || local.sin_family != AF_INET) continue;
        len = sizeof peer;
        // Fails for a socket without a peer, which leaves out the listening socket.
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) continue;
        if (visit(fd, local, peer)) break;
    }
    closedir(dir);
}

// The socket of the connection a request came on, found by its two ends, so
// that an answer can close it without writing anything.
int findConnection(const httplib::Request& req) {
    // When the client lives in this process too, both ends of the connection are listed. Matching
    // the local and the remote port in this order picks the server's end, since the client's end
    // has them swapped. With no match the result is -1 and the callers do nothing.
    int found = -1;
    forEachConnection([&](int fd, const sockaddr_in& local, const sockaddr_in& peer) {
        char addr[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &peer.sin_addr, addr, sizeof addr);
        if (ntohs(local.sin_port) != req.local_port || ntohs(peer.sin_port) != req.remote_port ||
            req.remote_addr != addr)
            return false;
        found = fd;
        return true;
    });
    return found;
}

void dropConnection(const httplib::Request& req) {
    int fd = findConnection(req);
    // Shut down, not closed: the descriptor still belongs to the library, which closes it later.
    // Closing it here could let its number be reused before that.
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

// Resets the connection: a zero linger makes the socket's close send RST, and
// the library closes it once the answer ends.
void resetConnection(const httplib::Request& req) {
    int fd = findConnection(req);
    linger now{1, 0};
    if (fd >= 0) ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
}

// The server library would parse a multipart body into parts and leave the
// body empty; the fake keeps the bytes as sent by hiding the content type
// until the request is recorded.
constexpr const char* kHiddenContentType = "X-Fake-Server-Content-Type";

void dropAllConnections(int port) {
    forEachConnection([&](int fd, const sockaddr_in& local, const sockaddr_in&) {
        // Accepted sockets carry the server's port as their local one, so client ends are left
        // alone. Returning false goes on to the next connection.
        if (ntohs(local.sin_port) == port) ::shutdown(fd, SHUT_RDWR);
        return false;
    });
}

// Joins method and path into the key of both answer tables, such as "GET /a.png". The match is
// exact and the path has no query.
std::string key(std::string_view method, std::string_view path) {
    return std::string(method) + " " + std::string(path);
}

}  // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    // The first match wins when a header is repeated.
    for (const auto& [k, v] : headers)
        if (sameName(k, name)) return v;
    return std::nullopt;
}

std::optional<std::string> RecordedRequest::queryParam(std::string_view name) const {
    std::string_view q = query;
    while (!q.empty()) {
        std::size_t amp = q.find('&');
        std::string_view pair = q.substr(0, amp);
        std::size_t eq = pair.find('=');
        // For "flag&x=a%20b", "flag" gives an empty string and "x" gives "a b"; a name that is
        // absent gives none. Names are decoded before they are compared.
        if (percentDecode(pair.substr(0, eq)) == name)
            return eq == std::string_view::npos ? std::string() : percentDecode(pair.substr(eq + 1));
        if (amp == std::string_view::npos) break;
        q.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

Answer Answer::html(std::string body, int status) {
    Answer a = text(std::move(body), status);
    a.contentType = "text/html; charset=utf-8";
    return a;
}

Answer Answer::text(std::string body, int status) {
    Answer a;
    a.status = status;
    a.body = std::move(body);
    return a;
}

Answer Answer::json(std::string body, int status) {
    Answer a = text(std::move(body), status);
    a.contentType = "text/json";
    return a;
}

Answer Answer::cutHtml(std::string body, std::size_t after, Cut cut) {
    Answer a = html(std::move(body));
    a.cutAfter = after;
    a.reset = cut == Cut::Reset;
    // With `after` at 1200 the chunks are 500, 500 and 200 bytes, and then the connection ends.
    // `reset` stays false here, so it is shut down and not reset.
    if (cut == Cut::Chunked) {
        a.chunkSize = 500;
        // The server library compresses a chunked "text/" answer whole, at its end: in capitals the type is the
        // same to the engine, and the chunks leave as they are written.
        a.contentType = "Text/html";
    }
    return a;
}

Answer Answer::redirect(std::string location, int status) {
    Answer a;
    a.status = status;
    a.headers.emplace_back("Location", std::move(location));
    return a;
}

// The library listens with a backlog of 5: a burst of clients would see
// dropped connection attempts that are retried only a second later.
template <typename Base>
struct Listening : Base {
    using Base::Base;
    // Calling `listen` again on a listening socket changes its backlog, so this must follow the
    // bind. The subclass exists to reach the library's protected socket member.
    void widenBacklog() { ::listen(this->svr_sock_, SOMAXCONN); }
};

// Holds what the library's threads and the test share. It must outlive the handlers, which keep
// raw pointers to it, so the destructor of `FakeServer` joins the thread before this is freed.
struct FakeServer::Impl {
    template <typename Base>
    Impl(std::unique_ptr<Listening<Base>> s, bool tls)
        : widenBacklog([raw = s.get()] { raw->widenBacklog(); }), serverOwned(std::move(s)), server(*serverOwned),
          tls(tls) {}

    // Keeps the concrete server type, which `serverOwned` erases. It is declared before
    // `serverOwned` because members are initialised in that order and `s` must be read before it
    // is moved from.
    std::function<void()> widenBacklog;
    std::unique_ptr<httplib::Server> serverOwned;
    httplib::Server& server;
    bool tls;
    std::thread thread;
    // Written in `start` before the thread exists, so it is read without the mutex.
    int port = 0;

    // Guards the stop flag, both answer tables, the request log and the two counters.
    mutable std::mutex mutex;
    std::condition_variable stopCv;
    bool stopping = false;
    std::map<std::string, Handler> standing;
    std::map<std::string, std::deque<Answer>> queued;
    std::vector<RecordedRequest> requests;
    int inFlight = 0;
    int maxInFlight = 0;

    // Waits up to `seconds` of real time; false when the server stops first.
    bool wait(double seconds) {
        // A negative time waits until the server stops; zero returns at once. The lock is released
        // while waiting, so other requests go on.
        std::unique_lock lock(mutex);
        if (seconds < 0)
            stopCv.wait(lock, [&] { return stopping; });
        else
            stopCv.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return stopping; });
        return !stopping;
    }

    Answer answerFor(const RecordedRequest& r) {
        Handler handler;
        {
            std::lock_guard lock(mutex);
            auto k = key(r.method, r.path);
            // A queued answer serves one request and is then gone; an emptied queue falls through
            // to the standing answer.
            if (auto q = queued.find(k); q != queued.end() && !q->second.empty()) {
                Answer a = std::move(q->second.front());
                q->second.pop_front();
                return a;
            }
            if (auto s = standing.find(k); s != standing.end()) handler = s->second;
        }
        // Called on a copy and outside the lock, so a handler may use the server's own methods,
        // and a slow one does not block other requests.
        if (handler) return handler(r);
        return Answer::text("", 404);
    }

    void handle(const httplib::Request& req, httplib::Response& res) {
        RecordedRequest r;
        r.method = req.method;
        r.path = req.path;
        auto q = req.target.find('?');
        // Taken from the raw target, so the query stays encoded until `queryParam` decodes it.
        if (q != std::string::npos) r.query = req.target.substr(q + 1);
        for (const auto& [k, v] : req.headers) r.headers.emplace_back(k == kHiddenContentType ? "Content-Type" : k, v);
        r.body = req.body;
        r.arrivalNanos = platform::base::Clock::monotonicNanos();
        {
            std::lock_guard lock(mutex);
            // Recorded before any answer is chosen, so requests that later hang, fail or are
            // dropped are in the log too.
            requests.push_back(r);
            maxInFlight = std::max(maxInFlight, ++inFlight);
        }
        // Lowers the count on every way out of this method. Bodies sent by a content provider go
        // out after the return and no longer count as in flight.
        struct Leave {
            Impl* impl;
            ~Leave() {
                std::lock_guard lock(impl->mutex);
                --impl->inFlight;
            }
        } leave{this};

        Answer a;
        try {
            a = answerFor(r);
        } catch (const std::exception& e) {
            // A throwing handler becomes a 500 whose body carries the reason, so the failure shows
            // at the client.
            a = Answer::text(std::string("fake server handler failed: ") + e.what(), 500);
        }
        // Without `cutAfter` nothing at all is sent, and the thread is held until the server
        // stops. With it, the hang comes after the first part of the body.
        if (a.hang && !a.cutAfter) {
            wait(-1);
            dropConnection(req);
            return;
        }
        if (a.delaySeconds > 0 && !wait(a.delaySeconds)) {
            dropConnection(req);
            return;
        }
        // Checked after the delay, so an answer with both waits first and then drops the
        // connection.
        if (a.drop) {
            dropConnection(req);
            return;
        }
        res.status = a.status;
        for (const auto& [k, v] : a.headers) res.headers.emplace(k, v);
        // The library cuts the answer to the request's range after this
        // handler, from the request's own list of ranges, but leaves the
        // status as set: a range of the whole is "206 Partial Content".
        if (!a.ranges) const_cast<httplib::Request&>(req).ranges.clear();
        else if (!req.ranges.empty() && a.status == 200 && a.chunkSize == 0) res.status = 206;
        // The body modes exclude one another in this order: a trickle wins over a cut, and a cut
        // over plain chunks.
        if (a.trickleBytes > 0) {
            // The range is cut here: the library would announce the range asked
            // for as the length even where the body is shorter.
            auto body = std::make_shared<std::string>(a.body);
            if (a.ranges && req.ranges.size() == 1 && a.status == 200 && !body->empty()) {
                auto [from, to] = req.ranges[0];
                std::size_t size = body->size();
                // A missing bound is negative. For 10 bytes, "-3" arrives as from -1, to 3 and
                // gives 7 to 9; "2-" gives 2 to 9; "4-50" is clamped to 4 to 9.
                std::size_t first = from < 0 ? size - std::min<std::size_t>(size, std::size_t(to)) : std::size_t(from);
                std::size_t last = from < 0 || to < 0 || std::size_t(to) >= size ? size - 1 : std::size_t(to);
                // A range that starts past the end, such as 20 of 10 bytes, is ignored: the whole
                // body goes out with status 200.
                if (first <= last) {
                    res.status = 206;
                    res.set_header("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                                                        std::to_string(size));
                    *body = body->substr(first, last - first + 1);
                }
                // The body is already cut; a range left here would make the library cut it a
                // second time.
                const_cast<httplib::Request&>(req).ranges.clear();
            }
            std::size_t step = a.trickleBytes;
            double pause = a.trickleSeconds;
            res.set_content_provider(body->size(), a.contentType,
                                     [this, body, step, pause](std::size_t offset, std::size_t length,
                                                               httplib::DataSink& sink) {
                                         if (offset >= body->size()) return false;
                                         sink.write(body->data() + offset, std::min({step, length, body->size() - offset}));
                                         // With 250 bytes and a step of 100 the pieces are 100,
                                         // 100 and 50, each followed by the pause. A server stop
                                         // makes this false, which ends the body early.
                                         return wait(pause);
                                     });
        } else if (a.cutAfter && a.chunkSize > 0) {
            // Shared because the provider runs after this method has returned. `hang` has no
            // effect in this mode.
            auto body = std::make_shared<std::string>(a.body.substr(0, *a.cutAfter));
            std::size_t step = a.chunkSize;
            bool reset = a.reset;
            res.set_chunked_content_provider(a.contentType, [body, step, reset, &req](std::size_t offset,
                                                                                      httplib::DataSink& sink) {
                if (offset < body->size()) {
                    sink.write(body->data() + offset, std::min(step, body->size() - offset));
                    return true;
                }
                // No last chunk: the connection ends mid-body, a moment after
                // the chunks went (as a server that dies while it writes).
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (reset) resetConnection(req);
                else dropConnection(req);
                return false;
            });
        } else if (a.cutAfter) {
            auto body = std::make_shared<std::string>(a.body);
            std::size_t cut = std::min(*a.cutAfter, body->size());
            bool stall = a.hang;
            bool reset = a.reset;
            // The full size is announced as the length although the body stops at `cut`, so the
            // client can tell that bytes are missing.
            res.set_content_provider(body->size(), a.contentType,
                                     [this, body, cut, stall, reset, &req](std::size_t offset, std::size_t,
                                                                           httplib::DataSink& sink) {
                                         if (offset < cut) {
                                             // The first call sends everything up to `cut`; the
                                             // next one starts at `cut` and goes on to break the
                                             // connection.
                                             sink.write(body->data() + offset, cut - offset);
                                             return true;
                                         }
                                         // The rest never comes.
                                         if (stall) wait(-1);
                                         if (reset) resetConnection(req);
                                         else dropConnection(req);
                                         return false;
                                     });
        } else if (a.chunkSize > 0) {
            auto body = std::make_shared<std::string>(a.body);
            std::size_t step = a.chunkSize;
            res.set_chunked_content_provider(a.contentType, [body, step](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= body->size()) {
                    // Sends the closing chunk, which tells the client that the body is complete.
                    sink.done();
                    return true;
                }
                sink.write(body->data() + offset, std::min(step, body->size() - offset));
                return true;
            });
        } else {
            res.set_content(a.body, a.contentType);
        }
    }
};

FakeServer::FakeServer() : _impl(std::make_unique<Impl>(std::make_unique<Listening<httplib::Server>>(), false)) {
    start();
}

FakeServer::FakeServer(const TlsIdentity& identity)
    : _impl(std::make_unique<Impl>(std::make_unique<Listening<httplib::SSLServer>>(identity.certificateFile.c_str(),
                                                                                 identity.keyFile.c_str()),
                                   true)) {
    // Checked before `start`, so a certificate or key that fails to load is reported as such and
    // not as a failed bind.
    if (!_impl->server.is_valid()) throw std::runtime_error("fake server: the TLS identity does not load");
    start();
}

// Sets the library up, binds, and returns once the server is running. The options and routes come
// before the thread, which starts to use them at once.
void FakeServer::start() {
    auto* impl = _impl.get();
    // An answer that hangs or waits holds its thread, as does an idle kept-alive connection, so
    // the pool has to be larger than the number of connections a test keeps open at once.
    impl->server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    impl->server.set_keep_alive_timeout(2);
    // Sends small writes at once, so trickled pieces and chunks are not held back to be joined.
    impl->server.set_tcp_nodelay(true);
    impl->server.set_keep_alive_max_count(100000);
    auto handler = [impl](const httplib::Request& req, httplib::Response& res) { impl->handle(req, res); };
    impl->server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
        auto type = req.get_header_value("Content-Type");
        // Runs before the body is read, which is what makes hiding the type work. `handle` puts
        // the name back in the record.
        if (type.rfind("multipart/", 0) == 0) {
            // The request object is the server's own, passed here as const.
            auto& headers = const_cast<httplib::Request&>(req).headers;
            headers.erase("Content-Type");
            headers.emplace(kHiddenContentType, type);
        }
        // Lets the request go on to the routes below.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    const std::string all = ".*";
    impl->server.Get(all, handler);
    impl->server.Post(all, handler);
    impl->server.Put(all, handler);
    impl->server.Patch(all, handler);
    impl->server.Delete(all, handler);
    impl->server.Options(all, handler);
    impl->port = impl->server.bind_to_any_port("127.0.0.1");
    // Thrown before the thread exists: a constructor that throws does not run the destructor, so
    // nobody would join it.
    if (impl->port <= 0) throw std::runtime_error("fake server: cannot bind to 127.0.0.1");
    impl->widenBacklog();
    impl->thread = std::thread([impl] { impl->server.listen_after_bind(); });
    // Accepting before the first request is sent.
    while (!impl->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeServer::~FakeServer() {
    {
        // The flag is set under the lock so that a waiter between its check and its sleep cannot
        // miss the notice. Waiting answers are woken first because their threads must finish
        // before the join can return.
        std::lock_guard lock(_impl->mutex);
        _impl->stopping = true;
    }
    _impl->stopCv.notify_all();
    _impl->server.stop();
    // Idle keep-alive connections would hold the server's threads for their
    // whole time-out; the server is gone, so they end now.
    dropAllConnections(_impl->port);
    if (_impl->thread.joinable()) _impl->thread.join();
}

int FakeServer::port() const { return _impl->port; }

std::string FakeServer::baseUrl() const {
    return (_impl->tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(_impl->port);
}

std::string FakeServer::url(std::string_view path) const {
    std::string p(path);
    // "a.png" and "/a.png" give the same address, and an empty path gives the root.
    if (p.empty() || p[0] != '/') p = "/" + p;
    return baseUrl() + p;
}

void FakeServer::on(std::string method, std::string path, Answer answer) {
    on(std::move(method), std::move(path), Handler([answer](const RecordedRequest&) { return answer; }));
}

void FakeServer::on(std::string method, std::string path, Handler handler) {
    std::lock_guard lock(_impl->mutex);
    // Replaces an earlier standing answer for the same method and path; queued ones are untouched
    // and still go first.
    _impl->standing[key(method, path)] = std::move(handler);
}

void FakeServer::enqueue(std::string method, std::string path, Answer answer) {
    std::lock_guard lock(_impl->mutex);
    _impl->queued[key(method, path)].push_back(std::move(answer));
}

// Later requests get 404 until new answers are set; the request log stays.
void FakeServer::clearAnswers() {
    std::lock_guard lock(_impl->mutex);
    _impl->standing.clear();
    _impl->queued.clear();
}

std::vector<RecordedRequest> FakeServer::requests() const {
    std::lock_guard lock(_impl->mutex);
    // Returns a copy made under the lock, so the caller can go through it while requests keep
    // arriving.
    return _impl->requests;
}

std::vector<RecordedRequest> FakeServer::requests(std::string_view method, std::string_view path) const {
    std::lock_guard lock(_impl->mutex);
    std::vector<RecordedRequest> result;
    for (const auto& r : _impl->requests)
        if (r.method == method && r.path == path) result.push_back(r);
    return result;
}

std::size_t FakeServer::count(std::string_view method, std::string_view path) const {
    return requests(method, path).size();
}

std::optional<RecordedRequest> FakeServer::last() const {
    std::lock_guard lock(_impl->mutex);
    if (_impl->requests.empty()) return std::nullopt;
    return _impl->requests.back();
}

void FakeServer::clearRequests() {
    std::lock_guard lock(_impl->mutex);
    // Clears the log alone; `maxConcurrentRequests` keeps its highest value.
    _impl->requests.clear();
}

int FakeServer::maxConcurrentRequests() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->maxInFlight;
}

int refusedPort() {
    // Set up once, on the first call, and shared by all later ones. Port 0 lets the system choose,
    // and `getsockname` reads the choice back. A socket that is bound but not listening refuses
    // connections while it keeps the port from being given to another.
    static const int port = [] {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot hold a refused loopback port");
        // The socket stays open, unlistened, until the program ends.
        return int(ntohs(address.sin_port));
    }();
    return port;
}

}  // namespace tests

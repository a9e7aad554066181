#include "platform/net/TransferEngine.h"

#include <curl/curl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/base/Log.h"
#include "platform/base/ProcessWide.h"
#include "platform/base/RunLoop.h"
#include "platform/net/Transfer.h"

namespace platform::net::detail {

// Set on the thread that is driving curl (the network thread, or a caller
// starting its transfer), which holds Impl::curl meanwhile: onHead and onData
// run under it, and an add or cancel from one of them is left to the
// driver's next round. onDone comes on the same thread once it lets go.
thread_local bool tDriving = false;

struct TransferEngine::Impl {
    // Guards curl itself: the multi handle, the transfers' easy handles,
    // `active`, `spare` and the timer.
    std::mutex curl;
    // Guards what callers hand in for the driver to take.
    std::mutex queue;
    std::vector<std::shared_ptr<Transfer>> adds;
    std::vector<std::shared_ptr<Transfer>> cancels;

    CURLM* multi = nullptr;
    int epoll = -1;
    int wake = -1;  // an eventfd in the epoll set
    using Clock = std::chrono::steady_clock;
    // When curl wants socket_action(CURL_SOCKET_TIMEOUT) next.
    Clock::time_point timerDue = Clock::time_point::max();
    // The end of the network thread's current wait (nanoseconds since the
    // clock's epoch): a caller whose transfer needs it sooner wakes it.
    std::atomic<long long> sleepingUntil{0};
    std::unordered_map<CURL*, std::shared_ptr<Transfer>> active;
    // Handles of ended transfers, reset and kept for the next ones.
    std::vector<CURL*> spare;

    static int onSocket(CURL*, curl_socket_t fd, int what, void* p, void* known) {
        auto* impl = static_cast<Impl*>(p);
        if (what == CURL_POLL_REMOVE) {
            epoll_ctl(impl->epoll, EPOLL_CTL_DEL, fd, nullptr);
            return 0;
        }
        epoll_event event{};
        event.events = ((what & CURL_POLL_IN) ? EPOLLIN : 0u) | ((what & CURL_POLL_OUT) ? EPOLLOUT : 0u);
        event.data.fd = fd;
        // curl keeps a mark with the sockets it has told of; a socket closed
        // without a word has left the set by itself.
        if (!known) {
            curl_multi_assign(impl->multi, fd, impl);
            if (epoll_ctl(impl->epoll, EPOLL_CTL_ADD, fd, &event) != 0 && errno == EEXIST)
                epoll_ctl(impl->epoll, EPOLL_CTL_MOD, fd, &event);
        } else if (epoll_ctl(impl->epoll, EPOLL_CTL_MOD, fd, &event) != 0 && errno == ENOENT) {
            epoll_ctl(impl->epoll, EPOLL_CTL_ADD, fd, &event);
        }
        return 0;
    }

    static int onTimer(CURLM*, long millis, void* p) {
        auto* impl = static_cast<Impl*>(p);
        impl->timerDue = millis < 0 ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(millis);
        return 0;
    }

    CURL* takeHandle() {
        if (spare.empty()) return curl_easy_init();
        CURL* easy = spare.back();
        spare.pop_back();
        return easy;
    }
    void giveBack(CURL* easy) {
        // A reset keeps the list of cookie files to read; clearing it here is
        // the only way to free it (the transfer's jar, let go of first, is not
        // touched).
        detachJar(easy);
        curl_easy_setopt(easy, CURLOPT_COOKIEFILE, nullptr);
        if (spare.size() >= 16) {
            curl_easy_cleanup(easy);
            return;
        }
        curl_easy_reset(easy);
        spare.push_back(easy);
    }

    // Ends found while curl was held, told once it is let go (so that a
    // receiver that starts the next transfer at once finds curl free).
    using Ending = std::pair<std::shared_ptr<Transfer>, TransferResult>;
    std::vector<Ending> endings;

    static void deliver(std::vector<Ending>& ends) {
        for (auto& [t, result] : ends) complete(t, std::move(result));
        ends.clear();
    }

    static void complete(const std::shared_ptr<Transfer>& keep, TransferResult result) {
        // Callbacks may hold the transfer's owner, which may hold the transfer:
        // drop them here, while `keep` holds the transfer.
        auto done = std::move(keep->onDone);
        auto head = std::move(keep->onHead);
        auto data = std::move(keep->onData);
        keep->onDone = nullptr;
        keep->onHead = nullptr;
        keep->onData = nullptr;
        try {
            if (done) done(result);
        } catch (const std::exception& e) {
            platform::base::logf("Network: dropped exception at the end of a transfer: %s", e.what());
        } catch (...) {
            platform::base::log("Network: dropped exception at the end of a transfer");
        }
    }

    void detach(CURL* easy) {
        curl_multi_remove_handle(multi, easy);
        active.erase(easy);
    }

    void finishActive(CURL* easy, CURLcode code) {
        auto it = active.find(easy);
        if (it == active.end()) {
            curl_multi_remove_handle(multi, easy);
            return;
        }
        std::shared_ptr<Transfer> t = it->second;
        detach(easy);
        TransferResult result = t->finish(code);
        t->setEasy(nullptr);
        giveBack(easy);
        endings.emplace_back(std::move(t), std::move(result));
    }

    // Takes what callers handed in; true when there was something.
    bool takeQueued() {
        std::vector<std::shared_ptr<Transfer>> newOnes, cancelled;
        {
            std::lock_guard lock(queue);
            newOnes.swap(adds);
            cancelled.swap(cancels);
        }
        for (auto& t : newOnes) {
            if (t->preError()) {
                endings.emplace_back(t, t->failBeforeStart());
                continue;
            }
            CURL* easy = takeHandle();
            if (!easy) {
                endings.emplace_back(t, TransferResult{NetError{NetError::Code::Other, "no transfer handle"}, {}, {}});
                continue;
            }
            t->prepare(easy);
            active[easy] = t;
            curl_multi_add_handle(multi, easy);
        }
        for (auto& t : cancelled) {
            auto* easy = static_cast<CURL*>(t->easy());
            if (!easy || !active.count(easy)) continue;
            detach(easy);
            giveBack(easy);
            t->setEasy(nullptr);
            t->onDone = nullptr;
            t->onHead = nullptr;
            t->onData = nullptr;
        }
        return !newOnes.empty() || !cancelled.empty();
    }

    void collectEnded() {
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left))
            if (msg->msg == CURLMSG_DONE) finishActive(msg->easy_handle, msg->data.result);
    }

    // With `curl` held: starts and cancels what was handed in and runs curl's
    // due timers until neither is left (or `rounds` are done).
    void drive(int rounds) {
        for (int i = 0; i < rounds; ++i) {
            bool took = takeQueued();
            bool due = Clock::now() >= timerDue;
            if (!took && !due) return;
            if (due) {
                timerDue = Clock::time_point::max();
                int running = 0;
                curl_multi_socket_action(multi, CURL_SOCKET_TIMEOUT, 0, &running);
            }
            collectEnded();
        }
    }

    void endStalled(Clock::time_point now) {
        std::vector<CURL*> stalled;
        for (auto& [easy, t] : active)
            if (t->stalled(now)) stalled.push_back(easy);
        for (CURL* easy : stalled) finishActive(easy, CURLE_OPERATION_TIMEDOUT);
    }

    // When the network thread must look again at the latest: curl's timer,
    // the first stall limit, and a second at most.
    Clock::time_point nextLook(Clock::time_point now) const {
        auto until = std::min(timerDue, now + std::chrono::seconds(1));
        for (const auto& [easy, t] : active) until = std::min(until, t->stallDeadline());
        return until;
    }

    void signalNetworkThread() {
        std::uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(wake, &one, sizeof one);
    }

    // From a caller: starts its transfer (or cancel) at once when curl is
    // free, so that the request need not wait for the network thread to
    // wake; otherwise the network thread, or the thread driving now, takes it.
    void handIn() {
        if (!tDriving) {
            std::unique_lock lock(curl, std::try_to_lock);
            if (lock.owns_lock()) {
                tDriving = true;
                try {
                    drive(4);
                } catch (const std::exception& e) {
                    // As on the network thread: logged, never the caller's.
                    platform::base::logf("Network: dropped exception while starting a transfer: %s", e.what());
                } catch (...) {
                    platform::base::log("Network: dropped exception while starting a transfer");
                }
                tDriving = false;
                std::vector<Ending> ends;
                ends.swap(endings);
                bool queued;
                {
                    std::lock_guard q(queue);
                    queued = !adds.empty() || !cancels.empty();
                }
                auto now = Clock::now();
                bool due = now >= timerDue;
                long long needed = nextLook(now).time_since_epoch().count();
                lock.unlock();
                // The network thread sleeps on; it need only wake when this
                // transfer wants it before then.
                if (queued || due || needed < sleepingUntil.load()) signalNetworkThread();
                deliver(ends);
                return;
            }
        }
        signalNetworkThread();
    }

    void loop() {
        platform::base::setCurrentThreadName("network");
        std::array<epoll_event, 32> ready{};
        int count = 0;
        std::vector<Ending> ends;
        for (;;) {
            int waitMillis = 0;
            try {
                std::lock_guard lock(curl);
                tDriving = true;
                for (int i = 0; i < count; ++i) {
                    int fd = ready[i].data.fd;
                    if (fd == wake) {
                        std::uint64_t value;
                        [[maybe_unused]] auto got = ::read(wake, &value, sizeof value);
                        continue;
                    }
                    int mask = ((ready[i].events & EPOLLIN) ? CURL_CSELECT_IN : 0) |
                               ((ready[i].events & EPOLLOUT) ? CURL_CSELECT_OUT : 0) |
                               ((ready[i].events & (EPOLLERR | EPOLLHUP)) ? CURL_CSELECT_ERR : 0);
                    int running = 0;
                    curl_multi_socket_action(multi, fd, mask, &running);
                }
                collectEnded();
                drive(16);
                auto now = Clock::now();
                endStalled(now);
                auto until = nextLook(now);
                sleepingUntil.store(until.time_since_epoch().count());
                auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
                waitMillis = static_cast<int>(std::clamp<long long>(left, 0, 1000));
                ends.swap(endings);
                tDriving = false;
            } catch (const std::exception& e) {
                tDriving = false;
                platform::base::logf("Network: dropped exception on the network thread: %s", e.what());
            } catch (...) {
                tDriving = false;
                platform::base::log("Network: dropped exception on the network thread");
            }
            deliver(ends);
            count = epoll_wait(epoll, ready.data(), static_cast<int>(ready.size()), waitMillis);
            if (count < 0) count = 0;
        }
    }
};

TransferEngine::TransferEngine() : _impl(new Impl()) {
    ensureCurl();
    _impl->multi = curl_multi_init();
    _impl->epoll = epoll_create1(EPOLL_CLOEXEC);
    _impl->wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = _impl->wake;
    epoll_ctl(_impl->epoll, EPOLL_CTL_ADD, _impl->wake, &event);
    curl_multi_setopt(_impl->multi, CURLMOPT_SOCKETFUNCTION, &Impl::onSocket);
    curl_multi_setopt(_impl->multi, CURLMOPT_SOCKETDATA, _impl);
    curl_multi_setopt(_impl->multi, CURLMOPT_TIMERFUNCTION, &Impl::onTimer);
    curl_multi_setopt(_impl->multi, CURLMOPT_TIMERDATA, _impl);
    std::thread([impl = _impl] { impl->loop(); }).detach();
}

TransferEngine& TransferEngine::shared() {
    // Never stopped: its network thread runs until the process ends, and a
    // transfer ended by a test leaves nothing in it for the next one.
    return base::sharedNeverReset<TransferEngine>([] { return new TransferEngine(); });
}

void TransferEngine::add(std::shared_ptr<Transfer> transfer) {
    {
        std::lock_guard lock(_impl->queue);
        _impl->adds.push_back(std::move(transfer));
    }
    _impl->handIn();
}

void TransferEngine::cancel(const std::shared_ptr<Transfer>& transfer) {
    if (!transfer) return;
    {
        std::lock_guard lock(_impl->queue);
        _impl->cancels.push_back(transfer);
    }
    _impl->handIn();
}

}  // namespace platform::net::detail
